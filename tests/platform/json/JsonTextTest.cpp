// The JSON text writers: the readable layout (CR LF, two-space indent, "name":value), the
// compact one, the escapes, the numbers, and reading text back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/JsonText.h"

namespace JsonTextTest {

using json::Json;

// Compares the text written for JSON documents with the expected characters, in the readable and
// the compact layout, and reads text back through the parser. Escapes and documents at the nesting
// limit go both ways, writer to parser, so the two must agree. Depth has the same limit on both
// sides but fails differently: the parser returns no value, while the writers throw DepthError.
// Two helpers build the same nesting as text and as a document.
TEST(JsonText, ReadableLayoutBreaksEveryObjectAndArrayWithCrLf) {
    Json doc = Json::object();
    doc["cnpj"] = Json::array({Json{{"cnpj", "12345678000190"}}});
    doc["vazio"] = Json::array();
    doc["objeto_vazio"] = Json::object();
    doc["n"] = 7;
    doc["lista"] = Json::array({1, "a"});
    EXPECT_EQ(json::readableText(doc), "{\r\n"
                                       "  \"cnpj\":[\r\n"
                                       "    {\r\n"
                                       "      \"cnpj\":\"12345678000190\"\r\n"
                                       "    }\r\n"
                                       "  ],\r\n"
                                       "  \"vazio\":[],\r\n"
                                       "  \"objeto_vazio\":{},\r\n"
                                       "  \"n\":7,\r\n"
                                       "  \"lista\":[\r\n"
                                       "    1,\r\n"
                                       "    \"a\"\r\n"
                                       "  ]\r\n"
                                       "}");
    EXPECT_EQ(
        json::compactText(doc),
        "{\"cnpj\":[{\"cnpj\":\"12345678000190\"}],\"vazio\":[],\"objeto_vazio\":{},\"n\":7,\"lista\":[1,\"a\"]}");
}

TEST(JsonText, MembersKeepTheOrderTheyWereAddedIn) {
    Json doc = Json::object();
    doc["z"] = 1;
    // Added out of alphabetical order, so a container that sorts its keys would give a, m, z and
    // fail.
    doc["a"] = 2;
    doc["m"] = 3;
    EXPECT_EQ(json::compactText(doc), "{\"z\":1,\"a\":2,\"m\":3}");
}

TEST(JsonText, StringEscapes) {
    struct {
        // A std::string, because one input is a single NUL byte, which a C string would end at.
        std::string in;
        const char* out;
    } const casos[] = {
        {"a\bb", "\"a\\bb\""},
        {"a\tb", "\"a\\tb\""},
        {"a\nb", "\"a\\nb\""},
        {"a\fb", "\"a\\fb\""},
        {"a\rb", "\"a\\rb\""},
        {"a\"b", "\"a\\\"b\""},
        {"a/b", "\"a\\/b\""},
        {"a\\b", "\"a\\\\b\""},
        {std::string("a\x01"
                     "b",
                     3),
         "\"a\\u0001b\""},
        {std::string("\x1f", 1), "\"\\u001f\""},
        {std::string(1, '\0'), "\"\\u0000\""},
        {"Fazenda São João – açúcar", "\"Fazenda São João – açúcar\""},
        {"\x7f", "\"\x7f\""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(json::quoted(c.in), c.out) << c.in;
        // The input goes through the document writer too, which must escape exactly as quoted
        // does.
        EXPECT_EQ(json::compactText(Json(c.in)), c.out);
        // What the writer escapes reads back as the same text.
        auto back = json::parse(c.out);
        ASSERT_TRUE(back.has_value()) << c.out;
        EXPECT_EQ(back->get<std::string>(), c.in);
    }
    // Member names are escaped like values.
    EXPECT_EQ(json::compactText(Json{{"a/b", 1}}), "{\"a\\/b\":1}");
}

TEST(JsonText, NumbersInPlainDecimalFormWithAPoint) {
    struct {
        Json v;
        const char* out;
    } const casos[] = {
        {Json(42), "42"},
        {Json(-7), "-7"},
        {Json(std::int64_t{123456789012345}), "123456789012345"},
        {Json(810001.0), "810001"},
        {Json(120.5), "120.5"},
        {Json(-0.25), "-0.25"},
        {Json(0.000001), "0.000001"},
        {Json(1e20), "100000000000000000000"},
        {Json(1234.567), "1234.567"},
        {Json(0.1 + 0.2), "0.3"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Json(std::numeric_limits<double>::infinity()), "null"},
        {Json(true), "true"},
        {Json(nullptr), "null"},
    };
    // Doubles are written without exponent or trailing zeros: 1e20 comes out in full and 810001.0
    // without a point. The sum 0.1 + 0.2 is 0.30000000000000004 in binary and is rounded to 0.3.
    // NaN and infinity have no JSON form and become null.
    for (const auto& c : casos) EXPECT_EQ(json::compactText(c.v), c.out);
}

TEST(JsonText, ParseGivesNothingForTextThatIsNotJson) {
    // Empty and blank text, a web page, an object left open, single quotes and bytes that are not
    // UTF-8 all give no value, and no exception escapes.
    for (const char* t : {"", "   ", "<html></html>", "{\"result\":1", "{'a':1}", "\xff\xfe"})
        EXPECT_FALSE(json::parse(t).has_value()) << t;
    auto ok = json::parse(" {\"result\":1,\"status\":\"OK\"} ");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ((*ok)["status"], "OK");
}

namespace {

// `depth` arrays one inside the other, the innermost holding `inner`.
std::string nestedText(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Builds from the inside out: depth 2 starts at 1, then gives [1], then [[1]]. Each level is moved
// into the next, since a copy would recurse through all levels already built.
Json nestedDocument(std::size_t depth) {
    Json j = 1;
    for (std::size_t i = 0; i < depth; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(j));
        j = std::move(outer);
    }
    return j;
}

} // namespace

TEST(JsonText, TextNestedDeeperThanTheLimitIsNotRead) {
    struct {
        const char* name;
        std::string text;
        bool read;
    } const casos[] = {
        {"at the limit", nestedText(json::kMaxDepth), true},
        {"objects at the limit",
         [] {
             std::string t;
             // Objects count as levels just as arrays do, one for each opening brace.
             for (std::size_t i = 0; i < json::kMaxDepth; ++i) t += "{\"a\":";
             return t + "1" + std::string(json::kMaxDepth, '}');
         }(),
         true},
        {"one past the limit", nestedText(json::kMaxDepth + 1), false},
        // 200 KB of brackets: the answer that once ran the stack out.
        {"100,000 deep", nestedText(100000), false},
        {"100,000 deep, never closed", std::string(100000, '['), false},
        {"brackets inside strings do not count", "{\"s\":\"" + std::string(100000, '[') + "\\\"{{\"}", true},
        // The string ends after an escaped backslash: what follows counts.
        {"after a string ending in a backslash", "[\"\\\\\"," + nestedText(json::kMaxDepth) + "]", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // In the string row the escaped quote does not end the string, so none of its brackets
        // count. In the last row the string does end, and the outer bracket plus kMaxDepth more is
        // one level too many.
        const auto doc = json::parse(c.text);
        EXPECT_EQ(doc.has_value(), c.read);
    }
    // A smaller limit for a caller that expects flat answers.
    EXPECT_TRUE(json::parse(nestedText(3), 3).has_value());
    // With a limit of 3, [[[1]]] is read and [[[[1]]]] is not: the limit is the deepest level
    // still accepted.
    EXPECT_FALSE(json::parse(nestedText(4), 3).has_value());
}

TEST(JsonText, DocumentNestedDeeperThanTheLimitIsNotWritten) {
    const Json atLimit = nestedDocument(json::kMaxDepth);
    // The compact form of the nested document is the very text nestedText builds, so both helpers
    // mean the same by depth.
    EXPECT_EQ(json::compactText(atLimit), nestedText(json::kMaxDepth));
    EXPECT_EQ(json::parse(json::readableText(atLimit)), atLimit);

    // One past the limit checks the exact boundary; 100,000 checks that the writer stops with an
    // exception rather than recursing all the way down.
    for (const std::size_t depth : {json::kMaxDepth + 1, std::size_t{100000}}) {
        SCOPED_TRACE(depth);
        Json deep = nestedDocument(depth);
        EXPECT_THROW(json::compactText(deep), json::DepthError);
        EXPECT_THROW(json::readableText(deep), json::DepthError);
        // (Moved, not copied: the library copies recursively.)
        Json object = Json::object();
        object["dados"] = std::move(deep);
        // The depth has to be found below an object's member as well, not only in arrays at the
        // top.
        EXPECT_THROW(json::compactText(object), json::DepthError);
    }
}

} // namespace JsonTextTest
