/*
 * Passes a query's events on to the links attached to a DataSource, and a link's request to edit
 * back to the query. Links and sources point at each other without owning, so each destructor
 * clears the pointer the other side holds. Events enter through notify, which tells the links
 * first and the source's own callbacks afterwards.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/db/Query.h"

namespace db {

// The derived part is already destroyed here, so the activeChanged call on detaching runs the
// empty base version.
DataLink::~DataLink() { setDataSource(nullptr); }

void DataLink::setDataSource(DataSource* ds) {
    if (ds == ds_) return;
    if (ds_) ds_->removeLink(this);
    ds_ = ds;
    if (ds_) ds_->addLink(this);
    activeChanged();
}

Query* DataLink::dataSet() const { return ds_ ? ds_->dataSet() : nullptr; }

bool DataLink::active() const {
    Query* q = dataSet();
    return q && q->active();
}

bool DataLink::editing() const {
    Query* q = dataSet();
    return q && (q->state() == DataSetState::Edit || q->state() == DataSetState::Insert);
}

bool DataLink::edit() {
    // The source ignores the request when autoEdit is off or the query isn't in Browse, so the
    // answer comes from the state afterwards.
    if (ds_ && !editing()) ds_->edit();
    return editing();
}

DataSource::~DataSource() {
    // Cleared directly because setDataSource would erase from links_ during this loop.
    for (DataLink* l : links_) l->ds_ = nullptr;
    links_.clear();
    if (q_) q_->removeDataSource(this);
}

void DataSource::setDataSet(Query* q) {
    if (q == q_) return;
    if (q_) q_->removeDataSource(this);
    q_ = q;
    if (q_) q_->addDataSource(this);
    notify(DataEvent::ActiveChange, nullptr);
}

DataSetState DataSource::state() const { return q_ ? q_->state() : DataSetState::Inactive; }

void DataSource::edit() {
    if (autoEdit && q_ && q_->state() == DataSetState::Browse) q_->edit();
}

void DataSource::addLink(DataLink* l) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}

void DataSource::removeLink(DataLink* l) { links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end()); }

void DataSource::notify(DataEvent ev, Field* field) {
    // A link may detach itself while being told: walk a copy.
    auto links = links_;
    // An earlier handler may detach or destroy a later link: with A, B, C in the copy, if A
    // destroys B, B is skipped and C is still told.
    auto alive = [this](DataLink* l) { return std::find(links_.begin(), links_.end(), l) != links_.end(); };
    switch (ev) {
    case DataEvent::ActiveChange:
        for (DataLink* l : links)
            if (alive(l)) l->activeChanged();
        break;
    case DataEvent::DataSetChange:
        for (DataLink* l : links)
            if (alive(l)) l->dataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        for (DataLink* l : links)
            if (alive(l)) l->dataSetScrolled();
        break;
    case DataEvent::RecordChange:
        for (DataLink* l : links)
            if (alive(l)) l->recordChanged(field);
        break;
    case DataEvent::UpdateState:
        for (DataLink* l : links)
            if (alive(l)) l->editingChanged();
        if (onStateChange) onStateChange(*this);
        // Returns early so that a state change doesn't also fire onDataChange.
        return;
    case DataEvent::UpdateRecord:
        for (DataLink* l : links)
            if (alive(l)) l->updateData();
        if (onUpdateData) onUpdateData(*this);
        return;
    case DataEvent::LayoutChange:
        for (DataLink* l : links)
            if (alive(l)) l->layoutChanged();
        break;
    }
    if (ev == DataEvent::ActiveChange) {
        if (onStateChange) onStateChange(*this);
    }
    if (onDataChange && ev != DataEvent::ActiveChange)
        onDataChange(*this, ev == DataEvent::RecordChange ? field : nullptr);
}

} // namespace db
