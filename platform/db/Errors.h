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
    explicit DatabaseError(const std::string& message, std::string sqlState = {},
                           std::string detail = {}, std::string hint = {});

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

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Ends the current operation silently.
[[noreturn]] void Abort();

} // namespace db
