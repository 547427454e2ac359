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
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace json {

using Json = nlohmann::ordered_json;

std::string readableText(const Json& value);
std::string compactText(const Json& value);
// The text of a string value with its quotes.
std::string quoted(std::string_view text);
// The text as a document; nothing when it is not valid JSON. Never throws.
std::optional<Json> parse(std::string_view text);

} // namespace json
