/*
 * Lays out banded reports and draws them. paginate runs the bands over the records and has their
 * elements append primitives, in report units, to a list of pages; paint then draws one such page
 * on any painter, scaled to its device. print, exportPdf and renderImages are ways into that same
 * two-step path, so a layout change shows up in all of them. Bands own their elements and the
 * report owns its bands; pages are independent results that hold no pointers back to them.
 */
#include "platform/print/Report.h"

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>

namespace print {

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

Qt::Alignment qtAlign(HAlign a) {
    switch (a) {
    case HAlign::Center: return Qt::AlignHCenter;
    case HAlign::Right: return Qt::AlignRight;
    case HAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// Gathers the fields shared by the text elements. With `clip` set, paint cuts the text at the
// rectangle; without it the text may run past the edges.
void addText(std::vector<Primitive>& out, const std::string& element, const QRectF& r, std::string text,
             const Font& font, HAlign align, bool clip) {
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.element = element;
    p.rect = r;
    p.text = std::move(text);
    p.font = font;
    p.align = align;
    p.clip = clip;
    out.push_back(std::move(p));
}

} // namespace

// ---- page ------------------------------------------------------------------------------------

double PageSetup::pageWidthMm() const { return orientation == Orientation::Portrait ? paperWidthMm : paperHeightMm; }
double PageSetup::pageHeightMm() const { return orientation == Orientation::Portrait ? paperHeightMm : paperWidthMm; }
double PageSetup::usableWidth() const { return mmToUnits(pageWidthMm() - leftMarginMm - rightMarginMm); }
double PageSetup::usableHeight() const { return mmToUnits(pageHeightMm() - topMarginMm - bottomMarginMm); }

std::vector<std::string> Page::texts() const {
    std::vector<std::string> t;
    for (const auto& p : items)
        if (p.kind == Primitive::Kind::Text) t.push_back(p.text);
    return t;
}

// Gives the first match, or null. The pointer leads into `items` and goes stale once that vector
// is changed.
const Primitive* Page::find(const std::string& element) const {
    for (const auto& p : items)
        if (p.element == element) return &p;
    return nullptr;
}

std::vector<const Primitive*> Page::findAll(const std::string& element) const {
    std::vector<const Primitive*> r;
    for (const auto& p : items)
        if (p.element == element) r.push_back(&p);
    return r;
}

// ---- elements ----------------------------------------------------------------------------------

Element::Element(std::string name) : name_(std::move(name)) {}
Element::~Element() = default;

QRectF Element::placed(const QRectF& band) const {
    // An element aligned to the band takes the band's full width; its own `left` and `width` are
    // ignored.
    if (alignToBand) return QRectF(band.left(), band.top() + top, band.width(), height);
    return QRectF(band.left() + left, band.top() + top, width, height);
}

void Label::layOut(const RenderContext&, const QRectF& band, std::vector<Primitive>& out) const {
    addText(out, name(), placed(band), caption, font, align, !autoSize);
}

void DataText::layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const {
    // Outside the detail band ctx.record is -1, so the value callback is not asked and an empty
    // text is placed. The element still yields a primitive and can be found on the page.
    std::string text = value && ctx.record >= 0 ? value(ctx.record) : std::string();
    addText(out, name(), placed(band), std::move(text), font, align, true);
}

SysData::SysData(std::string name, Data d) : Element(std::move(name)), data(d) {}

// Depends only on the context, so the same element gives a new page number on each page but the
// one print time throughout the run.
std::string SysData::textFor(const RenderContext& ctx) const {
    std::string v;
    switch (data) {
    case Data::DateTime: v = ctx.printTime.toString(qs(dateFormat + " " + timeFormat)).toStdString(); break;
    case Data::Date: v = ctx.printTime.toString(qs(dateFormat)).toStdString(); break;
    case Data::Time: v = ctx.printTime.toString(qs(timeFormat)).toStdString(); break;
    case Data::PageNumber: v = std::to_string(ctx.page); break;
    }
    return prefix + v;
}

void SysData::layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const {
    addText(out, name(), placed(band), textFor(ctx), font, align, !autoSize);
}

void Image::layOut(const RenderContext&, const QRectF& band, std::vector<Primitive>& out) const {
    // Without a picture no primitive is made, so Page::find returns null for this element.
    if (picture.isNull()) return;
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.element = name();
    p.rect = placed(band);
    p.image = picture;
    p.stretch = stretch;
    p.center = center;
    out.push_back(std::move(p));
}

Shape::Shape(std::string name, Kind k) : Element(std::move(name)), kind(k) {}

void Shape::layOut(const RenderContext&, const QRectF& band, std::vector<Primitive>& out) const {
    Primitive p;
    p.element = name();
    p.penWidth = penWidth;
    QRectF r = placed(band);
    switch (kind) {
    case Kind::HorizontalLine:
        p.kind = Primitive::Kind::Line;
        // A line runs through the middle of the element's box: a box with top 10 and height 4
        // gives a horizontal line at y = 12.
        p.rect = QRectF(r.left(), r.center().y(), r.width(), 0);
        break;
    case Kind::VerticalLine:
        p.kind = Primitive::Kind::Line;
        p.rect = QRectF(r.center().x(), r.top(), 0, r.height());
        break;
    case Kind::Rectangle:
        p.kind = Primitive::Kind::Rect;
        p.rect = r;
        break;
    }
    out.push_back(std::move(p));
}

// ---- bands -------------------------------------------------------------------------------------

Band::Band(std::string name, BandType type, double h) : height(h), name_(std::move(name)), type_(type) {}

// Compares addresses, not names. Erasing destroys the element, so `e` must not be used after a
// true result.
bool Band::remove(const Element* e) {
    auto it = std::find_if(elements_.begin(), elements_.end(),
                           [e](const std::unique_ptr<Element>& p) { return p.get() == e; });
    if (it == elements_.end()) return false;
    elements_.erase(it);
    return true;
}

Element* Band::find(const std::string& name) const {
    for (const auto& e : elements_)
        if (e->name() == name) return e.get();
    return nullptr;
}

// Starts at 0, so an empty band gives 0, as does one whose elements all end left of the band's
// edge.
double Band::rightmost() const {
    double r = 0;
    for (const auto& e : elements_) r = std::max(r, e->right());
    return r;
}

void Band::layOut(const RenderContext& ctx, const QRectF& rect, std::vector<Primitive>& out) const {
    // Order in the list is drawing order: later elements paint over earlier ones.
    for (const auto& e : elements_)
        if (e->enabled) e->layOut(ctx, rect, out);
}

// ---- report ------------------------------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

Band* Report::addBand(const std::string& name, BandType type, double height) {
    // Each band lives in its own allocation, so the returned pointer stays valid while more bands
    // are added.
    bands_.push_back(std::make_unique<Band>(name, type, height));
    return bands_.back().get();
}

// The first band of a type wins. paginate finds its bands this way, so it lays out at most one of
// each type.
Band* Report::band(BandType type) const {
    for (const auto& b : bands_)
        if (b->type() == type) return b.get();
    return nullptr;
}

Band* Report::findBand(const std::string& name) const {
    for (const auto& b : bands_)
        if (b->name() == name) return b.get();
    return nullptr;
}

std::vector<Page> Report::paginate() {
    std::vector<Page> pages;
    // Cleared before the callback so that a cancelled run reports 0 pages rather than the count of
    // the run before.
    lastPageCount_ = 0;
    bool go = true;
    if (beforePrint) beforePrint(*this, go);
    if (!go) return pages;

    RenderContext ctx;
    // The time is fixed once here, so it cannot differ between the first and the last page.
    ctx.printTime = printTime.isValid() ? printTime : QDateTime::currentDateTime();

    // The bands are looked up after the report's beforePrint, which may therefore still add,
    // enable or disable them.
    auto active = [this](BandType t) -> Band* {
        Band* b = band(t);
        return b && b->enabled ? b : nullptr;
    };
    Band* header = active(BandType::PageHeader);
    Band* titleBand = active(BandType::Title);
    Band* columns = active(BandType::ColumnHeader);
    Band* detail = active(BandType::Detail);
    Band* summary = active(BandType::Summary);
    Band* footer = active(BandType::PageFooter);

    const double left = mmToUnits(page.leftMarginMm);
    const double top = mmToUnits(page.topMarginMm);
    const double width = bandWidth();
    const double bottom = top + page.usableHeight();
    // The footer's height is held back on each page before any detail is placed; without a footer
    // the content may go down to the bottom margin.
    const double footerTop = bottom - (footer ? footer->height : 0.0);
    double y = top;
    double contentTop = top; // below the headers of the current page

    // Puts a band at y on the newest page and moves y down by its height. A band whose hook clears
    // `go` takes no room at all. The hook runs before the layout, so changes it makes to the
    // band's elements show in this very placement.
    auto place = [&](Band* b) {
        bool go = true;
        if (b->beforePrint) b->beforePrint(*b, go);
        if (!go) return;
        b->layOut(ctx, QRectF(left, y, width, b->height), pages.back().items);
        y += b->height;
    };
    // Leaves ctx.record at -1, so headers print without record data and the caller must set the
    // record afterwards. The title goes on page 1 only, and contentTop marks where the content
    // begins.
    auto startPage = [&] {
        Page p;
        p.number = static_cast<int>(pages.size()) + 1;
        pages.push_back(std::move(p));
        ctx.page = pages.back().number;
        ctx.record = -1;
        y = top;
        if (header) place(header);
        if (titleBand && ctx.page == 1) place(titleBand);
        if (columns) place(columns);
        contentTop = y;
    };
    // Jumps y to the footer's fixed place, whatever room is left above it. Nothing but startPage
    // may place bands after this, since y no longer follows the content.
    auto endPage = [&] {
        if (!footer) return;
        const int keep = ctx.record;
        ctx.record = -1;
        y = footerTop;
        place(footer);
        ctx.record = keep;
    };
    // A band that does not fit below what is already on the page goes to a new page; the
    // first band under the headers is placed even when it is taller than the room left.
    auto fits = [&](const Band* b) { return y + b->height <= footerTop + 1e-6 || y <= contentTop; };

    startPage();
    // With no detail band, no count callback or a negative count, the loop is skipped, but the
    // page already started still gets its headers, summary and footer.
    const int n = (detail && records.count) ? std::max(0, records.count()) : 0;
    for (int i = 0; i < n; ++i) {
        if (!fits(detail)) {
            endPage();
            startPage();
        }
        // Set only after a possible page change, because startPage resets it.
        ctx.record = i;
        place(detail);
    }
    ctx.record = -1;
    if (summary) {
        if (!fits(summary)) {
            endPage();
            startPage();
        }
        place(summary);
    }
    endPage();
    lastPageCount_ = static_cast<int>(pages.size());
    return pages;
}

void Report::paint(QPainter& painter, const Page& p) {
    QPaintDevice* dev = painter.device();
    // Page coordinates are in kUnitsPerInch, so a device with twice that resolution doubles them.
    // The horizontal resolution serves for both axes.
    const double scale = (dev ? dev->logicalDpiX() : kUnitsPerInch) / kUnitsPerInch;
    auto toDev = [scale](const QRectF& r) {
        return QRectF(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
    };
    painter.save();
    for (const auto& it : p.items) {
        switch (it.kind) {
        case Primitive::Kind::Text: {
            QFont f(qs(it.font.family));
            // The point size is not multiplied by `scale`: Qt already converts points using the
            // device's resolution, and scaling here would enlarge the text twice.
            f.setPointSizeF(it.font.pointSize);
            f.setBold(it.font.bold);
            f.setItalic(it.font.italic);
            painter.setFont(f);
            painter.setPen(Qt::black);
            int flags = static_cast<int>(qtAlign(it.align)) | Qt::AlignTop | Qt::TextSingleLine;
            if (!it.clip) flags |= Qt::TextDontClip;
            QRectF r = toDev(it.rect);
            if (it.clip) {
                // The inner save and restore confine the clip to this one text; otherwise it would
                // cut off the primitives that follow.
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
                painter.drawText(r, flags, qs(it.text));
                painter.restore();
            } else {
                painter.drawText(r, flags, qs(it.text));
            }
            break;
        }
        case Primitive::Kind::Image: {
            QRectF box = toDev(it.rect);
            QSizeF size;
            if (it.stretch) {
                size = box.size();
            } else {
                // The picture's pixels are units; a picture larger than its box is shrunk to fit.
                size = QSizeF(it.image.width() * scale, it.image.height() * scale);
                // A picture is only ever shrunk, never enlarged, unless it is stretched. At scale
                // 1, a 400 x 200 picture in a 100 x 100 box becomes 100 x 50, and centring moves
                // it down by 25.
                if (size.width() > box.width() || size.height() > box.height())
                    size.scale(box.size(), Qt::KeepAspectRatio);
            }
            QPointF at = box.topLeft();
            if (it.center && !it.stretch)
                at += QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2);
            painter.drawImage(QRectF(at, size), it.image);
            break;
        }
        case Primitive::Kind::Line: {
            QPen pen(Qt::black);
            // The minimum keeps the width above 0, which Qt would draw as a one-pixel hairline
            // whatever the resolution.
            pen.setWidthF(std::max(0.1, it.penWidth) * scale);
            painter.setPen(pen);
            QRectF r = toDev(it.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case Primitive::Kind::Rect: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(0.1, it.penWidth) * scale);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toDev(it.rect));
            break;
        }
        }
    }
    painter.restore();
}

// Returns the number of pages, 0 when there was nothing to print because beforePrint cancelled, or
// -1 when the painter could not start on the device.
int Report::print(QPagedPaintDevice& device) {
    const bool a4 = std::abs(page.paperWidthMm - 210.0) < 0.01 && std::abs(page.paperHeightMm - 297.0) < 0.01;
    // A size within 0.01 mm of A4 is passed as the named format, so the device sees standard paper
    // instead of a custom size.
    QPageSize size =
        a4 ? QPageSize(QPageSize::A4) : QPageSize(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter);
    // The layout has zero margins because paginate already offsets the bands by the report's
    // margins; margins here would add to them.
    QPageLayout layout(size, page.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        // Full page puts the origin at the paper's corner rather than at the printable area, which
        // the page coordinates rely on.
        printer->setFullPage(true);
        printer->setDocName(qs(title));
    }
    device.setPageLayout(layout);
    // Paginating before the painter starts means a cancelled report never begins a job on the
    // device.
    std::vector<Page> pages = paginate();
    if (pages.empty()) return 0;
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The painter starts on the first page by itself, so a new page is asked for only between
        // pages.
        if (i > 0) device.newPage();
        paint(painter, pages[i]);
    }
    painter.end();
    return static_cast<int>(pages.size());
}

bool Report::exportPdf(const std::string& path, std::string* error) {
    {
        // Opening the file for writing gives a readable reason if that fails. It also creates or
        // empties the file, and the block closes it again before the writer opens it.
        QFile probe(qs(path));
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error) *error = "cannot write " + path + ": " + probe.errorString().toStdString();
            return false;
        }
    }
    QPdfWriter writer(qs(path));
    // Must be set before print, since paint derives its scale from the device's resolution.
    writer.setResolution(600);
    writer.setTitle(qs(title));
    writer.setCreator(QStringLiteral("Talvo"));
    const int n = print(writer);
    if (n < 0) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Makes one image per page, and none if beforePrint cancelled the run.
std::vector<QImage> Report::renderImages(double dpi) {
    std::vector<QImage> images;
    std::vector<Page> pages = paginate();
    const double w = page.pageWidthMm() / kMmPerInch * dpi;
    const double h = page.pageHeightMm() / kMmPerInch * dpi;
    for (const Page& p : pages) {
        // At 96 dpi an A4 portrait page of 210 x 297 mm becomes 794 x 1123 pixels after rounding.
        QImage img(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), QImage::Format_RGB32);
        // Qt derives the image's logical resolution from its dots per metre, 3780 for 96 dpi. It
        // has to be set before the painter starts, or paint would scale the page for the default
        // resolution.
        const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        // A new QImage holds uninitialised pixels, and paint draws only the primitives, not the
        // paper.
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter, p);
        painter.end();
        images.push_back(std::move(img));
    }
    return images;
}

} // namespace print
