#pragma once
// The statements that write a cached query's changes: one for a changed row (modify), one
// for a new row (insert), one for a removed row (delete). In them :FIELD is the field's
// current value and :OLD_FIELD its value as loaded (:"OLD_Número Recebimento" for a quoted
// alias). A statement that is only a comment does nothing, so a query can keep changes in
// its cache that never reach the database.
#include <string>
#include <string_view>

#include "platform/db/SqlParams.h"
#include "platform/db/SqlText.h"
#include "platform/db/Types.h"

namespace db {

class UpdateSQL {
public:
    UpdateSQL();
    UpdateSQL(const UpdateSQL&) = delete;
    UpdateSQL& operator=(const UpdateSQL&) = delete;

    SqlText& modifySQL() { return modify_; }
    SqlText& insertSQL() { return insert_; }
    SqlText& deleteSQL() { return delete_; }
    SqlText& sql(UpdateKind kind);
    const SqlText& sql(UpdateKind kind) const;

    // The statement of `kind` with its parameters mapped to $n (parsed once per change).
    const ParsedSql& parsed(UpdateKind kind) const;

private:
    SqlText modify_, insert_, delete_;
    mutable ParsedSql parsed_[3];
    mutable bool valid_[3] = {false, false, false};
};

} // namespace db
