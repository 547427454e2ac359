#pragma once
// Internal to the Query sources: what several of its parts share.
#include <libpq-fe.h>

#include "platform/db/Types.h"
#include "platform/rtl/Variant.h"

namespace db::detail {

inline bool isEditing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

// A value of a result as a field of type `t` holds it.
rtl::Variant parseCell(const PGresult* r, int row, int col, FieldType t);

} // namespace db::detail
