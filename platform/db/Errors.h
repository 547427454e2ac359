#pragma once
// Failures of the database layer.
//
// DatabaseError: anything the server or the dataset refused. what() is the message a user
// can read (for a server error, the server's primary message); sqlState() is the
// five-character SQLSTATE ("23505" for a duplicate key), empty for errors raised by the
// dataset itself (a field that does not exist, a dataset not in edit mode...).
//
// EAbort: the silent exception. A check that has already shown its own message calls
// db::Abort() to end the operation; every handler above it lets it pass without showing
// anything.
#include <exception>
#include <stdexcept>
#include <string>

namespace db {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::string sqlState = {}, std::string detail = {},
                           std::string hint = {});

    const std::string& sqlState() const noexcept { return sqlState_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::string& hint() const noexcept { return hint_; }
    // True for errors the server reported (a SQLSTATE is known).
    bool fromServer() const noexcept { return !sqlState_.empty(); }

private:
    std::string sqlState_;
    std::string detail_;
    std::string hint_;
};

// Two workstations on one record. The text is the one the operator reads, as it is; detail()
// keeps the technical account.
//
// RecordInUseError (SQLSTATE 55P03): a save waited the database's lock timeout for a row
// another session holds, and gave up.
class RecordInUseError : public DatabaseError {
public:
    explicit RecordInUseError(std::string detail = {});
};

// RecordChangedError (SQLSTATE 40001): a save found the row changed or removed by another
// session after this one read it, and wrote nothing rather than overwrite that change.
class RecordChangedError : public DatabaseError {
public:
    explicit RecordChangedError(std::string detail = {});
};

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Ends the current operation silently.
[[noreturn]] void Abort();

} // namespace db
