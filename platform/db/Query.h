#pragma once
// A dataset over one SQL statement: the stand-in for the screens' queries.
//
// SQL is a list of lines with :NAME parameters. open() sends it in one round trip and keeps
// every row; fields are found by name in any letter case and typed from the column's type.
// The current record moves with first/next/prior/last/locate; edit, insert and append put
// it into edit or insert state, post stores it and cancel drops it.
//
// Cached updates: with cachedUpdates on, posted and removed records stay in the query
// (updatesPending) until applyUpdates runs the UpdateSQL's statements for each of them,
// binding :FIELD to the new and :OLD_FIELD to the loaded value, all of them or none;
// commitUpdates then forgets the changes and cancelUpdates brings back the rows as loaded.
// A failing apply leaves the rows and the cache as they were. Without cached updates, a
// query with an UpdateSQL writes each post and remove at once; one without is read-only.
//
// Events run in Delphi's order:
//   open:    beforeOpen, afterOpen, afterScroll
//   close:   beforeClose, afterClose
//   insert:  beforeInsert, beforeScroll, onNewRecord, afterInsert, afterScroll
//   edit:    beforeEdit, afterEdit
//   post:    beforePost, afterPost
//   cancel:  beforeCancel, afterCancel
//   remove:  beforeDelete, beforeScroll, afterDelete, afterScroll
//   moves:   beforeScroll, afterScroll (first, last, and every move that lands elsewhere)
// A before-event that throws (db::Abort() after showing a message) stops the operation
// with nothing changed. Moving, inserting or closing while a record is being edited first
// posts it when a field was changed, or cancels it otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/SqlParams.h"
#include "platform/db/SqlText.h"
#include "platform/db/Types.h"
#include "platform/rtl/Variant.h"

namespace db {

class UpdateSQL;
class DataSource;

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text keys match when the field's value starts with them
};

class Query {
public:
    using Event = std::function<void(Query&)>;
    using Bookmark = std::uint64_t;

    explicit Query(std::string databaseName = "Data_Base");
    explicit Query(Database& db);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Component name, used in messages ("Q_Recebimento: Field 'X' not found").
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // The database: an explicit one, or the registered Database of databaseName.
    const std::string& databaseName() const { return dbName_; }
    void setDatabaseName(std::string name);
    void setDatabase(Database* db);
    // The database this query runs on; throws DatabaseError when none has that name.
    Database& database() const;

    // Changing the SQL closes the query; parameters whose names remain keep their values.
    SqlText& sql() { return sql_; }
    const SqlText& sql() const { return sql_; }
    Params& params();
    Param& paramByName(std::string_view name) { return params().paramByName(name); }
    // The statement as sent, with $n in place of the parameters.
    std::string preparedText();

    void open();
    // Opens several queries of one database in a single round trip (their statements sent
    // together through libpq's pipeline mode), as if each were opened in turn: every
    // beforeOpen runs first, then each query gets its rows and its afterOpen, in the order
    // given. Only for queries whose parameters do not depend on each other's rows. Active
    // queries are left as they are; queries of different databases are opened one by one.
    static void openTogether(const std::vector<Query*>& queries);
    void close();
    void setActive(bool on) { on ? open() : close(); }
    bool active() const { return state_ != DataSetState::Inactive; }
    // Runs the statement without keeping a result (INSERT, UPDATE, CALL...).
    void execSQL();
    // A query opened again and again (a list's search) is prepared once per connection: the
    // server plans it the first time only.
    void setPrepared(bool on) { prepared_ = on; }
    bool prepared() const { return prepared_; }
    // Rows changed by the last execSQL (or returned by the last open).
    long long rowsAffected() const { return rowsAffected_; }
    // Closes and opens again, staying on the same record number where possible.
    void refresh();

    // Fields
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int i) const { return *fields_.at(static_cast<size_t>(i)); }
    Field* findField(std::string_view name) const;
    // Throws DatabaseError "<query>: Field 'X' not found".
    Field& fieldByName(std::string_view name) const;
    std::vector<std::string> fieldNames() const;
    // A field computed by onCalcFields. Its settings stay across close and open.
    Field& addCalculatedField(std::string name, FieldType type, int size = 0);

    // State and position
    DataSetState state() const { return state_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    // Records, not counting one being inserted and not yet posted.
    int recordCount() const;
    // 1-based number of the current record, 0 when there is none.
    int recNo() const { return pos_ + 1; }
    void setRecNo(int n);
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    // Moves to the first record whose fields (names separated by ';') hold these values.
    bool locate(std::string_view keyFields, const std::vector<rtl::Variant>& values, LocateOptions opts = {});
    bool locate(std::string_view keyFields, const rtl::Variant& value, LocateOptions opts = {}) {
        return locate(keyFields, std::vector<rtl::Variant>{value}, opts);
    }
    // The value of resultField in the first record matching, Null when none; does not move.
    rtl::Variant lookup(std::string_view keyFields, const std::vector<rtl::Variant>& values,
                        std::string_view resultField);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);

    // Editing
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    // Posts a changed record, cancels an unchanged one (before moving, closing...).
    void checkBrowseMode();
    // Asks the linked controls to write their pending text into the fields.
    void updateRecord();
    // A field was set since the current edit or insert began.
    bool modified() const { return modified_; }
    bool canModify() const;
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    // Cached updates
    bool cachedUpdates() const { return cached_; }
    void setCachedUpdates(bool on);
    UpdateSQL* updateObject() const { return update_; }
    void setUpdateObject(UpdateSQL* u) { update_ = u; }
    void applyUpdates();
    void commitUpdates();
    void cancelUpdates();
    bool updatesPending() const;
    UpdateStatus updateStatus() const;

    // While disabled, linked controls are not told about moves and changes; enabling again
    // tells them once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onCalcFields;

    // Reading any record without moving to it (grids): index is 0-based among the records
    // shown, the one being inserted included.
    int displayCount() const;
    int displayIndex() const { return pos_; }
    rtl::Variant valueAt(int index, const Field& f);
    std::string displayTextAt(int index, const Field& f);

    // Used by Field and DataSource.
    rtl::Variant currentValue(const Field& f) const;
    rtl::Variant currentOldValue(const Field& f) const;
    bool currentIsNull(const Field& f) const;
    void storeValue(Field& f, rtl::Variant v);
    bool fieldModified(const Field& f) const;
    void addDataSource(DataSource* ds);
    void removeDataSource(DataSource* ds);
    void notify(DataEvent ev, Field* f = nullptr);

private:
    // What the database stored for the columns one write set, read back from the write itself
    // (its RETURNING row): the field slot and type of each column of `result`.
    struct StoredRow {
        std::shared_ptr<PGresult> result;
        std::vector<std::pair<int, FieldType>> fields;
    };
    struct Row {
        int src = -1;                         // row of the loaded result, -1 for one added here
        std::unique_ptr<rtl::Variant[]> cur;  // current values when changed or added here
        std::unique_ptr<rtl::Variant[]> base; // values as loaded, when not read from `src`
        std::unique_ptr<rtl::Variant[]> calc; // calculated values, null until computed
        UpdateStatus status = UpdateStatus::Unmodified;
        bool deleted = false;
        std::uint64_t id = 0;
        std::uint64_t changeSeq = 0;
        std::uint32_t calcGen = 0; // calc is valid while this equals the query's calcGen_
        // The row's last write as the database stored it: a later save of the row compares
        // with that, not with what was written. `written` holds it from applyUpdates until
        // commitUpdates makes it `stored`.
        std::shared_ptr<const StoredRow> stored, written;
    };

    void invalidateSql();
    void ensureParsed();
    // Runs the statement for rows; loadRows takes them as the query's records (returns how
    // many) with the fields bound to the result's columns.
    PgResult fetchRows(Database& d);
    void finishOpen(Database& d, PgResult r);
    int loadRows(PgResult r);
    void bindFields(const PGresult* r);
    void clearData();
    rtl::Variant loadedValue(const Row& r, const Field& f) const;
    rtl::Variant rowValue(const Row& r, const Field& f) const;
    rtl::Variant rowOldValue(const Row& r, const Field& f) const;
    void ensureCalc(int rowIndex);
    void computeCalcInto(rtl::Variant* target);
    Row& currentRow();
    const Row* currentRowPtr() const;
    int currentRowIndex() const;
    void rebuildVisible();
    // Keeps the rows for which `keep` (which may also reset them) answers true, forgets the
    // pending deletions and stays on the same record where it is still there.
    void keepRows(const std::function<bool(Row&)>& keep);
    int posOfRow(int rowIndex) const;
    int posOfId(std::uint64_t id) const;
    void setPos(int pos);
    void doScroll(int newPos);
    void setState(DataSetState s);
    void beginInsert(bool appendAtEnd);
    void checkActive() const;
    void checkCanModify() const;
    void fillEditBuffer(const Row& r);
    std::unique_ptr<rtl::Variant[]> takeEditBuffer();
    void writeImmediately(UpdateKind kind, const Row& r, const rtl::Variant* values);
    // The statement that writes a record; `readBack` (when given) gets the fields whose stored
    // values the statement returns.
    BoundStatement buildUpdateStatement(UpdateKind kind, const Row& r, const rtl::Variant* values,
                                        std::vector<std::pair<int, FieldType>>* readBack = nullptr);
    void requireRowAsRead(BoundStatement& st, const ParsedSql& p, const Row& r, const UpdateShape& where,
                          const ParsedSql& columnsOf, const UpdateShape& columns);
    // The text of a field's value as the row holds it in the database, as far as this query
    // knows it: as loaded, as stored by its last write, or else as written.
    void addValueAsRead(BoundStatement& st, const Row& r, const Field& f);
    // The record shows what its last write stored (a rounded number, a text a trigger changed).
    static void showStored(Row& r);
    static std::shared_ptr<const StoredRow> takeStored(const std::shared_ptr<StoredRow>& stored,
                                                       std::vector<PgResult>& results, size_t index);
    std::string qualify(const std::string& message) const;
    int matchRow(const std::vector<Field*>& keys, const std::vector<rtl::Variant>& values, const LocateOptions& opts);
    std::vector<Field*> fieldList(std::string_view names) const;
    void fireDataChange();

    std::string name_;
    std::string dbName_;
    Database* db_ = nullptr;
    Database* openDb_ = nullptr;
    SqlText sql_;
    Params params_;
    ParsedSql parsed_;
    bool parsedValid_ = false;
    bool prepared_ = false;

    std::vector<std::unique_ptr<Field>> fields_;
    std::unordered_map<std::string, Field*> byName_;
    int nData_ = 0;
    int nCalc_ = 0;

    PgResult result_;
    std::vector<Row> rows_;
    std::vector<int> visible_;
    int pos_ = -1;
    bool bof_ = true, eof_ = true;
    int deletedCount_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t changeSeq_ = 0;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<rtl::Variant> buf_;
    std::vector<rtl::Variant> bufCalc_;
    std::vector<char> bufModified_;
    bool bufCalcStale_ = true;
    bool modified_ = false;
    int insertRowIndex_ = -1; // row in rows_ of the record being inserted
    int posBeforeInsert_ = -1;
    int calcTargetRow_ = -1; // row whose calculated values onCalcFields is filling
    rtl::Variant* calcTarget_ = nullptr;
    bool calcFromBuffer_ = false; // onCalcFields is computing the record being edited
    std::uint32_t calcGen_ = 1;

    bool cached_ = false;
    bool readOnly_ = false;
    UpdateSQL* update_ = nullptr;
    long long rowsAffected_ = 0;
    int disabled_ = 0;
    std::vector<DataSource*> sources_;
};

} // namespace db
