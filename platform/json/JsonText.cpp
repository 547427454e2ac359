/*
 * Converts between JSON documents and text. Writing is one recursive walk that appends to a single
 * string, for the readable and the compact form alike; it carries the nesting level down with it
 * and throws once the limit is passed. Reading goes the other way in two stages: a plain scan of
 * the brackets, then the parser, which sees only texts that passed the scan.
 */
#include "platform/json/JsonText.h"

#include <cmath>

#include "platform/rtl/Format.h"

namespace json {

namespace {

void appendQuoted(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        // The range test below needs the unsigned value: where char is signed, a UTF-8 byte such
        // as 0xC3 is negative and would pass for a control character.
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void appendScalar(std::string& out, const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
    // Unsigned numbers have their own case because one above 9223372036854775807 does not fit the
    // signed type.
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        out += std::isfinite(d) ? rtl::FloatToStrPlain(d) : std::string("null");
        break;
    }
    case Json::value_t::string: appendQuoted(out, v.get_ref<const std::string&>()); break;
    default: out += "null"; break; // binary and discarded values have no JSON text
    }
}

// indent < 0: compact. `level` is the depth of the objects and arrays around `v`.
void write(std::string& out, const Json& v, int indent, int level) {
    const bool readable = indent >= 0;
    // The outermost container has level 0, so 512 nested ones use levels 0 to 511 and the next one
    // throws. The test stands before the shortcuts for empty containers, so these count too; a
    // scalar at level 512 is still written.
    if ((v.is_object() || v.is_array()) && static_cast<std::size_t>(level) >= kMaxDepth)
        throw DepthError("JSON document nested deeper than " + std::to_string(kMaxDepth) + " levels");
    auto newline = [&](int lvl) {
        if (!readable) return;
        out += "\r\n";
        out.append(static_cast<size_t>(lvl * indent), ' ');
    };
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            appendQuoted(out, it.key());
            out += ':';
            write(out, it.value(), indent, level + 1);
        }
        // Back at the container's own level, so the closing bracket is indented two blanks less
        // than the members.
        newline(level);
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            write(out, e, indent, level + 1);
        }
        newline(level);
        out += ']';
    } else {
        appendScalar(out, v);
    }
}

// More than `maxDepth` objects and arrays open at some point of the text. Brackets inside
// strings do not count; in a text that is not JSON the count may be off, but such a text is
// refused by the parser anyway.
bool nestedDeeper(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is: \" does not end the
            // string, while in \\" the second backslash uses up the escape and the quote does end
            // it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            // With maxDepth 1, "[]" passes and "[[" returns at its second bracket.
            if (++depth > maxDepth) return true;
            break;
        case ']':
        case '}':
            // The count is unsigned, so a stray closing bracket must not take it below zero.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return false;
}

} // namespace

std::string readableText(const Json& value) {
    std::string out;
    write(out, value, 2, 0);
    return out;
}

std::string compactText(const Json& value) {
    std::string out;
    write(out, value, -1, 0);
    return out;
}

std::string quoted(std::string_view text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

std::optional<Json> parse(std::string_view text, std::size_t maxDepth) {
    if (nestedDeeper(text, maxDepth)) return std::nullopt;
    // No callback and no exceptions: a syntax error comes back as a discarded value, tested next.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

} // namespace json
