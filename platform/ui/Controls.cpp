/*
 * Implements the standard controls that forms are built from: labels, panels, buttons, tabbed
 * pages, text, number and date edits, lists and check boxes, on top of Qt widgets, plus the edge
 * alignment of children in a container. Qt signals and mouse events end in handlers such as
 * onClick and onChange, entered through fire or runAction. Setters called by the program often
 * raise a flag (silent_, syncing_) so that the signal Qt sends back isn't taken for a user's act.
 * Masks and number formats come from the rtl helpers, and edits convert between shown text and
 * value on demand.
 */
#include "platform/ui/Controls.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/Form.h"

namespace ui {

// Text is UTF-8 on the std::string side and UTF-16 inside Qt; qstr and str are the two directions.
// The size is passed explicitly, so a zero byte inside the string doesn't cut it short.
QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string str(const QString& s) { return s.toStdString(); }

// An unset event does nothing. Inside a running action the handler is called directly, so its
// exception reaches the code that caused the event; outside one, runAction makes the handler an
// outermost action with its own catch.
void fire(const NotifyEvent& ev, QObject* sender) {
    if (!ev) return;
    if (inAction())
        ev(sender);
    else
        runAction(sender, [&] { ev(sender); });
}

// ---- alignment layout ----------------------------------------------------------------------
namespace {

// Alignment and designed size are kept as dynamic properties on the widget itself, so a plain
// QWidget can be aligned without deriving from one of these controls.
const char* kAlign = "ui_align";
const char* kDesigned = "ui_designed";

// The recorded size comes first, because the current size of an aligned widget is the stretched
// one. Without a record, an explicitly resized widget gives its size, and one never resized gives
// Qt's size hint.
QSize designedSize(const QWidget* w) {
    QVariant v = w->property(kDesigned);
    if (v.isValid()) return v.toSize();
    return w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
}

// Lays out the aligned children of a container as a designed form does: top ones first (in
// creation order), then bottom, left, right, and the client one in what is left.
class AlignLayout : public QLayout {
public:
    explicit AlignLayout(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    // Qt leaves the deletion of layout items to the layout class. This frees the items, not the
    // widgets they refer to, which belong to their parent.
    ~AlignLayout() override {
        while (!items_.isEmpty()) delete items_.takeFirst();
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // QLayout walks its items until itemAt gives null, so an index past the end has to return
    // nullptr; value() does that, where at() would assert.
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    // The item leaves the list here and the caller then owns it.
    QLayoutItem* takeAt(int i) override { return (i >= 0 && i < items_.size()) ? items_.takeAt(i) : nullptr; }
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (QLayoutItem* it : items_) {
            QWidget* c = it->widget();
            if (!c || c->isHidden()) continue;
            QSize s = designedSize(c);
            switch (alignOf(c)) {
            case Align::alTop:
            case Align::alBottom:
                h += s.height();
                w = std::max(w, s.width());
                break;
            case Align::alLeft:
            case Align::alRight:
                w += s.width();
                h = std::max(h, s.height());
                break;
            default:
                w = std::max(w, s.width());
                h = std::max(h, s.height());
                break;
            }
        }
        return {w, h};
    }
    // A zero minimum lets the container shrink below the designed sizes of its children.
    QSize minimumSize() const override { return {0, 0}; }
    // Each pass handles one kind of alignment and cuts the space it uses from rest, so the order
    // of kinds decides who gets the corners: top and bottom span the full width, left and right
    // only the height between them. Within a kind, the widget added to the layout first lies
    // nearest the edge. Hidden widgets take no space, so the others close up.
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        QRect rest = r;
        static const Align order[] = {Align::alTop, Align::alBottom, Align::alLeft, Align::alRight, Align::alClient};
        for (Align kind : order)
            for (QLayoutItem* it : items_) {
                QWidget* c = it->widget();
                if (!c || c->isHidden() || alignOf(c) != kind) continue;
                QSize s = designedSize(c);
                switch (kind) {
                case Align::alTop:
                    c->setGeometry(rest.left(), rest.top(), rest.width(), s.height());
                    rest.setTop(rest.top() + s.height());
                    break;
                case Align::alBottom:
                    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a
                    // container 100 high, bottom() is 99, so a child 20 high starts at 99 - 20 + 1
                    // = 80, and rest then ends at row 79.
                    c->setGeometry(rest.left(), rest.bottom() - s.height() + 1, rest.width(), s.height());
                    rest.setBottom(rest.bottom() - s.height());
                    break;
                case Align::alLeft:
                    c->setGeometry(rest.left(), rest.top(), s.width(), rest.height());
                    rest.setLeft(rest.left() + s.width());
                    break;
                case Align::alRight:
                    // The same inclusive edge as for the bottom: with a width of 200 and a child
                    // 50 wide, right() is 199, the child starts at 150 and rest ends at column
                    // 149.
                    c->setGeometry(rest.right() - s.width() + 1, rest.top(), s.width(), rest.height());
                    rest.setRight(rest.right() - s.width());
                    break;
                case Align::alClient: c->setGeometry(rest); break;
                default: break;
                }
            }
    }

private:
    QList<QLayoutItem*> items_;
};

} // namespace

// Sets or changes the alignment and brings the parent's layout into line at once. The first
// aligned child creates the parent's AlignLayout; a parent that already has some other layout
// keeps it, and then the alignment is merely recorded on the widget.
void setAlign(QWidget* w, Align a) {
    if (!w) return;
    // The size has to be saved before the first layout pass stretches the widget. A second
    // setAlign keeps the saved size, so a panel designed 200 x 40 and stretched to 800 x 40 at the
    // top still becomes 200 wide when moved to the left.
    if (!w->property(kDesigned).isValid()) w->setProperty(kDesigned, designedSize(w));
    w->setProperty(kAlign, static_cast<int>(a));
    QWidget* p = w->parentWidget();
    if (!p) return;
    QLayout* l = p->layout();
    if (!l) l = new AlignLayout(p);
    if (auto* al = dynamic_cast<AlignLayout*>(l)) {
        // A widget already in the layout keeps its place in the order; one set to alNone leaves
        // it, and if aligned again later it goes to the end.
        if (al->indexOf(w) < 0 && a != Align::alNone) al->addWidget(w);
        if (a == Align::alNone && al->indexOf(w) >= 0) al->removeWidget(w);
        al->invalidate();
        al->activate();
    }
}

Align alignOf(const QWidget* w) {
    QVariant v = w ? w->property(kAlign) : QVariant();
    return v.isValid() ? static_cast<Align>(v.toInt()) : Align::alNone;
}

// The given size also becomes the designed size. For an aligned child the layout overrides the
// position and the stretched side on its next pass: a top-aligned child given a height of 40 keeps
// the 40 but takes its left, top and width from the container.
void setBounds(QWidget* w, int left, int top, int width, int height) {
    if (!w) return;
    w->setProperty(kDesigned, QSize(width, height));
    w->setGeometry(left, top, width, height);
    if (QWidget* p = w->parentWidget(); p && p->layout()) p->layout()->invalidate();
}

// An empty family or a point size of zero or less leaves that part of the font as it is; bold is
// applied in either case.
void setFont(QWidget* w, const std::string& family, int pointSize, bool bold) {
    QFont f = w->font();
    if (!family.empty()) f.setFamily(qstr(family));
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(bold);
    w->setFont(f);
}

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

// The size must be above zero, as QFont requires; unlike setFont, there is no value here that
// means "leave unchanged".
void setFontSize(QWidget* w, int pointSize) {
    QFont f = w->font();
    f.setPointSize(pointSize);
    w->setFont(f);
}

// ---- Label ---------------------------------------------------------------------------------

Label::Label(QWidget* parent, const std::string& caption) : Control<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setCaption(caption);
}

// The conversion depends on the focus control at the time of the call, so a buddy has to be set
// before the caption. Without one, caption() returns the stripped text, not the string given here.
void Label::setCaption(const std::string& c) {
    // A label shows "&" as the mnemonic only when it has a focus control; plain text otherwise.
    QString t = qstr(c);
    // Doubled ampersands are parked as \x01 while the single ones are removed, then come back as
    // one. "Save && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", and finally "Save &
    // Exit".
    if (!buddy())
        t.replace(QLatin1String("&&"), QLatin1String("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    setText(t);
}

std::string Label::caption() const { return str(text()); }

void Label::setTransparent(bool on) { setAutoFillBackground(!on); }

void Label::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    fire(onClick, this);
}

void Label::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    fire(onDblClick, this);
}

// ---- Panel ---------------------------------------------------------------------------------

Panel::Panel(QWidget* parent, const std::string& caption) : Control<QFrame>(parent) {
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    // Clicks on the caption have to reach the panel itself, whose mousePressEvent fires onClick.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->setTextFormat(Qt::PlainText);
    setCaption(caption);
    setBevel(Bevel::Raised);
    setAutoFillBackground(true);
}

void Panel::setCaption(const std::string& c) {
    caption_->setText(qstr(c));
    caption_->setVisible(!c.empty());
    // The caption is a child widget like the controls placed on the panel, so it is kept at the
    // bottom of the stack where it can't cover them.
    caption_->lower();
}

std::string Panel::caption() const { return str(caption_->text()); }

void Panel::setBevel(Bevel outer) {
    switch (outer) {
    case Bevel::None: setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    case Bevel::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    }
    setLineWidth(1);
}

void Panel::setCaptionAlignment(Qt::Alignment a) { caption_->setAlignment(a); }

void Panel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    // No layout manages the caption, so it is fitted by hand to the area inside the frame at each
    // resize.
    caption_->setGeometry(contentsRect());
    caption_->lower();
}

void Panel::mousePressEvent(QMouseEvent* e) {
    QFrame::mousePressEvent(e);
    fire(onClick, this);
}

GroupBox::GroupBox(QWidget* parent, const std::string& caption) : Control<QGroupBox>(parent) {
    setTitle(qstr(caption));
}

// ---- Bevel ---------------------------------------------------------------------------------

Bevel::Bevel(QWidget* parent, Shape shape) : Control<QFrame>(parent), shape_(shape) {
    setFocusPolicy(Qt::NoFocus);
    // A bevel is decoration: clicks pass through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::setShape(Shape s) {
    shape_ = s;
    update();
}

void Bevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor dark = toQColor(clBtnShadow), light = toQColor(clBtnHighlight);
    // A rectangle drawn with a one-pixel pen covers one column and one row more than its size, so
    // the area is reduced by one for the Box and Frame outline to stay inside the widget.
    QRect r = rect().adjusted(0, 0, -1, -1);
    // A dark line with a light one directly below it gives the engraved look. The pair is two
    // pixels thick, which is why the bottom and right shapes start one pixel before the edge of r.
    auto hline = [&](int y) {
        p.setPen(dark);
        p.drawLine(r.left(), y, r.right(), y);
        p.setPen(light);
        p.drawLine(r.left(), y + 1, r.right(), y + 1);
    };
    auto vline = [&](int x) {
        p.setPen(dark);
        p.drawLine(x, r.top(), x, r.bottom());
        p.setPen(light);
        p.drawLine(x + 1, r.top(), x + 1, r.bottom());
    };
    switch (shape_) {
    case Shape::TopLine: hline(r.top()); break;
    case Shape::BottomLine: hline(r.bottom() - 1); break;
    case Shape::LeftLine: vline(r.left()); break;
    case Shape::RightLine: vline(r.right() - 1); break;
    case Shape::Box:
    case Shape::Frame:
        p.setPen(dark);
        p.drawRect(r);
        break;
    case Shape::Spacer: break;
    }
}

// ---- Image ---------------------------------------------------------------------------------

Image::Image(QWidget* parent) : Control<QLabel>(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

// The picture is kept at its own size in picture_, and the label shows a copy made from it.
// Scaling always starts from the original, so repeated resizing doesn't degrade the image.
void Image::setPicture(const QPixmap& p) {
    picture_ = p;
    refresh();
}

// A file that can't be loaded gives a null pixmap, which clears the image and makes hasPicture()
// false; nothing is thrown.
void Image::setPictureFile(const std::string& path) { setPicture(QPixmap(qstr(path))); }

void Image::clearPicture() {
    picture_ = QPixmap();
    clear();
}

bool Image::hasPicture() const { return !picture_.isNull(); }

void Image::setStretch(bool on) {
    stretch_ = on;
    refresh();
}

void Image::setCenter(bool on) {
    center_ = on;
    setAlignment(on ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
}

void Image::refresh() {
    if (picture_.isNull()) {
        clear();
        return;
    }
    // A widget with no area yet can't be scaled to, so the unscaled picture is set and resizeEvent
    // makes the stretched copy once there is a size. Stretching ignores the proportions of the
    // picture.
    if (stretch_ && width() > 0 && height() > 0)
        setPixmap(picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        setPixmap(picture_);
}

void Image::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    if (stretch_) refresh();
}

void Image::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    fire(onClick, this);
}

// ---- buttons -------------------------------------------------------------------------------

SpeedButton::SpeedButton(QWidget* parent, const std::string& caption, const std::string& hint)
    : Control<QToolButton>(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus from the edit in progress
    setCaption(caption);
    setHint(hint);
    connect(this, &QToolButton::clicked, this, [this] {
        // The lambda holds a QPointer because a handler may destroy the button, for instance by
        // closing and deleting its form; the pointer then reads null instead of dangling.
        QPointer<SpeedButton> self(this);
        runAction(this, [self] {
            if (self && self->onClick) self->onClick(self);
        });
    });
}

void SpeedButton::setCaption(const std::string& c) {
    caption_ = c;
    setText(qstr(c));
}

void SpeedButton::setGlyph(const QIcon& icon) { setIcon(icon); }

// Runs onClick without Qt's clicked signal, so a checkable button keeps its checked state. An
// exception from the handler reaches the caller when an action is already running.
void SpeedButton::click() { fire(onClick, this); }

void SpeedButton::setDown(bool on) {
    // Qt ignores setChecked on a button that isn't checkable, so this has to come first. From then
    // on the user's clicks toggle the button too.
    setCheckable(true);
    setChecked(on);
}

Button::Button(QWidget* parent, const std::string& caption) : Control<QPushButton>(parent) {
    // In a dialog Qt makes push buttons auto-default, and Enter in a field could then press one of
    // them.
    setAutoDefault(false);
    setDefault(false);
    setCaption(caption);
    // The modal result is given to the form before onClick runs, so the handler can still replace
    // it. The form isn't closed here: that happens when the outermost action ends. In a window
    // that isn't a Form no result is set.
    connect(this, &QPushButton::clicked, this, [this] {
        QPointer<Button> self(this);
        runAction(this, [self] {
            if (!self) return;
            if (self->modalResult_ != 0)
                if (auto* f = qobject_cast<Form*>(self->window())) f->setModalResult(self->modalResult_);
            if (self && self->onClick) self->onClick(self);
        });
    });
}

// Takes the same steps as the clicked connection in the constructor, so a change to one belongs in
// the other too. Called directly inside an action, it lets an exception from onClick stop the
// caller.
void Button::click() {
    QPointer<Button> self(this);
    auto body = [self] {
        if (!self) return;
        if (self->modalResult_ != 0)
            if (auto* f = qobject_cast<Form*>(self->window())) f->setModalResult(self->modalResult_);
        if (self && self->onClick) self->onClick(self);
    };
    if (inAction())
        body();
    else
        runAction(this, body);
}

ToolBar::ToolBar(QWidget* parent, int buttonWidth, int buttonHeight)
    : Control<QFrame>(parent), bw_(buttonWidth), bh_(buttonHeight) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The stretch stays the last item and pushes the buttons to the left. addWidget and
    // insertButton rely on it, both placing new items before it.
    l->addStretch(1);
    // The designed height used when the bar is aligned, two pixels above the button height. The
    // width of 0 doesn't matter for a bar aligned at the top, which is stretched to its container.
    setProperty(kDesigned, QSize(0, buttonHeight + 2));
    setMinimumHeight(buttonHeight);
}

SpeedButton* ToolBar::addButton(const std::string& name, const std::string& caption, const std::string& hint) {
    auto* b = new SpeedButton(this, caption, hint);
    b->setName(name);
    b->setFixedSize(bw_, bh_);
    addWidget(b);
    return b;
}

SpeedButton* ToolBar::insertButton(int index, const std::string& name, const std::string& caption,
                                   const std::string& hint) {
    auto* b = new SpeedButton(this, caption, hint);
    b->setName(name);
    b->setFixedSize(bw_, bh_);
    auto* l = static_cast<QHBoxLayout*>(layout());
    // The index counts separators as well as buttons. With three items and the stretch, count() is
    // 4, so an index of 10 is clamped to 3, just before the stretch, and -1 becomes 0.
    l->insertWidget(std::clamp(index, 0, l->count() - 1), b);
    return b;
}

QWidget* ToolBar::addSeparator(const std::string& name, int width) {
    auto* s = new QWidget(this);
    s->setObjectName(qstr(name));
    s->setFixedSize(width, bh_);
    addWidget(s);
    return s;
}

void ToolBar::addWidget(QWidget* w) {
    auto* l = static_cast<QHBoxLayout*>(layout());
    l->insertWidget(l->count() - 1, w);
}

// Gives the buttons from left to right. The stretch has no widget and separators are plain
// widgets, so the cast drops both.
std::vector<SpeedButton*> ToolBar::buttons() const {
    std::vector<SpeedButton*> out;
    auto* l = layout();
    for (int i = 0; i < l->count(); ++i)
        if (auto* b = dynamic_cast<SpeedButton*>(l->itemAt(i)->widget())) out.push_back(b);
    return out;
}

// ---- pages ---------------------------------------------------------------------------------

TabSheet::TabSheet(PageControl* owner, const std::string& caption)
    : Control<QWidget>(nullptr), owner_(owner), caption_(caption) {}

void TabSheet::setCaption(const std::string& c) {
    caption_ = c;
    if (owner_) {
        // A page without a tab has index -1, so just caption_ changes; syncTabs uses it when the
        // tab comes back.
        int i = owner_->indexOf(this);
        if (i >= 0) owner_->setTabText(i, qstr(c));
    }
}

void TabSheet::setTabVisible(bool on) {
    if (tabVisible_ == on) return;
    tabVisible_ = on;
    if (owner_) owner_->syncTabs();
}

// Searches through the owner's page() list instead of the tab bar; -1 means the sheet has no owner
// or isn't among its pages.
int TabSheet::pageIndex() const {
    if (!owner_) return -1;
    for (int i = 0; i < owner_->pageCount(); ++i)
        if (owner_->page(i) == this) return i;
    return -1;
}

PageControl::PageControl(QWidget* parent) : Control<QTabWidget>(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        // Adding, removing and selecting tabs in code makes Qt send currentChanged as well.
        // syncing_ mutes those, and lastIndex_ drops a signal that leaves the same page active, so
        // onChange stands for a real change of page.
        if (syncing_) return;
        int now = activePageIndex();
        if (now == lastIndex_) return;
        lastIndex_ = now;
        QPointer<PageControl> self(this);
        runAction(this, [self] {
            if (self && self->onChange) self->onChange(self);
        });
    });
}

TabSheet* PageControl::addPage(const std::string& name, const std::string& caption) {
    auto* p = new TabSheet(this, caption);
    p->setName(name);
    pages_.push_back(p);
    // The first tab added becomes current and Qt reports it as a change. The flag hides that, and
    // lastIndex_ is then brought up to date by hand.
    syncing_ = true;
    addTab(p, qstr(caption));
    syncing_ = false;
    lastIndex_ = activePageIndex();
    return p;
}

// Rebuilds the tab bar from pages_, which holds the designed order including pages without a tab.
// pos is the tab index the next visible page should have, and the tabs before it are already
// right. With A and C shown and B turned visible, A stays at 0, B is inserted at 1, and C is then
// found at 2, where it belongs.
void PageControl::syncTabs() {
    syncing_ = true;
    // Read before any tab moves, since removing and inserting tabs changes the current one.
    TabSheet* active = activePage();
    // Visible pages keep their designed order.
    int pos = 0;
    for (TabSheet* p : pages_) {
        int i = indexOf(p);
        if (p->tabVisible_) {
            if (i < 0)
                insertTab(pos, p, qstr(p->caption_));
            else if (i != pos) {
                removeTab(i);
                insertTab(pos, p, qstr(p->caption_));
            }
            ++pos;
        } else if (i >= 0) {
            removeTab(i);
            // removeTab doesn't delete the page. Making it a hidden child of the control keeps it
            // owned, and its contents survive until it is shown again.
            p->setParent(this);
            p->hide();
        }
    }
    // If the active page was the one just hidden, the choice Qt made for the new current tab
    // stands. In neither case does onChange fire.
    if (active && active->tabVisible_) setCurrentWidget(active);
    syncing_ = false;
    lastIndex_ = activePageIndex();
}

TabSheet* PageControl::activePage() const { return dynamic_cast<TabSheet*>(currentWidget()); }

// Changes the page without onChanging or onChange; selectPage is the variant that runs them. A
// null page or one whose tab is hidden is ignored.
void PageControl::setActivePage(TabSheet* p) {
    if (!p || !p->tabVisible_) return;
    syncing_ = true;
    setCurrentWidget(p);
    syncing_ = false;
    lastIndex_ = activePageIndex();
}

int PageControl::activePageIndex() const {
    TabSheet* a = activePage();
    return a ? a->pageIndex() : -1;
}

// Changes the page as a user would: onChanging may refuse by clearing allow, then the page
// changes, then onChange runs. setActivePage mutes Qt's own signal, so onChange isn't run a second
// time through the constructor's connection. Selecting the page that is already active runs no
// event.
void PageControl::selectPage(TabSheet* p) {
    if (!p || !p->tabVisible_ || p == activePage()) return;
    QPointer<PageControl> self(this);
    auto body = [self, p] {
        bool allow = true;
        if (self->onChanging) self->onChanging(self, allow);
        // The onChanging handler may have destroyed the control, so self is tested again before
        // use.
        if (!allow || !self) return;
        self->setActivePage(p);
        if (self->onChange) self->onChange(self);
    };
    if (inAction())
        body();
    else
        runAction(this, body);
}

// ---- Edit ----------------------------------------------------------------------------------
namespace {

// The Qt input mask for an edit mask (Qt uses 9 for a required digit and 0 for an optional one:
// the reverse of the screens' masks).
#pragma push_macro("slots")
#undef slots
// Qt defines slots as an empty macro, which would erase the method name in m.slots(). The macro is
// lifted for this one line and then restored for the rest of the code.
const std::vector<rtl::EditMask::Slot>& maskSlots(const rtl::EditMask& m) { return m.slots(); }
#pragma pop_macro("slots")

// Translates slot by slot, then adds ";" and the blank character, which is how Qt separates the
// mask from its filler. Two optional digits, a literal "/" and two more optional digits become
// "00/00;" followed by the blank.
QString qtInputMask(const rtl::EditMask& m) {
    if (m.isEmpty()) return {};
    QString out;
    rtl::EditMask::Case mode = rtl::EditMask::Case::None;
    for (const auto& s : maskSlots(m)) {
        // A Qt case marker applies to everything after it, so one is written only when the
        // conversion changes; "!" switches it off. Two required upper-case letters followed by a
        // required digit without conversion give ">AA!9". Literals are passed over, so they cause
        // no change of marker.
        if (s.kind != rtl::EditMask::Kind::Literal && s.caseConversion != mode) {
            mode = s.caseConversion;
            out += mode == rtl::EditMask::Case::Upper   ? QLatin1Char('>')
                   : mode == rtl::EditMask::Case::Lower ? QLatin1Char('<')
                                                        : QLatin1Char('!');
        }
        switch (s.kind) {
        case rtl::EditMask::Kind::Literal: {
            QString lit = QString::fromUcs4(&s.literal, 1);
            // These characters have a meaning in a Qt mask, so a literal one needs a backslash to
            // be shown as itself.
            static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
            if (lit.size() == 1 && special.contains(lit[0])) out += QLatin1Char('\\');
            out += lit;
            break;
        }
        case rtl::EditMask::Kind::Letter: out += s.required ? 'A' : 'a'; break;
        case rtl::EditMask::Kind::LetterOrDigit: out += s.required ? 'N' : 'n'; break;
        case rtl::EditMask::Kind::AnyChar: out += s.required ? 'X' : 'x'; break;
        case rtl::EditMask::Kind::Digit: out += s.required ? '9' : '0'; break;
        case rtl::EditMask::Kind::DigitOrSign: out += '#'; break;
        }
    }
    out += QLatin1Char(';');
    char32_t b = m.blank();
    out += QString::fromUcs4(&b, 1);
    return out;
}

} // namespace

Edit::Edit(QWidget* parent, const std::string& text) : Control<QLineEdit>(parent) {
    setText(text);
    // Every change of the text, typed or set by the program.
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) { fire(onChange, this); });
}

// With a mask, the text includes the blanks and the literals, so each character keeps its position
// in the mask; DateTimeEdit cuts the date and the time out by position. QLineEdit::text() would
// leave the blanks out.
std::string Edit::text() const { return str(mask_.isEmpty() ? QLineEdit::text() : QLineEdit::displayText()); }

void Edit::setText(const std::string& t) {
    if (mask_.isEmpty())
        QLineEdit::setText(qstr(t));
    else
        QLineEdit::setText(qstr(mask_.editText(t)));
}

// Colours the edit only while color_ is clDefault, so a colour given explicitly survives a change
// of read-only state. It reads isReadOnly(), so the state has to be set before the call.
void Edit::applyReadOnlyColour() {
    if (color_ != clDefault) return;
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(isReadOnly() ? readOnlyColor : editableColor));
    setPalette(p);
}

void Edit::setReadOnly(bool on) {
    QLineEdit::setReadOnly(on);
    applyReadOnlyColour();
}

// Affects letters typed from now on; text already in the edit, or set with setText, isn't
// converted.
void Edit::setCharCase(bool upper) { upper_ = upper; }

void Edit::setEditMask(const std::string& mask) {
    maskText_ = mask;
    // qtInputMask works from the parsed mask, so mask_ is replaced first. An empty mask gives an
    // empty Qt mask, which turns masking off.
    mask_ = rtl::EditMask(mask);
    setInputMask(qtInputMask(mask_));
}

std::string Edit::maskedValue() const {
    if (mask_.isEmpty()) return str(QLineEdit::text());
    return mask_.value(str(QLineEdit::displayText()));
}

// Throws when the entry is neither blank nor complete; a blank entry passes, so a masked field can
// be left empty. The message tells the user that the value is invalid and that Esc abandons the
// changes.
void Edit::checkMask() const {
    if (mask_.isEmpty()) return;
    std::string t = str(QLineEdit::displayText());
    if (!mask_.isBlank(t) && !mask_.isComplete(t))
        throw rtl::ConvertError("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações.");
}

// Qt marks the edit as modified when the user types and resets the mark in setText, so a value set
// by the program doesn't stop the user from leaving. An exception from checkMask keeps the focus
// here.
void Edit::controlExit() {
    if (isModified()) checkMask();
}

void Edit::keyPressEvent(QKeyEvent* e) {
    if (upper_ && !e->text().isEmpty() && e->text() != e->text().toUpper()) {
        // The key event is sent on as a copy with its text in upper case, so Qt's own handling of
        // selection, mask and cursor still applies.
        QKeyEvent up(e->type(), e->key(), e->modifiers(), e->text().toUpper(), e->isAutoRepeat(),
                     static_cast<ushort>(e->count()));
        QLineEdit::keyPressEvent(&up);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void Edit::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    fire(onDblClick, this);
}

void Edit::mousePressEvent(QMouseEvent* e) {
    // Qt's handling comes first because it moves the cursor to the place of the click, which the
    // correction below then overrides.
    QLineEdit::mousePressEvent(e);
    // An empty masked edit fills from its first position wherever it was clicked: typing
    // from the place of the click would put a date's first digits in its year.
    if (!mask_.isEmpty() && e->button() == Qt::LeftButton && !hasSelectedText() &&
        mask_.isBlank(str(QLineEdit::displayText())))
        setCursorPosition(0);
    fire(onClick, this);
}

// ---- Memo ----------------------------------------------------------------------------------

Memo::Memo(QWidget* parent) : Control<QPlainTextEdit>(parent) {
    // Tab moves to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fire(onChange, this); });
}

std::string Memo::text() const { return str(toPlainText()); }

void Memo::setText(const std::string& t) {
    QString s = qstr(t);
    // Pairs are replaced before single returns. The other way round, "a\r\nb" would become
    // "a\n\nb", with an empty line between the two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(s);
}

std::vector<std::string> Memo::lines() const {
    std::vector<std::string> out;
    QString t = toPlainText();
    // Splitting an empty text would give one empty line, so an empty memo is answered here with no
    // lines. Empty lines elsewhere are kept: "a\n" gives "a" and "".
    if (t.isEmpty()) return out;
    for (const QString& l : t.split(QLatin1Char('\n'))) out.push_back(str(l));
    return out;
}

void Memo::setLines(const std::vector<std::string>& lines) {
    QStringList l;
    for (const std::string& s : lines) l << qstr(s);
    setPlainText(l.join(QLatin1Char('\n')));
}

void Memo::setReadOnly(bool on) {
    QPlainTextEdit::setReadOnly(on);
    // As with the edits, the read-only grey or editable white is used only if no colour was set
    // explicitly.
    if (color_ == clDefault) {
        QPalette p = palette();
        p.setColor(QPalette::Base, toQColor(on ? readOnlyColor : editableColor));
        setPalette(p);
    }
}

void Memo::setBorder(bool on) { setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame); }

void Memo::setWordWrap(bool on) { setLineWrapMode(on ? WidgetWidth : NoWrap); }

void Memo::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    fire(onDblClick, this);
}

// ---- check boxes, radio buttons, combos ------------------------------------------------------

CheckBox::CheckBox(QWidget* parent, const std::string& caption) : Control<QCheckBox>(parent) {
    setText(qstr(caption));
    // By the time toggled arrives the box already shows its new state. userToggled may refuse by
    // returning false or by throwing; both put the old state back, and onClick runs only after it
    // has agreed. The silent_ test keeps that restoring step from entering here again.
    connect(this, &QCheckBox::toggled, this, [this](bool) {
        if (silent_) return;
        QPointer<CheckBox> self(this);
        runAction(this, [self] {
            bool ok = false;
            try {
                ok = self->userToggled();
            } catch (...) {
                if (self) self->setCheckedSilently(!self->isChecked());
                throw;
            }
            if (!ok) {
                if (self) self->setCheckedSilently(!self->isChecked());
                return;
            }
            if (self && self->onClick) self->onClick(self);
        });
    });
}

// Does from code what a user's click does. The new state is set with the signal muted, then the
// same steps run directly, so inside an action an exception reaches the caller. For an unchecked
// box, setCheckedByUser(true) checks it, and a refusal by userToggled unchecks it again without
// onClick. Asking for the state it already has does nothing.
void CheckBox::setCheckedByUser(bool on) {
    if (on == isChecked()) return;
    silent_ = true;
    setChecked(on);
    silent_ = false;
    QPointer<CheckBox> self(this);
    auto body = [self] {
        bool ok = false;
        try {
            ok = self->userToggled();
        } catch (...) {
            if (self) self->setCheckedSilently(!self->isChecked());
            throw;
        }
        if (!ok) {
            if (self) self->setCheckedSilently(!self->isChecked());
            return;
        }
        if (self && self->onClick) self->onClick(self);
    };
    if (inAction())
        body();
    else
        runAction(this, body);
}

// Changes the state without userToggled or onClick, both to show a value and to undo a refused
// toggle.
void CheckBox::setCheckedSilently(bool on) {
    silent_ = true;
    setChecked(on);
    silent_ = false;
}

RadioButton::RadioButton(QWidget* parent, const std::string& caption) : Control<QRadioButton>(parent) {
    setText(qstr(caption));
    // clicked, unlike toggled, isn't sent when the program calls setChecked, so setting the state
    // from code doesn't run onClick.
    connect(this, &QRadioButton::clicked, this, [this] {
        QPointer<RadioButton> self(this);
        runAction(this, [self] {
            if (self && self->onClick) self->onClick(self);
        });
    });
}

RadioGroup::RadioGroup(QWidget* parent, const std::string& caption) : Control<QGroupBox>(parent) {
    setTitle(qstr(caption));
    new QVBoxLayout(this);
}

void RadioGroup::setItems(const std::vector<std::string>& items) {
    // Deleting a button also takes it out of the layout and out of the group box. The choice goes
    // with it, so itemIndex() is -1 after new items are set.
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (const std::string& s : items) {
        auto* b = new QRadioButton(qstr(s), this);
        layout()->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] {
            if (silent_) return;
            QPointer<RadioGroup> self(this);
            runAction(this, [self] {
                if (self && self->onClick) self->onClick(self);
            });
        });
        buttons_.push_back(b);
    }
}

int RadioGroup::itemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

// An index outside the list, such as -1, clears the choice.
void RadioGroup::setItemIndex(int i) {
    silent_ = true;
    if (i >= 0 && i < count())
        buttons_[static_cast<size_t>(i)]->setChecked(true);
    else
        for (QRadioButton* b : buttons_) {
            // Qt doesn't let the checked button of an exclusive group be unchecked, so exclusivity
            // is lifted for the moment of the change.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    silent_ = false;
}

std::string RadioGroup::itemText() const {
    int i = itemIndex();
    return i < 0 ? std::string() : str(buttons_[static_cast<size_t>(i)]->text());
}

ComboBox::ComboBox(QWidget* parent, Style style) : Control<QComboBox>(parent) {
    setStyle(style);
    // Without this, Enter in an editable combo would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (silent_) return;
        QPointer<ComboBox> self(this);
        runAction(this, [self] {
            // userSelected can refuse the choice, and then neither onChange nor onClick runs. The
            // later tests of self cover a handler that destroys the combo.
            if (!self->userSelected()) return;
            if (self && self->onChange) self->onChange(self);
            if (self && self->onClick) self->onClick(self);
        });
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
        // This covers text typed into an editable combo; a plain list has no text to edit and
        // reports through activated above. Program changes are muted by silent_.
        if (silent_ || !isEditable()) return;
        QPointer<ComboBox> self(this);
        runAction(this, [self] {
            if (self && self->onChange) self->onChange(self);
        });
    });
}

void ComboBox::setStyle(Style s) { setEditable(s == Style::DropDown); }

// Replaces the list without running onChange. An editable combo keeps the text it had, even if it
// isn't among the new items.
void ComboBox::setItems(const std::vector<std::string>& items) {
    silent_ = true;
    QString keep = currentText();
    clear();
    QStringList l;
    for (const std::string& s : items) l << qstr(s);
    if (sorted_) l.sort(Qt::CaseInsensitive);
    addItems(l);
    // Qt selects the first item when an empty list is filled, so a plain list is set back to no
    // choice.
    if (isEditable())
        setEditText(keep);
    else
        setCurrentIndex(-1);
    silent_ = false;
}

std::vector<std::string> ComboBox::items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(str(itemText(i)));
    return out;
}

void ComboBox::setItemIndex(int i) {
    silent_ = true;
    setCurrentIndex(i);
    silent_ = false;
}

std::string ComboBox::text() const { return str(currentText()); }

// A plain list can only show one of its items. findText matches the whole text including case, so
// with "Abc" in the list, "abc" gives -1 and nothing is selected. An editable combo takes whatever
// text it is given.
void ComboBox::setText(const std::string& t) {
    silent_ = true;
    int i = findText(qstr(t));
    if (isEditable())
        setEditText(qstr(t));
    else
        setCurrentIndex(i);
    silent_ = false;
}

// Sorts the present items at once, and setItems sorts later ones while the setting is on.
// Switching it off leaves the items in their current order.
void ComboBox::setSorted(bool on) {
    sorted_ = on;
    if (on) model()->sort(0);
}

void ComboBox::hidePopup() {
    QComboBox::hidePopup();
    fire(onCloseUp, this);
}

// ---- NumEdit -------------------------------------------------------------------------------

namespace {

// The count of digits after the decimal separator.
int decimalsIn(const QString& t) {
    // With a comma as the separator, "1.234,50" gives 2 and "1.234" gives 0. Characters other than
    // digits after the separator aren't counted.
    int at = t.indexOf(QLatin1Char(rtl::formatSettings().decimalSeparator));
    if (at < 0) return 0;
    int n = 0;
    for (int i = at + 1; i < t.size(); ++i)
        if (t[i].isDigit()) ++n;
    return n;
}

// A text with more decimals than the edit keeps (pasted, dropped or set) is rounded to them,
// as the number column it is saved in would round it. Typing never gets here with too many:
// the edit refuses the key.
class DecimalsValidator : public QValidator {
public:
    explicit DecimalsValidator(NumEdit* e) : QValidator(e), edit_(e) {}
    // Always answers Acceptable and corrects the text through the input reference instead, since
    // an Invalid answer would make QLineEdit reject the whole change. With two decimals kept,
    // 3.14159 becomes 3.14. Text that isn't a number is left as it is.
    State validate(QString& input, int& pos) const override {
        if (decimalsIn(input) <= edit_->decimals()) return Acceptable;
        double v = 0;
        if (!NumEdit::parse(str(input), v)) return Acceptable;
        // Follows the same choice as setValue: no thousand separators while the user is in the
        // edit, the full format otherwise.
        input = qstr(edit_->hasFocus() ? edit_->editingText(v) : edit_->format(v));
        // The rewritten text may be shorter than the old cursor position, so the cursor goes to
        // its end.
        pos = static_cast<int>(input.size());
        return Acceptable;
    }

private:
    NumEdit* edit_;
};

} // namespace

NumEdit::NumEdit(QWidget* parent, int decimals, bool thousands)
    : Control<QLineEdit>(parent), decimals_(decimals), thousands_(thousands) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new DecimalsValidator(this));
    setValue(0);
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) { fire(onChange, this); });
}

// Builds the pattern from the settings: thousands_ with two decimals gives "#,##0.00", and no
// decimals without thousands gives "0".
std::string NumEdit::format(double v) const {
    std::string pattern = thousands_ ? "#,##0" : "0";
    if (decimals_ > 0) pattern += "." + std::string(static_cast<size_t>(decimals_), '0');
    return rtl::FormatFloat(pattern, v);
}

std::string NumEdit::editingText(double v) const {
    std::string pattern = "0";
    if (decimals_ > 0) pattern += "." + std::string(static_cast<size_t>(decimals_), '0');
    return rtl::FormatFloat(pattern, v);
}

// Thousand separators and spaces are dropped before conversion. v is set on each path: it is 0
// when the text can't be read, and the result is then false.
bool NumEdit::parse(const std::string& t, double& v) {
    std::string plain;
    const rtl::FormatSettings& fs = rtl::formatSettings();
    for (char c : t)
        if (c != fs.thousandSeparator && c != ' ') plain += c;
    v = 0;
    // An empty text or a lone minus is a number still being typed, so it counts as 0 and not as an
    // error.
    if (plain.empty() || plain == "-") return true;
    if (rtl::TryStrToFloat(plain, v)) return true;
    v = 0;
    return false;
}

// The value is read before decimals_ changes and then written back in the new format. It comes
// from the shown text, so digits dropped by a smaller setting don't return with a larger one:
// 12.35 shown with two decimals becomes 12.3500 with four. A negative count is taken as 0.
void NumEdit::setDecimals(int d) {
    double v = value();
    decimals_ = std::max(0, d);
    setValue(v);
}

void NumEdit::setThousandSeparator(bool on) {
    double v = value();
    thousands_ = on;
    setValue(v);
}

// The result of parse is ignored on purpose of the contract here: text that isn't a number reads
// as 0, and so does an empty edit; isEmpty() tells the empty one apart.
double NumEdit::value() const {
    double v = 0;
    parse(str(QLineEdit::text()), v);
    return v;
}

bool NumEdit::isEmpty() const { return QLineEdit::text().trimmed().isEmpty(); }

void NumEdit::setValue(double v) { QLineEdit::setText(qstr(hasFocus() ? editingText(v) : format(v))); }

void NumEdit::setReadOnly(bool on) {
    QLineEdit::setReadOnly(on);
    applyReadOnlyColour();
}

void NumEdit::applyReadOnlyColour() {
    if (color_ != clDefault) return;
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(isReadOnly() ? readOnlyColor : editableColor));
    setPalette(p);
}

// Decides on the text as it would be after the key. With two decimals and "12.34", a 5 typed at
// the end would make three decimals and is refused, while typed at the start it gives "512.34" and
// is accepted.
bool NumEdit::acceptChar(QChar c) const {
    // A digit may not go beyond the decimals the edit keeps.
    if (c.isDigit()) return decimalsIn(typed(c)) <= decimals_;
    const rtl::FormatSettings& fs = rtl::formatSettings();
    QString t = QLineEdit::text();
    if (c == QLatin1Char('-')) {
        // Only first, and only once (a selection being replaced counts as gone).
        int at = hasSelectedText() ? selectionStart() : cursorPosition();
        QString rest = hasSelectedText() ? QString(t).remove(selectionStart(), selectedText().size()) : t;
        return at == 0 && !rest.contains(QLatin1Char('-'));
    }
    // Point and comma both stand for the decimal separator. A second one is allowed only if it
    // replaces a selected one, and the digits that would end up behind it are counted: in "12345"
    // with two decimals, it is refused after the 1 (four digits follow) and accepted after the 3.
    if ((c == QLatin1Char(fs.decimalSeparator) || c == QLatin1Char('.') || c == QLatin1Char(',')) && decimals_ > 0)
        return (!t.contains(QLatin1Char(fs.decimalSeparator)) ||
                selectedText().contains(QLatin1Char(fs.decimalSeparator))) &&
               decimalsIn(typed(QChar(QLatin1Char(fs.decimalSeparator)))) <= decimals_;
    return false;
}

// The text as it would be with c typed now: a selection is removed first and c goes in where it
// began.
QString NumEdit::typed(QChar c) const {
    QString t = QLineEdit::text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        t.remove(at, static_cast<int>(selectedText().size()));
    }
    return t.insert(at, c);
}

void NumEdit::keyPressEvent(QKeyEvent* e) {
    QString t = e->text();
    // Only plain printable characters are filtered. Backspace, Enter and Ctrl or Alt combinations
    // go on to QLineEdit, so editing and clipboard keys keep working. A space is printable and is
    // refused by acceptChar.
    if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (isReadOnly() || !acceptChar(t[0])) {
            // Marked as handled so that Qt doesn't offer the refused key to the parent widget.
            e->accept();
            return;
        }
        const rtl::FormatSettings& fs = rtl::formatSettings();
        if (t[0] == QLatin1Char('.') || t[0] == QLatin1Char(',')) {
            // The keypad's point types the decimal separator.
            QKeyEvent dec(e->type(), e->key(), e->modifiers(), QString(QLatin1Char(fs.decimalSeparator)));
            QLineEdit::keyPressEvent(&dec);
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void NumEdit::focusInEvent(QFocusEvent* e) {
    // Value and emptiness are taken from the formatted text before it is replaced. An empty edit
    // stays empty on entry instead of turning into a zero.
    double v = value();
    bool empty = isEmpty();
    QLineEdit::focusInEvent(e);
    if (!empty && thousands_ && !isReadOnly()) {
        QLineEdit::setText(qstr(editingText(v)));
        // QLineEdit selects its text on entry by Tab, but setText has just dropped that selection,
        // so it is made again.
        if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) selectAll();
    }
}

void NumEdit::focusOutEvent(QFocusEvent* e) {
    // When another window becomes active or a popup opens, the user is still working in this edit,
    // so the text stays in its editing form.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) reformat();
    QLineEdit::focusOutEvent(e);
}

// Writes the value back in its full format. An edit left empty, or with text that can't be read,
// has the value 0 and so shows a formatted zero.
void NumEdit::reformat() { QLineEdit::setText(qstr(format(value()))); }

// ---- DateTimeEdit --------------------------------------------------------------------------

DateTimeEdit::DateTimeEdit(QWidget* parent, Kind kind) : Edit(parent), kind_(kind) {
    setEditMask(kind == Kind::Date ? "!99/99/9999;1; " : "!99/99/9999 99:99:99;1; ");
}

std::string DateTimeEdit::emptyText() const { return mask_.emptyText(); }

bool DateTimeEdit::isEmpty() const { return mask_.isBlank(text()); }

// No value for a blank edit; otherwise the conversion throws on text that isn't a date. A DateTime
// text has fixed positions: characters 0 to 9 are the date, 10 is the space and the time starts at
// 11.
std::optional<rtl::TDateTime> DateTimeEdit::dateTime() const {
    if (isEmpty()) return std::nullopt;
    std::string t = text();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // A time left blank reads as midnight.
    if (kind_ == Kind::DateTime) {
        std::string datePart = t.substr(0, std::min<size_t>(10, t.size()));
        std::string timePart = t.size() > 11 ? t.substr(11) : std::string();
        bool timeBlank = timePart.find_first_not_of(" :") == std::string::npos;
        if (timeBlank) return rtl::StrToDate(datePart);
        // Minutes or seconds left blank after what was typed read as zero ("06:00" is six
        // o'clock); a field typed half stays wrong.
        std::string campos = text().substr(std::min<size_t>(11, text().size()));
        // Goes through the fields from the last to the first, filling blank ones with zeros and
        // stopping at the first one with something typed. With "06:  :  ", the seconds at 6 and
        // the minutes at 3 become "00", then "06" ends the loop, giving "06:00:00".
        for (size_t fim = campos.size(); fim > 0;) {
            const size_t inicio = campos.rfind(':', fim - 1);
            const size_t de = inicio == std::string::npos ? 0 : inicio + 1;
            const std::string campo = campos.substr(de, fim - de);
            if (campo.find_first_not_of(' ') != std::string::npos) break;
            campos.replace(de, fim - de, std::string(campo.size(), '0'));
            if (inicio == std::string::npos) break;
            fim = inicio;
        }
        // A space still left is in a field typed by half, as in "12:3 :00", or in a blank field
        // before a typed one, as in "  :30:00".
        if (campos.find(' ') != std::string::npos)
            throw rtl::ConvertError("'" + t + "' is not a valid date and time");
        return rtl::StrToDateTime(datePart + " " + campos);
    }
    return rtl::StrToDate(t);
}

// An empty edit gives 0.0 here; dateTime() or isEmpty() is needed to tell it from a real value.
rtl::TDateTime DateTimeEdit::date() const {
    auto v = dateTime();
    return v ? *v : rtl::TDateTime(0.0);
}

// No value clears the edit back to its blank mask. An edit of Kind::Date shows only the day, so a
// time in the value is lost when it is read back.
void DateTimeEdit::setDateTime(std::optional<rtl::TDateTime> v) {
    if (!v) {
        QLineEdit::setText(QString());
        return;
    }
    // Each field has its full number of digits, to fit the fixed positions of the mask. In these
    // patterns nn is the minutes, since mm is the month.
    std::string t =
        kind_ == Kind::Date ? rtl::FormatDateTime("dd/mm/yyyy", *v) : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", *v);
    QLineEdit::setText(qstr(t));
}

// ---- Switch --------------------------------------------------------------------------------

Switch::Switch(QWidget* parent) : Control<QWidget>(parent) {
    setFocusPolicy(Qt::NoFocus);
    resize(20, 20);
}

void Switch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void Switch::setColors(TColor onColor, TColor offColor) {
    onColor_ = onColor;
    offColor_ = offColor;
    update();
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle fits the shorter side with one pixel left free all round for the outline: at 20 x
    // 20, d is 18 and the circle starts at (1, 1).
    int d = std::min(width(), height()) - 2;
    QRect r((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(toQColor(on_ ? onColor_ : offColor_));
    p.drawEllipse(r);
}

} // namespace ui
