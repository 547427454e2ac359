/*
 * Builds the exceptions of the database layer; the two record conflicts fix their own operator
 * message and SQLSTATE, so a caller supplies only the technical detail and the hint stays empty.
 */
#include "platform/db/Errors.h"

namespace db {

DatabaseError::DatabaseError(const std::string& message, std::string sqlState, std::string detail, std::string hint)
    : std::runtime_error(message), sqlState_(std::move(sqlState)), detail_(std::move(detail)), hint_(std::move(hint)) {}

RecordInUseError::RecordInUseError(std::string detail)
    : DatabaseError("Registro em uso por outra estação. Tente novamente.", "55P03", std::move(detail)) {}

RecordChangedError::RecordChangedError(std::string detail)
    : DatabaseError("O registro foi alterado por outra estação depois de lido. Feche e abra novamente "
                    "para ver a alteração.",
                    "40001", std::move(detail)) {}

void Abort() { throw EAbort(); }

} // namespace db
