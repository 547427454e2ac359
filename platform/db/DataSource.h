#pragma once
// The link between a query and the controls that show it: a DataSource sits on one query;
// data-aware controls hold a DataLink on a DataSource and are told when the query opens or
// closes, scrolls, changes state, when a field's value changes, and when the query is about
// to post (updateData: write the text typed so far into the field).
#include <functional>
#include <vector>

#include "platform/db/Types.h"

namespace db {

class Query;
class Field;
class DataSource;

enum class DataEvent {
    ActiveChange,  // opened or closed
    DataSetChange, // the records shown changed as a whole (post, cancel, delete, refresh)
    DataSetScroll, // another record became current
    RecordChange,  // a field of the current record changed (field given) or all of it (none)
    UpdateState,   // browse / edit / insert changed
    UpdateRecord,  // about to post: controls write their pending text
    LayoutChange,  // fields added, hidden or shown
};

class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink();

    DataSource* dataSource() const { return ds_; }
    void setDataSource(DataSource* ds);
    Query* dataSet() const;
    bool active() const;
    bool editing() const;
    // Puts the query into edit state when the data source allows it; true when editing.
    bool edit();

protected:
    friend class DataSource;
    virtual void activeChanged() {}
    virtual void dataSetChanged() {}
    virtual void dataSetScrolled() {}
    virtual void recordChanged(Field* /*field*/) {}
    virtual void editingChanged() {}
    virtual void updateData() {}
    virtual void layoutChanged() {}

private:
    DataSource* ds_ = nullptr;
};

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(Query* q) { setDataSet(q); }
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
    ~DataSource();

    Query* dataSet() const { return q_; }
    void setDataSet(Query* q);
    DataSetState state() const;

    // Typing into a control puts the query into edit state only while autoEdit is on.
    bool autoEdit = true;
    void edit();

    std::function<void(DataSource&, Field*)> onDataChange;
    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&)> onUpdateData;

    // Called by the query.
    void notify(DataEvent ev, Field* field);
    void dataSetGone() { q_ = nullptr; }

private:
    friend class DataLink;
    void addLink(DataLink* l);
    void removeLink(DataLink* l);

    Query* q_ = nullptr;
    std::vector<DataLink*> links_;
};

} // namespace db
