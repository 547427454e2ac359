#pragma once
// Banded report pages: a page header, an optional title, a column header, one detail band per
// record, an optional summary and a page footer, laid out on paper and drawn with QPainter on
// any paged device (a PDF file, a printer, the print preview) or on images.
//
// Positions and sizes are in report units: 1/96 inch, the screen pixel a report is designed
// in (a grid column 120 pixels wide prints 120 units wide). A band spans the area between the
// page margins; an element is placed inside its band by left, top, width and height.
//
// Building a page happens in two steps: paginate() decides which band goes where on which
// page and returns the pages as plain primitives (texts, images, lines), which tests can read;
// paint() draws one such page. print(), exportPdf() and renderImages() do both.
//
// Records are read by index from a RecordSource (count and the value getters of the data
// texts), so printing a list never moves the cursor of the dataset behind it.
#include <QtCore/QDateTime>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace print {

constexpr double kUnitsPerInch = 96.0;
constexpr double kMmPerInch = 25.4;
inline double mmToUnits(double mm) { return mm * kUnitsPerInch / kMmPerInch; }
inline double unitsToMm(double units) { return units * kMmPerInch / kUnitsPerInch; }

enum class Orientation { Portrait, Landscape };
enum class HAlign { Left, Center, Right };

struct PageSetup {
    // Paper as held upright (A4 unless changed).
    double paperWidthMm = 210.0;
    double paperHeightMm = 297.0;
    Orientation orientation = Orientation::Portrait;
    double leftMarginMm = 10.0, rightMarginMm = 10.0, topMarginMm = 10.0, bottomMarginMm = 10.0;

    // The paper as it lies for the orientation.
    double pageWidthMm() const;
    double pageHeightMm() const;
    // The area between the margins, in units.
    double usableWidth() const;
    double usableHeight() const;
};

struct Font {
    std::string family = "Arial";
    double pointSize = 8.0;
    bool bold = false;
    bool italic = false;
};

// One drawn thing on a page, in units from the paper's top-left corner.
struct Primitive {
    enum class Kind { Text, Image, Line, Rect };
    Kind kind = Kind::Text;
    std::string element; // name of the element that made it
    QRectF rect;
    std::string text; // Kind::Text
    Font font;        // Kind::Text
    HAlign align = HAlign::Left;
    bool clip = true;      // Kind::Text: cut at the rectangle (auto-sized texts are not)
    QImage image;          // Kind::Image
    bool stretch = false;  // Kind::Image: fill the rectangle; otherwise keep the proportions
    bool center = false;   // Kind::Image: centred in the rectangle
    double penWidth = 1.0; // Kind::Line, Kind::Rect (units)
};

struct Page {
    int number = 0; // 1-based
    std::vector<Primitive> items;
    // Texts of the page in drawing order (for tests and logs).
    std::vector<std::string> texts() const;
    const Primitive* find(const std::string& element) const;
    std::vector<const Primitive*> findAll(const std::string& element) const;
};

// What a band knows while it is being placed.
struct RenderContext {
    int page = 0;        // 1-based
    int record = -1;     // detail bands: 0-based record index
    QDateTime printTime; // one moment for the whole report
};

class Element {
public:
    explicit Element(std::string name);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& name() const { return name_; }
    double left = 0, top = 0, width = 0, height = 0;
    bool enabled = true;
    // Spans the band's whole width whatever left and width say (a right-aligned title stays
    // at the right edge, a line runs from margin to margin, also after the page is turned).
    bool alignToBand = false;
    double right() const { return left + width; }
    void setBounds(double l, double t, double w, double h) {
        left = l;
        top = t;
        width = w;
        height = h;
    }

    // Adds what this element draws for the band placed at `band` (page coordinates).
    virtual void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const = 0;

protected:
    QRectF placed(const QRectF& band) const;

private:
    std::string name_;
};

// Fixed text.
class Label : public Element {
public:
    using Element::Element;
    std::string caption;
    Font font;
    HAlign align = HAlign::Left;
    // An auto-sized label is as wide as its text (it grows to the left when right-aligned).
    bool autoSize = false;
    void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const override;
};

// The text of a record's value, read through `value` with the record's index.
class DataText : public Element {
public:
    using Element::Element;
    std::function<std::string(int record)> value;
    Font font;
    HAlign align = HAlign::Left;
    void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const override;
};

// Date, time or page number of the printing, with an optional text before it.
class SysData : public Element {
public:
    enum class Data { DateTime, Date, Time, PageNumber };
    SysData(std::string name, Data data);
    Data data;
    std::string prefix;
    std::string dateFormat = "dd/MM/yyyy";
    std::string timeFormat = "HH:mm:ss";
    Font font;
    HAlign align = HAlign::Left;
    bool autoSize = true;
    std::string textFor(const RenderContext& ctx) const;
    void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const override;
};

class Image : public Element {
public:
    using Element::Element;
    QImage picture;
    bool stretch = false;
    bool center = false;
    void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const override;
};

class Shape : public Element {
public:
    enum class Kind { HorizontalLine, VerticalLine, Rectangle };
    Shape(std::string name, Kind kind);
    Kind kind;
    double penWidth = 1.0;
    void layOut(const RenderContext& ctx, const QRectF& band, std::vector<Primitive>& out) const override;
};

enum class BandType { PageHeader, Title, ColumnHeader, Detail, Summary, PageFooter };

class Band {
public:
    Band(std::string name, BandType type, double height);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const std::string& name() const { return name_; }
    BandType type() const { return type_; }
    double height = 0;
    bool enabled = true;

    // Runs before the band is placed; setting `print` to false leaves it out this time.
    std::function<void(Band&, bool& print)> beforePrint;

    template <class T, class... A>
    T* add(A&&... args) {
        auto e = std::make_unique<T>(std::forward<A>(args)...);
        T* p = e.get();
        elements_.push_back(std::move(e));
        return p;
    }
    // Removes (and destroys) an element of this band; false when it is not here.
    bool remove(const Element* e);
    Element* find(const std::string& name) const;
    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    // The right edge of the rightmost element, 0 when the band is empty.
    double rightmost() const;

    void layOut(const RenderContext& ctx, const QRectF& rect, std::vector<Primitive>& out) const;

private:
    std::string name_;
    BandType type_;
    std::vector<std::unique_ptr<Element>> elements_;
};

struct RecordSource {
    // Number of records; none set: the report has no records (no detail bands).
    std::function<int()> count;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup page;
    // Title of the preview window.
    std::string title;
    RecordSource records;
    // Runs once before the pages are built; setting `print` to false cancels the report.
    std::function<void(Report&, bool& print)> beforePrint;
    // The moment printed by SysData elements; invalid: the clock at pagination.
    QDateTime printTime;

    Band* addBand(const std::string& name, BandType type, double height);
    Band* band(BandType type) const;
    Band* findBand(const std::string& name) const;
    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }
    // Width of every band: the usable width of the page.
    double bandWidth() const { return page.usableWidth(); }

    // Lays the report out on pages. Empty when beforePrint cancelled it.
    std::vector<Page> paginate();
    // Draws one page on a painter (its device's resolution sets the scale).
    static void paint(QPainter& painter, const Page& p);
    // Builds and draws every page on a paged device (PDF writer, printer); returns the page
    // count. The device is given the paper size and orientation of `page`.
    int print(QPagedPaintDevice& device);
    // Writes the report to a PDF file; false (with a reason) when the file cannot be written.
    bool exportPdf(const std::string& path, std::string* error = nullptr);
    // The pages as images at `dpi` (white background).
    std::vector<QImage> renderImages(double dpi = 96.0);
    // Pages built by the last paginate().
    int pageCount() const { return lastPageCount_; }

private:
    std::vector<std::unique_ptr<Band>> bands_;
    int lastPageCount_ = 0;
};

} // namespace print
