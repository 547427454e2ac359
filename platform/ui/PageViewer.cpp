/*
 * Shows a document's pages as pictures in a scrollable, zoomable window, with an optional text tab
 * beside them. loadPages turns a picture file or a PDF into images, and setPages gives each image
 * a label. Zoom changes go through setZoom, which clamps the factor and lets redraw rescale the
 * labels from the stored images, so pages_ and labels_ must keep the same length and order. The
 * first FormShow after setPages chooses the starting zoom. placeBeside measures with the window's
 * current size, so sizeToPages belongs before it.
 */
#include "platform/ui/PageViewer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QImageReader>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/ui/Action.h"
#include "platform/ui/Controls.h"

namespace ui {

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Steps multiply: from 1.0 two steps in give 1.5625. After a step cut short by a limit the way
// back differs, as 8.0 goes down to 6.4.
constexpr double kZoomStep = 1.25;

// Decides by the first five bytes, not by the file's extension. A file that cannot be opened
// counts as no PDF, and the image reader then reports the error.
bool isPdf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(5) == "%PDF-";
}

// Draws the pages with pdftoppm into a temporary folder and reads the pictures back. The call
// blocks until the program ends or a wait runs out. An empty result comes with a reason in `why`.
std::vector<QImage> pdfPages(const QString& path, std::string& why, int maxPages) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (program.isEmpty()) {
        why = "o programa pdftoppm (pacote poppler-utils) não está instalado para mostrar um PDF";
        return {};
    }
    QTemporaryDir out; // private to the user (0700), removed with its pictures
    if (!out.isValid()) {
        why = "não foi possível criar uma pasta temporária: " + out.errorString().toStdString();
        return {};
    }
    QProcess p;
    // Error output joins the standard output, so the readAll below can quote what the program
    // complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // At 110 dots per inch an A4 page, 8.27 inches wide, becomes about 910 pixels wide. The last
    // page is at least 1, so the range that starts at page 1 is never empty.
    p.start(program, {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"), QStringLiteral("-f"),
                      QStringLiteral("1"), QStringLiteral("-l"), QString::number(std::max(1, maxPages)), path,
                      out.filePath(QStringLiteral("pagina"))});
    if (!p.waitForStarted(10000)) {
        why = "o programa pdftoppm não pôde ser iniciado";
        return {};
    }
    if (!p.waitForFinished(30000)) {
        // The process is given time to die before `p` and the folder it writes to are destroyed.
        // Pages already drawn are dropped.
        p.kill();
        p.waitForFinished(2000);
        why = "o PDF levou tempo demais para ser desenhado";
        return {};
    }
    std::vector<QImage> pages;
    QDir dir(out.path());
    // pdftoppm numbers the pages with a fixed width (pagina-01.png...): the names sort in order
    for (const QString& name : dir.entryList({QStringLiteral("pagina-*.png")}, QDir::Files, QDir::Name)) {
        QImage img(dir.filePath(name));
        // A picture that cannot be read is skipped. Success is judged by the pictures found, not
        // by the program's exit code.
        if (!img.isNull()) pages.push_back(std::move(img));
    }
    if (pages.empty()) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        why = "o PDF não pôde ser lido" + (said.isEmpty() ? std::string() : " (" + said.left(200).toStdString() + ")");
    }
    return pages;
}

} // namespace

// Returns no pages on failure. `why` may be null; otherwise it is always overwritten, with an
// empty text on success.
std::vector<QImage> PageViewer::loadPages(const std::string& path, std::string* why, int maxPdfPages) {
    std::string reason;
    std::vector<QImage> pages;
    const QString file = qstr(path);
    if (!QFile::exists(file)) {
        reason = "o arquivo não existe";
    } else if (isPdf(file)) {
        pages = pdfPages(file, reason, maxPdfPages);
    } else {
        QImageReader reader(file);
        // Applies the orientation stored in the file, so a photo taken with the camera turned
        // appears upright.
        reader.setAutoTransform(true);
        QImage img = reader.read();
        if (img.isNull())
            reason = "o conteúdo não é uma imagem nem um PDF (" + reader.errorString().toStdString() + ")";
        else
            pages.push_back(std::move(img));
    }
    if (why) *why = reason;
    return pages;
}

PageViewer::PageViewer(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("PageViewer"));
    setKeyPreview(true);
    setBorderStyle(BorderStyle::bsSizeable);
    setPosition(Position::poScreenCenter);
    resize(760, 620);

    auto* v = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    auto botao = [&](const char* nome, const QString& texto, const QString& dica) {
        auto* b = new QPushButton(texto);
        b->setObjectName(QLatin1String(nome));
        b->setToolTip(dica);
        // In a dialog, push buttons are auto-default, and Enter would otherwise press one of them.
        b->setAutoDefault(false);
        barra->addWidget(b);
        return b;
    };
    B_Ampliar = botao("B_Ampliar", QStringLiteral("Ampliar +"),
                      QStringLiteral("Ampliar as páginas (tecla +, ou Ctrl e a roda do mouse)"));
    B_Reduzir = botao("B_Reduzir", QStringLiteral("Reduzir -"),
                      QStringLiteral("Reduzir as páginas (tecla -, ou Ctrl e a roda do mouse)"));
    B_TamanhoReal = botao("B_TamanhoReal", QStringLiteral("100% (0)"), QStringLiteral("Páginas no tamanho real"));
    B_Ajustar = botao("B_Ajustar", QStringLiteral("Largura (*)"), QStringLiteral("A página na largura da janela"));
    barra->addStretch();
    B_AbrirExterno = botao("B_AbrirExterno", QStringLiteral("Abrir no sistema"),
                           QStringLiteral("Abrir o arquivo com o aplicativo que o sistema associa a ele"));
    // Stays hidden until setOpenExternally supplies something to run.
    B_AbrirExterno->hide();
    B_Fechar = botao("B_Fechar", QStringLiteral("Fechar (Esc)"), QStringLiteral("Fechar a janela"));
    v->addLayout(barra);

    Tabs = new QTabWidget;
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Tabs->tabBar()->setAutoHide(true); // one page alone needs no tab
    Area = new QScrollArea;
    Area->setObjectName(QStringLiteral("Area"));
    Area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Area->setBackgroundRole(QPalette::Dark);
    // The box keeps the size that redraw gives it; a resizable one would be stretched to the
    // viewport instead of following the zoom.
    Area->setWidgetResizable(false);
    pagesBox_ = new QWidget;
    pagesLayout_ = new QVBoxLayout(pagesBox_);
    pagesLayout_->setSpacing(12);
    pagesLayout_->setContentsMargins(12, 12, 12, 12);
    Area->setWidget(pagesBox_);
    // The wheel events go to the viewport, so Ctrl with the wheel has to be caught there, in
    // eventFilter.
    Area->viewport()->installEventFilter(this);
    Tabs->addTab(Area, QStringLiteral("Páginas"));
    // the text page joins the tabs only when there is a text
    Memo_Texto = new QPlainTextEdit(this);
    Memo_Texto->hide();
    Memo_Texto->setObjectName(QStringLiteral("Memo_Texto"));
    Memo_Texto->setReadOnly(true);
    // Unwrapped lines in a fixed-width font keep columns of text aligned.
    Memo_Texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_Texto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textPage_ = Memo_Texto;
    v->addWidget(Tabs, 1);

    Label_Arquivo = new QLabel;
    Label_Arquivo->setObjectName(QStringLiteral("Label_Arquivo"));
    Label_Arquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_Arquivo->setWordWrap(true);
    Label_Arquivo->hide();
    v->addWidget(Label_Arquivo);

    // Each button runs its work through runAction, as a user action of this form.
    QObject::connect(B_Ampliar, &QPushButton::clicked, this, [this] { runAction(this, [this] { zoomIn(); }); });
    QObject::connect(B_Reduzir, &QPushButton::clicked, this, [this] { runAction(this, [this] { zoomOut(); }); });
    QObject::connect(B_TamanhoReal, &QPushButton::clicked, this, [this] { runAction(this, [this] { setZoom(1.0); }); });
    QObject::connect(B_Ajustar, &QPushButton::clicked, this,
                     [this] { runAction(this, [this] { setZoom(fitWidthZoom()); }); });
    QObject::connect(B_Fechar, &QPushButton::clicked, this, [this] { runAction(this, [this] { Close(); }); });
    QObject::connect(B_AbrirExterno, &QPushButton::clicked, this, [this] {
        runAction(this, [this] {
            if (openExternally_) openExternally_();
        });
    });
}

// Replaces all the pages. Deleting a label also takes it out of the layout. The pages are drawn at
// the current zoom, and the next FormShow chooses a new one because fitted_ is cleared.
void PageViewer::setPages(std::vector<QImage> pages) {
    pages_ = std::move(pages);
    for (QLabel* l : labels_) delete l;
    labels_.clear();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        auto* l = new QLabel(pagesBox_);
        l->setObjectName(QStringLiteral("Pagina%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        pagesLayout_->addWidget(l, 0, Qt::AlignHCenter);
        labels_.push_back(l);
    }
    fitted_ = false;
    redraw();
}

void PageViewer::setText(const std::string& text) {
    Memo_Texto->setPlainText(qstr(text));
    const int at = Tabs->indexOf(textPage_);
    // removeTab does not delete the page, so the same memo can be added again when a text comes
    // back.
    if (text.empty() && at >= 0) Tabs->removeTab(at);
    if (!text.empty() && at < 0) Tabs->addTab(textPage_, QStringLiteral("Texto"));
}

std::string PageViewer::text() const { return Memo_Texto->toPlainText().toStdString(); }

void PageViewer::setFileName(const std::string& path) {
    Label_Arquivo->setText(QStringLiteral("Arquivo: ") + qstr(path));
    Label_Arquivo->setVisible(!path.empty());
}

void PageViewer::setOpenExternally(std::function<void()> open) {
    openExternally_ = std::move(open);
    B_AbrirExterno->setVisible(static_cast<bool>(openExternally_));
}

// Sizes the window for the pages at 100%, taking the largest width and the largest height
// separately, within 85% of the free screen. For one 910 x 1286 page the wish is 974 x 1430; with
// 1920 x 1040 free, the limit of 1632 x 884 makes it 974 x 884.
void PageViewer::sizeToPages() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.85 : QSize(1024, 768);
    QSize page;
    for (const QImage& p : pages_) page = page.expandedTo(p.size());
    // around the pages: their margins, a scroll bar, the tool bar and the file's line
    const QMargins m = pagesLayout_->contentsMargins();
    const QSize wanted(std::max(page.width() + m.left() + m.right() + 40, minimumSizeHint().width()),
                       std::max(page.height() + m.top() + m.bottom() + 120, 220));
    resize(wanted.boundedTo(room));
}

// Tries four places around `w` and takes the first that fits on the screen without covering it. If
// none does, the window is not moved and its position setting stays. Only one companion is watched
// at a time.
void PageViewer::placeBeside(QWidget* w) {
    if (!w) return;
    // a window manager may stack the owner's own owners over the pages when the owner is
    // clicked: they come back up each time it is activated
    if (companion_ != w) {
        if (companion_) companion_->removeEventFilter(this);
        companion_ = w;
        w->installEventFilter(this);
    }
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect owner = w->frameGeometry();
    // the window's frame is not known before it is shown: a title bar's worth is kept free
    const QSize mine = size() + QSize(8, 32);
    const QPoint places[] = {
        {owner.right() + 1, owner.top()},            // to the right
        {owner.left() - mine.width(), owner.top()},  // to the left
        {owner.left(), owner.bottom() + 1},          // below
        {owner.left(), owner.top() - mine.height()}, // above
    };
    // Example: on a free area of 1920 x 1040 at 0,0, a 760 x 620 window counts as 768 x 652.
    // Beside an owner covering x 100 to 899 it goes to x = 900. With an owner covering 600 to
    // 1399, the right place is pulled back from 1400 to 1151, overlaps the owner and is rejected.
    for (QPoint p : places) {
        // slid along its side to stay on the screen
        p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - mine.width())));
        p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - mine.height())));
        const QRect r(p, mine);
        if (area.contains(r) && !r.intersects(owner)) {
            // Replaces the constructor's poScreenCenter, which asks for centring instead of the
            // place found here.
            setPosition(Position::poDesigned);
            move(p);
            return;
        }
    }
}

void PageViewer::setZoom(double z) {
    // A NaN would pass through the clamp unchanged and spoil the size calculations in redraw.
    if (!std::isfinite(z)) return;
    zoom_ = std::clamp(z, kMinZoom, kMaxZoom);
    redraw();
}

void PageViewer::zoomIn() { setZoom(zoom_ * kZoomStep); }
void PageViewer::zoomOut() { setZoom(zoom_ / kZoomStep); }

// The zoom at which the widest page fills the viewport, or 1.0 without pages. Room for a vertical
// scroll bar is set aside even when none is shown. A viewport of 742 less margins of 24 and a bar
// of 16 leaves 702, so a page 910 wide gets about 0.77.
double PageViewer::fitWidthZoom() const {
    int widest = 0;
    for (const QImage& p : pages_) widest = std::max(widest, p.width());
    if (widest <= 0) return 1.0;
    const QMargins m = pagesLayout_->contentsMargins();
    const int room = Area->viewport()->width() - m.left() - m.right() - Area->verticalScrollBar()->sizeHint().width();
    // The floor of 50 pixels keeps a very narrow viewport from giving a zero or negative factor.
    return std::clamp(static_cast<double>(std::max(room, 50)) / widest, kMinZoom, kMaxZoom);
}

void PageViewer::redraw() {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const QImage& img = pages_[i];
        // Neither side may round down to nothing: 3 pixels at zoom 0.1 would give 0 and are drawn
        // as 1.
        const QSize size(std::max(1, static_cast<int>(std::lround(img.width() * zoom_))),
                         std::max(1, static_cast<int>(std::lround(img.height() * zoom_))));
        // Scaling starts from the stored image each time, so repeated zooming does not add up
        // losses.
        labels_[i]->setPixmap(QPixmap::fromImage(img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        labels_[i]->setFixedSize(size);
    }
    // The scroll area does not resize the box, so the box must take its new size here for the
    // scroll range to follow.
    pagesBox_->adjustSize();
    // The clamp in setZoom returns the limits themselves, so these comparisons are exact at both
    // ends.
    B_Reduzir->setEnabled(zoom_ > kMinZoom);
    B_Ampliar->setEnabled(zoom_ < kMaxZoom);
}

// The fit waits until the window is visible because it needs the viewport's real width. It only
// shrinks, never enlarges, and runs once per setPages, so showing the form again keeps the zoom
// the user chose.
void PageViewer::FormShow() {
    Form::FormShow();
    // a page wider than the window is first shown whole across
    if (!fitted_) {
        fitted_ = true;
        const double fit = fitWidthZoom();
        setZoom(fit < 1.0 ? fit : 1.0);
    }
}

void PageViewer::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    // Ctrl and Alt combinations are left to others. Shift is let through because many keyboards
    // need it to type + or *.
    if (shift & (Qt::ControlModifier | Qt::AltModifier)) return;
    switch (key) {
    case Qt::Key_Plus:
    // Where + is Shift and =, the bare key zooms in as well.
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_0: setZoom(1.0); break;
    case Qt::Key_Asterisk: setZoom(fitWidthZoom()); break;
    case Qt::Key_Escape: Close(); break;
    default: return;
    }
    // Only a key used above gets here; the others return with their value kept.
    key = 0;
}

bool PageViewer::eventFilter(QObject* watched, QEvent* event) {
    // The window is raised without being activated, so the keyboard stays with the companion, and
    // the event still reaches it.
    if (watched == companion_ && event->type() == QEvent::WindowActivate && isVisible()) raise();
    if (watched == Area->viewport() && event->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(event);
        // With Ctrl held the event is used up, even without vertical movement, so the area does
        // not scroll as well. Each event is one zoom step, however far the wheel turned; without
        // Ctrl it scrolls as usual.
        if (w->modifiers() & Qt::ControlModifier) {
            const int dy = w->angleDelta().y();
            if (dy > 0) zoomIn();
            if (dy < 0) zoomOut();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

} // namespace ui
