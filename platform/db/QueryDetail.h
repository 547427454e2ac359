#pragma once
// Internal to the Query sources: what several of its parts share.
#include "platform/db/Types.h"

namespace db::detail {

inline bool isEditing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

} // namespace db::detail
