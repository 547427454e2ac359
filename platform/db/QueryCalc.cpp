// Calculated fields: onCalcFields fills them for one record at a time, pointed at that
// record; the values stay with the row until anything they may depend on changes.
#include "platform/db/Query.h"

#include <algorithm>

namespace db {

void Query::computeCalcInto(rtl::Variant* target) {
    for (int i = 0; i < nCalc_; ++i) target[i].clear();
    if (!onCalcFields) return;
    DataSetState saved = state_;
    rtl::Variant* savedTarget = calcTarget_;
    state_ = DataSetState::CalcFields;
    calcTarget_ = target;
    try {
        onCalcFields(*this);
    } catch (...) {
        state_ = saved;
        calcTarget_ = savedTarget;
        throw;
    }
    state_ = saved;
    calcTarget_ = savedTarget;
}

void Query::ensureCalc(int rowIndex) {
    Row& r = rows_[static_cast<size_t>(rowIndex)];
    if (r.calc && r.calcGen == calcGen_) return;
    if (!r.calc) r.calc.reset(new rtl::Variant[static_cast<size_t>(std::max(nCalc_, 1))]);
    r.calcGen = calcGen_;
    // onCalcFields reads the record through the current position: point it at this row.
    int savedPos = pos_;
    int p = posOfRow(rowIndex);
    if (p < 0) {
        // A removed record is not reachable through the position: no values.
        for (int i = 0; i < nCalc_; ++i) r.calc[static_cast<size_t>(i)].clear();
        return;
    }
    pos_ = p;
    try {
        computeCalcInto(r.calc.get());
    } catch (...) {
        pos_ = savedPos;
        r.calcGen = 0;
        throw;
    }
    pos_ = savedPos;
}

} // namespace db
