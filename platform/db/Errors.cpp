#include "platform/db/Errors.h"

namespace db {

DatabaseError::DatabaseError(const std::string& message, std::string sqlState, std::string detail,
                             std::string hint)
    : std::runtime_error(message), sqlState_(std::move(sqlState)), detail_(std::move(detail)),
      hint_(std::move(hint)) {}

void Abort() { throw EAbort(); }

} // namespace db
