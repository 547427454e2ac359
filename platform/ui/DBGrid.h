#pragma once
// A grid over a query: one row per record, one column per configured field.
//
// The grid's current row is the query's current record both ways: moving in the grid moves
// the query (posting or cancelling an edit, as any move does), and a move of the query
// selects its row. Columns carry title, width, alignment, colours, read-only and visibility;
// check-box columns store a checked and an unchecked value; pick-list columns offer a list.
// A title click and a cell-drawing hook let the screen order and colour the rows, and a
// footer shows per-column sums or counts formatted with a number pattern ("Total:,0").
//
// Two kinds: Plain (the classic data grid: the forms move its selected column with Enter)
// and Suite (the grid of the grid component suite: Enter is left to the grid).
#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

class QLabel;

namespace ui {

class DBGrid;
class GridModel;

enum class FooterKind { None, Sum, Count, Average, Min, Max };

struct GridColumn {
    std::string fieldName;
    std::string title;
    int width = 64;
    std::optional<Qt::Alignment> alignment; // default: right for numbers, left otherwise
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    TColor color = clDefault;
    TColor fontColor = clDefault;
    bool readOnly = false;
    bool visible = true;
    // Check-box column: the values written for checked and unchecked (a null reads unchecked).
    bool checkBox = false;
    std::string valueChecked = "1";
    std::string valueUnchecked = "0";
    // Choices offered while editing the cell.
    std::vector<std::string> pickList;
    FooterKind footerKind = FooterKind::None;
    std::string footerFormat; // FormatFloat pattern; empty: plain number
};

// What the drawing hook may change for one cell.
struct DrawCellArgs {
    DBGrid& grid;
    int row;    // 0-based among the records shown
    int column; // index into the grid's columns
    const GridColumn& col;
    bool selected;    // the cell is on the current row
    bool gridFocused; // the grid has the focus
    std::string text; // what will be drawn
    TColor fontColor; // clDefault: the grid's
    TColor color;     // clDefault: the grid's
    bool bold = false;
    // A field of the row being drawn (not necessarily the current record).
    rtl::Variant value(std::string_view fieldName) const;
};

class DBGrid : public Control<QTableView> {
public:
    enum class Kind { Plain, Suite };
    explicit DBGrid(QWidget* parent, Kind kind = Kind::Plain);
    ~DBGrid() override;

    Kind kind() const { return kind_; }
    void setDataSource(db::DataSource* ds);
    db::DataSource* dataSource() const;
    db::Query* dataSet() const;

    GridColumn& addColumn(const std::string& fieldName, const std::string& title = {}, int width = 64);
    // The columns shown: those added, or one per visible field when none was added.
    int columnCount() const { return static_cast<int>(cols().size()); }
    GridColumn& column(int i) { return cols().at(static_cast<size_t>(i)); }
    const GridColumn& column(int i) const { return cols().at(static_cast<size_t>(i)); }
    // Index of the column of that field (any case), -1 when none.
    int columnOf(std::string_view fieldName) const;
    // Applies changes made to columns (titles, widths, visibility...).
    void columnsChanged();
    // With no column added, the grid shows every visible field of the query.
    bool autoColumns() const { return columns_.empty(); }

    // The selected column (index into the columns), as the forms move it with Enter; the
    // selected row is the query's current record.
    int selectedIndex() const;
    void setSelectedIndex(int i);
    // Visible columns in display order.
    std::vector<int> visibleColumns() const;

    // Making the grid read-only first writes what was being typed in a cell.
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    // Each cell left after an edit posts the record (otherwise leaving the row does).
    bool postOnCellExit = false;

    std::function<void(QObject* sender, GridColumn& column, int index)> onTitleClick;
    std::function<void(DrawCellArgs& args)> onDrawColumnCell;

    void setFooterVisible(bool on);
    bool footerVisible() const { return footerVisible_; }
    // The footer text of a column ("" without a footer).
    std::string footerText(int column) const;
    // The footer value of a column.
    double footerValue(int column) const;

    // Re-reads the rows (after the query changed without telling).
    void refresh();
    // Text shown in a cell.
    std::string cellText(int row, int column) const;
    // Runs the drawing hook for a cell as painting would, and returns what it decided.
    DrawCellArgs drawArgs(int row, int column);
    // Moves to a cell as a click would (the query follows).
    void selectCell(int row, int column);

    bool controlKeyDown(int& key, Qt::KeyboardModifiers shift) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class GridModel;
    friend class GridDelegate;
    class Link;
    void rebuild();
    void syncRow();
    // Puts the record of a cell about to be typed into edit state; false when it cannot be edited.
    bool beginCellEdit(int row);
    // Writes the text of the cell being typed into its field (what a save needs first).
    void commitCellEditor();
    void applyWidths();
    void updateFooter();
    void layoutFooter();
    db::Field* fieldOf(int column) const;
    std::vector<GridColumn>& cols() { return columns_.empty() ? autoCols_ : columns_; }
    const std::vector<GridColumn>& cols() const { return columns_.empty() ? autoCols_ : columns_; }
    Qt::Alignment alignmentOf(int column) const;

    Kind kind_;
    std::vector<GridColumn> columns_;
    std::vector<GridColumn> autoCols_;
    std::unique_ptr<Link> link_;
    GridModel* model_;
    bool readOnly_ = false;
    bool syncing_ = false;
    bool footerVisible_ = false;
    bool drawFailed_ = false;
    QPointer<QWidget> cellEditor_; // the editor of the cell being typed, while open
    QPersistentModelIndex cellEditorIndex_;
    QWidget* footer_ = nullptr;
    std::vector<QLabel*> footerLabels_;
};

} // namespace ui
