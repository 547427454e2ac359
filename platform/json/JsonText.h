#pragma once
// JSON documents as text, over nlohmann's ordered_json (members keep the order they were
// added in).
//
// Readable text: every object and array broken over lines that end in CR LF, members
// indented two spaces per level, "name":value with no blank, empty objects and arrays as
// {} and []. Compact text: the same without any line break or indentation.
// Both: integers as integers, other numbers in plain decimal form with a point (no
// exponent, up to 15 significant digits; not-a-number and infinities as null); in strings
// backspace, tab, newline, form feed, carriage return, double quote, slash and backslash
// escaped with a backslash, other control characters as \u and four hexadecimal digits,
// everything else (UTF-8 included) as it is.
//
// Depth: objects and arrays nest at most kMaxDepth levels, both ways. A text nested deeper
// is not read (parse gives nothing, as for any text that is not JSON) and a document nested
// deeper is not written (DepthError): a peer's answer can never run the stack out.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace json {

using Json = nlohmann::ordered_json;

// The deepest nesting of objects and arrays read or written ("[]" is 1, a number 0).
inline constexpr std::size_t kMaxDepth = 512;

class DepthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throw DepthError for a document nested deeper than kMaxDepth.
std::string readableText(const Json& value);
std::string compactText(const Json& value);
// The text of a string value with its quotes.
std::string quoted(std::string_view text);
// The text as a document; nothing when it is not valid JSON or is nested deeper than
// `maxDepth`. Never throws.
std::optional<Json> parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

} // namespace json
