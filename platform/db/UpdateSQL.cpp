/*
 * Keeps three SQL statements and parses each only when asked: parsed() fills the slot of its kind
 * and marks it valid, and the callback given to each SqlText marks the same slot stale again.
 */
#include "platform/db/UpdateSQL.h"

namespace db {

// Slots 0, 1 and 2 must follow the order of UpdateKind, which parsed() uses as its index.
UpdateSQL::UpdateSQL()
    : modify_([this] { valid_[0] = false; }), insert_([this] { valid_[1] = false; }),
      delete_([this] { valid_[2] = false; }) {}

SqlText& UpdateSQL::sql(UpdateKind kind) {
    switch (kind) {
    case UpdateKind::Modify: return modify_;
    case UpdateKind::Insert: return insert_;
    case UpdateKind::Delete: return delete_;
    }
    return modify_;
}

const SqlText& UpdateSQL::sql(UpdateKind kind) const { return const_cast<UpdateSQL*>(this)->sql(kind); }

const ParsedSql& UpdateSQL::parsed(UpdateKind kind) const {
    int i = static_cast<int>(kind);
    if (!valid_[i]) {
        parsed_[i] = parseSqlParams(sql(kind).text());
        valid_[i] = true;
    }
    return parsed_[i];
}

} // namespace db
