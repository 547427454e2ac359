#pragma once
// Conversion failures of the runtime layer: text that is not a number, a date
// that does not exist, a pattern that cannot be applied. Callers catch
// rtl::ConvertError (or std::runtime_error) and show its text to the user.
#include <stdexcept>
#include <string>

namespace rtl {

class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rtl
