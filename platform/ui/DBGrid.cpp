/*
 * Shows the rows of a query as a table and writes cells back into its records. The model keeps no
 * copy: GridModel reads cells by row position from the query, and Link answers query notifications
 * with a full rebuild(), a syncRow() or the redraw of one row. The current row runs both ways,
 * currentChanged() moving the query and syncRow() moving the view, with syncing_ keeping one from
 * setting off the other. GridDelegate puts the record into edit state before it opens a cell; the
 * text returns through GridModel::setData(), or through commitCellEditor() when the query is about
 * to post. The footer is a separate widget in the bottom margin, with totals over the displayed
 * rows.
 */
#include "platform/ui/DBGrid.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <limits>

#include "platform/db/SqlParams.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/InputError.h"

namespace ui {

// ---- data link -----------------------------------------------------------------------------

class DBGrid::Link : public db::DataLink {
public:
    explicit Link(DBGrid* g) : grid(g) {}
    DBGrid* grid;

protected:
    void activeChanged() override { grid->rebuild(); }
    void dataSetChanged() override { grid->rebuild(); }
    void layoutChanged() override { grid->rebuild(); }
    // A move changes no cell, so the model is not reset. The redraw is needed because cells are
    // drawn with knowledge of which row is the current one.
    void dataSetScrolled() override {
        grid->syncRow();
        grid->viewport()->update();
    }
    void recordChanged(db::Field*) override;
    void editingChanged() override;
    // The query is about to post: a cell still being typed goes into the record first.
    void updateData() override { grid->commitCellEditor(); }
};

// ---- model ---------------------------------------------------------------------------------

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(DBGrid* g) : QAbstractTableModel(g), grid(g) {}
    DBGrid* grid;

    // There is no data to drop here. The pair of calls makes the view forget its indexes and ask
    // for the row and column counts again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        // A table has no rows below a cell, so a valid parent gets none.
        if (parent.isValid()) return 0;
        db::Query* q = grid->dataSet();
        return q && q->active() ? q->displayCount() : 0;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid->columnCount(); }

    // Grid, column, query and field must all allow the edit; one refusal is enough to keep the
    // cell closed.
    bool editable(int column) const {
        if (grid->readOnly_) return false;
        const GridColumn& c = grid->column(column);
        db::Field* f = grid->fieldOf(column);
        db::Query* q = grid->dataSet();
        return !c.readOnly && f && q && q->canModify() && !f->readOnly() && !f->calculated();
    }

    bool checked(int row, int column) const {
        const GridColumn& c = grid->column(column);
        db::Field* f = grid->fieldOf(column);
        db::Query* q = grid->dataSet();
        if (!f || !q) return false;
        // Reads the row being drawn and not the query's current record.
        rtl::Variant v = q->valueAt(row, *f);
        if (v.isNull()) return false;
        // Compared as text without regard to case, so "y" ticks a column whose valueChecked is
        // "Y". A null value was already answered as unchecked.
        return QString::fromStdString(v.toString()).compare(qstr(c.valueChecked), Qt::CaseInsensitive) == 0;
    }

    QVariant data(const QModelIndex& ix, int role) const override {
        if (!ix.isValid()) return {};
        const GridColumn& c = grid->column(ix.column());
        switch (role) {
        case Qt::DisplayRole:
            if (c.checkBox) return {};
            return qstr(grid->cellText(ix.row(), ix.column()));
        case Qt::EditRole: {
            db::Field* f = grid->fieldOf(ix.column());
            db::Query* q = grid->dataSet();
            if (!f || !q) return {};
            // editText() belongs to the current record, so it serves that row alone; other rows
            // give their stored value as text.
            if (ix.row() == q->displayIndex()) return qstr(f->editText());
            return qstr(q->valueAt(ix.row(), *f).toString());
        }
        case Qt::CheckStateRole:
            // An invalid answer means that no box is drawn in this column.
            if (!c.checkBox) return {};
            return checked(ix.row(), ix.column()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: return QVariant::fromValue(grid->alignmentOf(ix.column()));
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= grid->columnCount()) return {};
        const GridColumn& c = grid->column(section);
        if (role == Qt::DisplayRole) return qstr(c.title);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.titleAlignment);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& ix) const override {
        if (!ix.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const GridColumn& c = grid->column(ix.column());
        // A check column is made checkable and not editable: a click then reaches setData() with
        // CheckStateRole, and no text editor opens.
        if (editable(ix.column())) f |= c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return f;
    }

    // Writes a cell's text (or check) into its record; throws what the field refuses. A cell of
    // another row moves the query there first; `mayPost` lets postOnCellExit post the record.
    bool write(const QModelIndex& ix, const QVariant& value, int role, bool mayPost) {
        if (!ix.isValid() || !editable(ix.column())) return false;
        const GridColumn& c = grid->column(ix.column());
        db::Field* f = grid->fieldOf(ix.column());
        db::Query* q = grid->dataSet();
        if (!f || !q) return false;
        // Moving or posting can run handlers that destroy the grid, so it is tested again before
        // its setting is read.
        QPointer<DBGrid> g(grid);
        // Record numbers count from 1 and rows from 0: row 4 is record 5. If leaving the old
        // record fails with an exception, nothing is written to the new one.
        if (q->displayIndex() != ix.row()) q->setRecNo(ix.row() + 1);
        if (role == Qt::CheckStateRole) {
            if (!c.checkBox) return false;
            bool on = value.toInt() == Qt::Checked;
            q->edit();
            f->setAsString(on ? c.valueChecked : c.valueUnchecked);
        } else if (role == Qt::EditRole) {
            std::string text = value.toString().toStdString();
            // Must follow the move, as editText() is that of the current record. An unchanged text
            // counts as success without edit() or post(), so opening and leaving a cell does not
            // change the record.
            if (text == f->editText()) return true;
            q->edit();
            try {
                f->setText(text);
            } catch (const InputError&) {
                // Already in the form the caller expects, so it is not wrapped again with the
                // column title.
                throw;
            } catch (const rtl::ConvertError& e) {
                throw InputError(e, c.title, text, inputKindOf(f->dataType()));
            }
        } else {
            return false;
        }
        // Reached after a real change: an unchanged text, another role and a refused value have
        // left the method before.
        if (mayPost && g && g->postOnCellExit) q->post();
        return true;
    }

    bool setData(const QModelIndex& ix, const QVariant& value, int role) override {
        bool ok = false;
        QPointer<DBGrid> g(grid);
        // `ok` stays false if the write throws, so the view is told that the cell was not taken.
        runAction(grid, [&] { ok = write(ix, value, role, true); });
        // The whole row is reported, because one field's change can alter others that depend on
        // it, such as calculated ones. The model is a child of the grid, so it must not be used
        // once the guarded pointer is null.
        if (g && ok) Q_EMIT dataChanged(index(ix.row(), 0), index(ix.row(), columnCount({}) - 1));
        return ok;
    }
};

void DBGrid::Link::recordChanged(db::Field*) {
    db::Query* q = grid->dataSet();
    if (!q) return;
    // The index is checked against the model's rows, since the query may have no current row to
    // redraw.
    int r = q->displayIndex();
    if (r >= 0 && r < grid->model_->rowCount({}))
        Q_EMIT grid->model_->dataChanged(grid->model_->index(r, 0),
                                         grid->model_->index(r, std::max(0, grid->columnCount() - 1)));
    // The changed value may be part of a column total.
    grid->updateFooter();
}

// A record inserted or dropped changes the row count; otherwise only its row is redrawn.
void DBGrid::Link::editingChanged() {
    db::Query* q = grid->dataSet();
    int rows = q && q->active() ? q->displayCount() : 0;
    if (rows != grid->model_->rowCount({}))
        grid->rebuild();
    else
        recordChanged(nullptr);
}

// ---- delegate ------------------------------------------------------------------------------

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* g) : QStyledItemDelegate(g), grid(g) {}
    // Connected once the view has connected its own handler (which closes the editor first).
    void watchRevert() {
        // Esc in the cell drops what was typed there; a record that only opening the cell
        // put into edit, with nothing else changed, goes back to browsing.
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
            // Read and cleared before the early returns, so that the mark of one cell cannot carry
            // over to the next.
            const bool started = cellStartedEdit;
            cellStartedEdit = false;
            // RevertModelCache is the hint the delegate sends for Esc; a cell closed by Enter or
            // by losing the focus keeps the record in edit state.
            if (hint != RevertModelCache || !started) return;
            db::Query* q = grid->dataSet();
            // Changes made earlier in other cells of the record keep it modified, and it is then
            // not cancelled. A newly inserted record is in another state and stays as well.
            if (q && q->active() && q->state() == db::DataSetState::Edit && !q->modified())
                runAction(grid, [q] { q->cancel(); });
        });
    }
    DBGrid* grid;
    // The record was browsing when its cell was opened for typing.
    mutable bool cellStartedEdit = false;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& ix) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, ix);
        // Asked after initStyleOption(), so that the text, font and colours a drawing handler sets
        // replace those taken from the model.
        DrawCellArgs a = grid->drawArgs(ix.row(), ix.column());
        // The selection of a grid without the focus is drawn as that of an inactive window.
        if (!a.gridFocused) opt.state &= ~QStyle::State_Active;
        opt.text = qstr(a.text);
        if (a.bold) opt.font.setBold(true);
        QColor fg = toQColor(a.fontColor);
        // An invalid colour means that none was chosen, and the palette's own stays.
        if (fg.isValid()) {
            opt.palette.setColor(QPalette::Text, fg);
            opt.palette.setColor(QPalette::HighlightedText, fg);
        }
        QColor bg = toQColor(a.color);
        // The column colour gives way to the selection highlight, while the font colour set above
        // holds for selected text too.
        if (bg.isValid() && !(opt.state & QStyle::State_Selected)) opt.backgroundBrush = bg;
        QStyle* st = opt.widget ? opt.widget->style() : QApplication::style();
        // Drawn through the style directly: the base class's paint() would run initStyleOption()
        // again and lose the changes made above.
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& ix) const override {
        const GridColumn& c = grid->column(ix.column());
        // Opening a cell for typing edits its record, as typing into any data control does (a
        // record that cannot be edited keeps the cell closed).
        db::Query* q = grid->dataSet();
        // Must be read before beginCellEdit(), which changes the state. It tells the later Esc
        // whether opening this cell began the edit.
        const bool browsing = q && q->active() && q->state() == db::DataSetState::Browse;
        // Without an editor the view leaves the cell closed.
        if (!grid->beginCellEdit(ix.row())) return nullptr;
        cellStartedEdit = browsing;
        if (!c.pickList.empty()) {
            auto* cb = new QComboBox(parent);
            // The pick list offers values but does not limit them; another text can still be
            // typed.
            cb->setEditable(true);
            for (const std::string& s : c.pickList) cb->addItem(qstr(s));
            // Editor and index are remembered so that commitCellEditor() can fetch the text while
            // the cell is still open.
            grid->cellEditor_ = cb;
            grid->cellEditorIndex_ = ix;
            return cb;
        }
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, ix);
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            db::Field* f = grid->fieldOf(ix.column());
            // Typing stops at the length of the field, so a longer text is not first accepted and
            // then refused.
            if (f && f->dataType() == db::FieldType::String && f->size() > 0) le->setMaxLength(f->size());
        }
        grid->cellEditor_ = w;
        grid->cellEditorIndex_ = ix;
        return w;
    }

    void setEditorData(QWidget* editor, const QModelIndex& ix) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // The box is editable, so a value that is not in the list is shown too.
            cb->setCurrentText(ix.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, ix);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& ix) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // Goes through setData(), where a failure is handled by runAction() and a success may
            // post the record; commitCellEditor() does neither.
            m->setData(ix, cb->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, m, ix);
    }
};

// ---- DrawCellArgs --------------------------------------------------------------------------

rtl::Variant DrawCellArgs::value(std::string_view fieldName) const {
    db::Query* q = grid.dataSet();
    if (!q || !q->active()) return {};
    db::Field* f = q->findField(fieldName);
    if (!f) return {};
    // Gives the value in the row being drawn. A handler reading the field itself would get the
    // current record's value in each row.
    return q->valueAt(row, *f);
}

// ---- DBGrid --------------------------------------------------------------------------------

DBGrid::DBGrid(QWidget* parent, Kind kind)
    : Control<QTableView>(parent), kind_(kind), link_(std::make_unique<Link>(this)) {
    model_ = new GridModel(this);
    setModel(model_);
    auto* delegate = new GridDelegate(this);
    // Setting the delegate connects the view's own closeEditor handler. Slots run in the order of
    // connection, so watchRevert() has to come after it.
    setItemDelegate(delegate);
    delegate->watchRevert();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    // Tab leaves the grid for the next control instead of going from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= columnCount()) return;
        // The title handler may destroy the grid, so the action holds a guarded pointer.
        QPointer<DBGrid> self(this);
        runAction(this, [self, section] {
            if (self && self->onTitleClick) self->onTitleClick(self, self->column(section), section);
        });
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A width dragged by the user is stored in the column and so survives the next rebuild().
        // Widths set by applyWidths() come with syncing_ on and are not stored back.
        if (!syncing_ && section >= 0 && section < columnCount()) column(section).width = size;
        layoutFooter();
    });
    // The footer labels have to follow when the columns scroll sideways.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { layoutFooter(); });
}

// Detaches while the grid's members still exist, so a notification raised by this finds them
// alive.
DBGrid::~DBGrid() { link_->setDataSource(nullptr); }

void DBGrid::setDataSource(db::DataSource* ds) { link_->setDataSource(ds); }
db::DataSource* DBGrid::dataSource() const { return link_->dataSource(); }
db::Query* DBGrid::dataSet() const { return link_->dataSet(); }

GridColumn& DBGrid::addColumn(const std::string& fieldName, const std::string& title, int width) {
    GridColumn c;
    c.fieldName = fieldName;
    // A column without a title shows its field name.
    c.title = title.empty() ? fieldName : title;
    c.width = width;
    // The first column added here stops rebuild() from deriving columns from the query's fields.
    columns_.push_back(c);
    rebuild();
    return columns_.back();
}

int DBGrid::columnOf(std::string_view fieldName) const {
    for (int i = 0; i < columnCount(); ++i)
        if (db::sameName(column(i).fieldName, fieldName)) return i;
    return -1;
}

// For settings changed through a column reference: addColumn() has already rebuilt the grid by the
// time its caller can set them.
void DBGrid::columnsChanged() { rebuild(); }

db::Field* DBGrid::fieldOf(int c) const {
    db::Query* q = dataSet();
    if (!q || !q->active() || c < 0 || c >= columnCount()) return nullptr;
    return q->findField(column(c).fieldName);
}

// The column's own setting wins, then numbers go to the right, then the field's alignment counts.
// A numeric field set to Center is therefore still shown at the right.
Qt::Alignment DBGrid::alignmentOf(int c) const {
    const GridColumn& col = column(c);
    if (col.alignment) return *col.alignment | Qt::AlignVCenter;
    db::Field* f = fieldOf(c);
    if (f && f->isNumeric()) return Qt::AlignRight | Qt::AlignVCenter;
    if (f && f->alignment() == db::Alignment::Right) return Qt::AlignRight | Qt::AlignVCenter;
    if (f && f->alignment() == db::Alignment::Center) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

std::string DBGrid::cellText(int row, int c) const {
    db::Field* f = fieldOf(c);
    db::Query* q = dataSet();
    // A row outside the query's present rows gives an empty text and is not passed on to the
    // query.
    if (!f || !q || row < 0 || row >= q->displayCount()) return {};
    return q->displayTextAt(row, *f);
}

void DBGrid::rebuild() {
    if (columns_.empty()) {
        // Made anew on each rebuild, so the columns follow a query that was reopened with other
        // fields.
        autoCols_.clear();
        if (db::Query* q = dataSet(); q && q->active())
            for (int i = 0; i < q->fieldCount(); ++i) {
                db::Field& f = q->field(i);
                // Hidden fields get no column, so column numbers and field numbers can differ.
                if (!f.visible()) continue;
                GridColumn c;
                c.fieldName = f.fieldName();
                c.title = f.displayLabel();
                // The display width counts characters: 10 of them at an average of 7 pixels give
                // 10 * 7 + 8 = 78. A field without a width gets 64.
                c.width = f.displayWidth() > 0 ? f.displayWidth() * fontMetrics().averageCharWidth() + 8 : 64;
                autoCols_.push_back(c);
            }
    }
    // The reset drops the current cell and the widths make the header report resizes. Neither is
    // an act of the user, so the query must not move and the widths are not stored.
    syncing_ = true;
    model_->reset();
    // After the reset, since the header needs its new sections before they can be sized or hidden.
    applyWidths();
    syncing_ = false;
    // The reset lost the current cell; this takes it back from the query's row.
    syncRow();
    updateFooter();
}

void DBGrid::applyWidths() {
    // rebuild() calls this with the flag already on, so the former value is put back at the end
    // and not simply false.
    bool was = syncing_;
    syncing_ = true;
    for (int i = 0; i < columnCount(); ++i) {
        setColumnHidden(i, !column(i).visible);
        setColumnWidth(i, column(i).width);
    }
    syncing_ = was;
    layoutFooter();
}

void DBGrid::syncRow() {
    db::Query* q = dataSet();
    bool was = syncing_;
    syncing_ = true;
    if (q && q->active() && q->displayIndex() >= 0 && q->displayIndex() < model_->rowCount({})) {
        // The column the user was in is kept; just the row follows the query.
        int col = currentIndex().isValid() ? currentIndex().column() : 0;
        std::vector<int> vis = visibleColumns();
        // If that column is hidden, the first visible one in screen order is taken.
        if (!vis.empty() && std::find(vis.begin(), vis.end(), col) == vis.end()) col = vis.front();
        QModelIndex ix = model_->index(q->displayIndex(), std::max(0, col));
        setCurrentIndex(ix);
        scrollTo(ix);
    } else {
        // With no current row in the query, no cell stays current either.
        setCurrentIndex(QModelIndex());
    }
    syncing_ = was;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A change made by the grid itself came from the query, and sending it back would move the
    // query again.
    if (syncing_ || !current.isValid()) return;
    db::Query* q = dataSet();
    // A step to another column of the same row moves nothing.
    if (!q || !q->active() || q->displayIndex() == current.row()) return;
    QPointer<DBGrid> self(this);
    int row = current.row();
    // Record numbers count from 1, so row 0 is record 1.
    runAction(this, [q, row] { q->setRecNo(row + 1); });
    // A move the query refused (its record could not be posted) puts the grid back.
    if (self && q->displayIndex() != row) self->syncRow();
}

std::vector<int> DBGrid::visibleColumns() const {
    std::vector<int> out;
    for (int v = 0; v < columnCount(); ++v) {
        // `v` is the place on screen, the result holds column numbers. With columns 0, 1, 2 and
        // the last one dragged to the front the answer is 2, 0, 1; if column 1 is hidden it is 2,
        // 0.
        int logical = horizontalHeader()->logicalIndex(v);
        if (logical >= 0 && column(logical).visible) out.push_back(logical);
    }
    return out;
}

int DBGrid::selectedIndex() const {
    QModelIndex ix = currentIndex();
    // Without a current cell the first visible column stands in, and -1 means that there is none.
    if (ix.isValid()) return ix.column();
    std::vector<int> vis = visibleColumns();
    return vis.empty() ? -1 : vis.front();
}

void DBGrid::setSelectedIndex(int i) {
    if (i < 0 || i >= columnCount()) return;
    db::Query* q = dataSet();
    // The row of the current cell is kept; without one the query's row is used, and row 0 if that
    // is negative too.
    int row = currentIndex().isValid() ? currentIndex().row() : (q ? q->displayIndex() : 0);
    if (row < 0) row = 0;
    bool was = syncing_;
    // Just the column is meant to change, so currentChanged() must not move the query.
    syncing_ = true;
    QModelIndex ix = model_->index(row, i);
    if (ix.isValid()) {
        setCurrentIndex(ix);
        scrollTo(ix);
    }
    syncing_ = was;
}

void DBGrid::selectCell(int row, int c) {
    QModelIndex ix = model_->index(row, c);
    if (!ix.isValid()) return;
    // syncing_ is left alone here, so picking a cell in another row moves the query there through
    // currentChanged().
    setCurrentIndex(ix);
}

bool DBGrid::beginCellEdit(int row) {
    db::Query* q = dataSet();
    // edit() works on the current record, so a cell of another row cannot be opened.
    if (!q || !q->active() || q->displayIndex() != row) return false;
    bool ok = false;
    runAction(this, [&] {
        q->edit();
        // The state reached is what counts. A new record is in Insert state and can be typed into
        // as well.
        ok = q->state() == db::DataSetState::Edit || q->state() == db::DataSetState::Insert;
    });
    return ok;
}

// Runs while the query is about to post, so write() is called with mayPost false: a post from
// inside would start a second one. An exception is let through to stop the save.
void DBGrid::commitCellEditor() {
    QWidget* editor = cellEditor_;
    // the cell the editor was opened on: the current cell may already be another one
    QModelIndex ix = cellEditorIndex_;
    // The editor's row must still be the query's row; otherwise write() would move the query in
    // the middle of posting.
    db::Query* q = dataSet();
    if (!editor || state() != QAbstractItemView::EditingState || !ix.isValid() || !q || q->displayIndex() != ix.row())
        return;
    QString text;
    if (auto* cb = qobject_cast<QComboBox*>(editor))
        text = cb->currentText();
    else if (auto* le = qobject_cast<QLineEdit*>(editor))
        text = le->text();
    else
        return;
    // Written directly (not through the view): a text the field refuses stops the save.
    model_->write(ix, text, Qt::EditRole, false);
}

void DBGrid::setReadOnly(bool on) {
    // What was typed in an open cell is kept before the rows are drawn again (which closes
    // the cell) or the grid stops taking input.
    commitCellEditor();
    readOnly_ = on;
    setEditTriggers(
        on ? QAbstractItemView::NoEditTriggers
           : (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed));
    // Which cells can be edited depends on readOnly_, so the view has to ask for the flags again.
    // The current cell is lost in this and restored by syncRow().
    model_->reset();
    syncRow();
}

DrawCellArgs DBGrid::drawArgs(int row, int c) {
    db::Query* q = dataSet();
    DrawCellArgs a{*this,
                   row,
                   c,
                   column(c),
                   q && q->displayIndex() == row,
                   hasFocus(),
                   column(c).checkBox ? std::string() : cellText(row, c), // a check box draws no text
                   column(c).fontColor,
                   column(c).color};
    // Once the handler has failed it is not called again, and cells are drawn with the columns'
    // own settings.
    if (onDrawColumnCell && !drawFailed_) {
        try {
            onDrawColumnCell(a);
        } catch (...) {
            // Reported once: painting runs again and again.
            drawFailed_ = true;
            handleException(this, std::current_exception());
        }
    }
    return a;
}

bool DBGrid::controlKeyDown(int& key, Qt::KeyboardModifiers) {
    // Esc while the record is being edited in the grid drops the edit.
    if (key == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        db::Query* q = dataSet();
        // In a read-only grid the edit was begun elsewhere, so Esc leaves it alone.
        if (q && (q->state() == db::DataSetState::Edit || q->state() == db::DataSetState::Insert) && !readOnly_) {
            q->cancel();
            return true;
        }
    }
    return false;
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QModelIndex ix = indexAt(e->position().toPoint());
    // Asked before the base class handles the click, since that can open the cell and change the
    // query's state.
    bool editableCell = ix.isValid() && (model_->flags(ix) & Qt::ItemIsEditable);
    QTableView::mouseDoubleClickEvent(e);
    // Runs for cells that open no editor, check boxes among them, and for the empty area beside
    // the rows.
    if (!editableCell) fire(onDblClick, this);
}

void DBGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // The selection looks different without the focus, so visible cells are drawn again; losing
    // the focus does the same.
    viewport()->update();
}

void DBGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

// ---- footer --------------------------------------------------------------------------------

void DBGrid::setFooterVisible(bool on) {
    footerVisible_ = on;
    // Made on first use, so a grid that shows no footer has no widget for it.
    if (on && !footer_) {
        footer_ = new QWidget(this);
        footer_->setAutoFillBackground(true);
        QPalette p = footer_->palette();
        p.setColor(QPalette::Window, toQColor(clBtnFace));
        footer_->setPalette(p);
    }
    if (footer_) footer_->setVisible(on);
    // Reserves or frees the bottom margin first, so the totals are laid out against the final
    // viewport.
    updateGeometries();
    updateFooter();
}

double DBGrid::footerValue(int c) const {
    db::Query* q = dataSet();
    db::Field* f = fieldOf(c);
    if (!q || !q->active() || c < 0 || c >= columnCount()) return 0;
    FooterKind k = column(c).footerKind;
    int n = q->displayCount();
    // Counts rows and not values: nulls are included, and the column needs no field.
    if (k == FooterKind::Count) return n;
    if (!f) return 0;
    // Starts at the far ends, so the first value replaces both. lowest() is needed because min()
    // is the smallest positive double and would beat a column of negative numbers.
    double sum = 0, mn = std::numeric_limits<double>::max(), mx = std::numeric_limits<double>::lowest();
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        rtl::Variant v = q->valueAt(i, *f);
        // A null is left out instead of counting as 0: 2, null and 4 average (2 + 4) / 2 = 3.
        if (v.isNull()) continue;
        double d = 0;
        try {
            d = v.toDouble();
        } catch (const std::exception&) {
            // A value that is no number is skipped, so one such row does not spoil the total.
            continue;
        }
        sum += d;
        mn = std::min(mn, d);
        mx = std::max(mx, d);
        ++counted;
    }
    switch (k) {
    case FooterKind::Sum: return sum;
    case FooterKind::Average: return counted ? sum / counted : 0;
    // With nothing counted the answer is 0 and not the starting limit.
    case FooterKind::Min: return counted ? mn : 0;
    case FooterKind::Max: return counted ? mx : 0;
    default: return 0;
    }
}

std::string DBGrid::footerText(int c) const {
    if (c < 0 || c >= columnCount() || column(c).footerKind == FooterKind::None) return {};
    // An inactive query leaves the footer blank, where footerValue() would give 0.
    if (db::Query* q = dataSet(); !q || !q->active()) return {};
    double v = footerValue(c);
    const std::string& fmt = column(c).footerFormat;
    return fmt.empty() ? rtl::FloatToStr(v) : rtl::FormatFloat(fmt, v);
}

void DBGrid::updateFooter() {
    if (!footer_ || !footerVisible_) return;
    // Labels are added but not removed: when columns go, the surplus ones are hidden below and
    // reused later.
    while (static_cast<int>(footerLabels_.size()) < columnCount()) {
        auto* l = new QLabel(footer_);
        l->setTextFormat(Qt::PlainText);
        footerLabels_.push_back(l);
    }
    for (size_t i = 0; i < footerLabels_.size(); ++i) {
        int c = static_cast<int>(i);
        bool used = c < columnCount() && column(c).visible && column(c).footerKind != FooterKind::None;
        footerLabels_[i]->setVisible(used);
        if (used) {
            footerLabels_[i]->setText(qstr(footerText(c)));
            footerLabels_[i]->setAlignment(alignmentOf(c));
        }
    }
    layoutFooter();
}

void DBGrid::layoutFooter() {
    if (!footer_ || !footerVisible_) return;
    QRect vr = viewport()->geometry();
    int h = fontMetrics().height() + 6;
    // A QRect's bottom is its last row of pixels: a viewport at 20 with height 100 ends at 119, so
    // the footer starts at 120.
    footer_->setGeometry(vr.left(), vr.bottom() + 1, vr.width(), h);
    for (size_t i = 0; i < footerLabels_.size(); ++i) {
        int c = static_cast<int>(i);
        if (c >= columnCount()) break;
        // Counted from the viewport's left edge with scrolling included, so it is negative for a
        // column scrolled out on the left.
        int x = horizontalHeader()->sectionViewportPosition(c);
        int w = horizontalHeader()->sectionSize(c);
        // Two pixels stay free on both sides. A hidden column has size 0, and the lower bound
        // keeps its label from getting width -4.
        footerLabels_[i]->setGeometry(x + 2, 1, std::max(0, w - 4), h - 2);
    }
}

// The table view keeps its headers in the viewport margins; the footer takes the bottom one.
void DBGrid::updateGeometries() {
    // Must run first: the base class sets the margins for its headers and would take the footer's
    // space away again.
    QTableView::updateGeometries();
    int h = footerVisible_ ? fontMetrics().height() + 6 : 0;
    QMargins m = viewportMargins();
    // Setting margins lays the view out anew, which can lead back here; the comparison ends that
    // circle.
    if (m.bottom() != h) setViewportMargins(m.left(), m.top(), m.right(), h);
    layoutFooter();
}

void DBGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    layoutFooter();
}

void DBGrid::refresh() { rebuild(); }

} // namespace ui
