/*
 * Checks text helpers that work on UTF-8 in std::string but count positions and lengths in
 * characters, with the first character at 1. A search answers 0 when nothing is found, and an
 * index or count outside the text gives a shorter or unchanged result instead of an exception.
 * Upper and lower case cover accented letters, and so do the comparisons that ignore case. The
 * helpers return new text, except Delete and Insert, which change the string they are given.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Strings.h"

namespace StringsTest {

using namespace rtl;

TEST(Copy, OneBasedCharactersLikeThePositionsOnPaper) {
    // An access key: 44 digits; the issuer's CNPJ is characters 7 to 20.
    const std::string key = "35261212345678000190550010000012341000012347";
    EXPECT_EQ(Copy(key, 7, 14), "12345678000190");
    EXPECT_EQ(Copy(key, 23, 3), "001");
    const struct {
        const char* s;
        long long index, count;
        const char* expected;
    } cases[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 4, 100, "def"}, {"abcdef", 7, 1, ""},  {"abcdef", 0, 2, "ab"},
        {"abcdef", -5, 2, "ab"}, {"abcdef", 2, 0, ""},      {"abcdef", 2, -1, ""}, {"", 1, 1, ""},
        {"Ração", 2, 3, "açã"},  {"Ração", 5, 1, "o"},      {"ÍMPAR", 1, 1, "Í"},
    };
    // An index below 1 counts as 1 and leaves the count whole, so (0, 2) and (-5, 2) both give
    // "ab". Characters 2 to 4 of "Ração" are three characters but five bytes, so cutting by bytes
    // would split a letter.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.s << " " << c.index << " " << c.count);
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected);
    }
    EXPECT_EQ(Length("Ração"), 5u);
    EXPECT_EQ(Length(""), 0u);
    EXPECT_EQ(LeftStr("Ração", 3), "Raç");
    EXPECT_EQ(RightStr("Ração", 2), "ão");
    EXPECT_EQ(RightStr("ab", 5), "ab");
}

TEST(Pos, OneBasedAndZeroWhenAbsent) {
    EXPECT_EQ(Pos("PROTHEUS", "ERP PROTHEUS 12"), 5u);
    EXPECT_EQ(Pos("x", "abc"), 0u);
    EXPECT_EQ(Pos("", "abc"), 0u);
    EXPECT_EQ(Pos("a", ""), 0u);
    EXPECT_EQ(Pos("o", "Ração"), 5u);
    // The third argument is where the search starts, but the answer still counts from the start of
    // the text: from position 3 the next "a" of "banana" is character 4.
    EXPECT_EQ(Pos("a", "banana", 3), 4u);
    EXPECT_EQ(Pos("a", "banana", 7), 0u);
    EXPECT_EQ(Pos("?", "ABC?"), 4u);
}

// The steps edit one string in turn, so each expected text depends on the step before it. Index 0
// leaves the text alone here, while Copy takes it as 1; an insert position past the end appends.
TEST(DeleteInsert, EditByCharacterPosition) {
    std::string s = "Ração";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "Rão");
    Insert("aç", s, 2);
    EXPECT_EQ(s, "Ração");
    Insert("!", s, 100);
    EXPECT_EQ(s, "Ração!");
    Delete(s, 0, 3);
    EXPECT_EQ(s, "Ração!");
    Delete(s, 6, 10);
    EXPECT_EQ(s, "Ração");
}

TEST(Trim, BlanksAndControlCharacters) {
    EXPECT_EQ(Trim("  abc \t\r\n"), "abc");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(" a b "), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim(" Ração "), "Ração"); // accented bytes are not blanks
}

TEST(UpperCase, HandlesAccents) {
    const struct {
        const char* in;
        const char* upper;
    } cases[] = {
        {"ímpar", "ÍMPAR"},
        {"ração", "RAÇÃO"},
        {"São Paulo", "SÃO PAULO"},
        {"àâêôõüñ", "ÀÂÊÔÕÜÑ"},
        {"abc123", "ABC123"},
        {"", ""},
        {"ÿ", "Ÿ"},
        {"ß", "ß"},
        {"ł", "Ł"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UpperCase(c.in), c.upper);
        // Both sides are lowered because mixed case such as "São Paulo" cannot be had back from
        // its upper form.
        EXPECT_EQ(LowerCase(c.upper), LowerCase(c.in));
    }
    EXPECT_EQ(LowerCase("ÍMPAR"), "ímpar");
    // Bytes that are not UTF-8 pass through untouched.
    EXPECT_EQ(UpperCase("a\xff"
                        "b"),
              "A\xff"
              "B");
    EXPECT_TRUE(SameText("Ímpar", "íMPAR"));
    EXPECT_FALSE(SameText("impar", "ímpar"));
    EXPECT_TRUE(ContainsText("Integração Protheus", "PROTHEUS"));
    EXPECT_TRUE(StartsText("tol", "TOLEDO"));
    EXPECT_TRUE(EndsText("EDO", "toledo"));
    // Plain byte order would put "abc" after "ABD", since small letters have the higher codes; the
    // sign is negative only once case is folded.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("ação", "AÇÃO"), 0);
}

TEST(StringReplace, FirstOrAllAndIgnoringCase) {
    EXPECT_EQ(StringReplace("1.234.567", ".", ""), "1234567");
    // Flags of 0 replace the first match only, while leaving the argument out replaces them all.
    // rfIgnoreCase on its own therefore also stops after one match.
    EXPECT_EQ(StringReplace("1.234.567", ".", "", 0), "1234.567");
    EXPECT_EQ(StringReplace("Peso peso PESO", "peso", "x", rfReplaceAll | rfIgnoreCase), "x x x");
    EXPECT_EQ(StringReplace("Ação ação", "AÇÃO", "y", rfIgnoreCase), "y ação");
    EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
    // Text just put in is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(StringReplace("aaa", "a", "aa"), "aaaaaa");
}

TEST(QuotedStr, DoublesEmbeddedQuotes) {
    EXPECT_EQ(QuotedStr("D'Ávila"), "'D''Ávila'");
    EXPECT_EQ(QuotedStr(""), "''");
    // Of the three leading quotes the first opens the literal and the other two stand for the one
    // quote in the text.
    EXPECT_EQ(QuotedStr("'; DROP TABLE x; --"), "'''; DROP TABLE x; --'");
    EXPECT_EQ(QuotedStr("Nome", '"'), "\"Nome\"");
    EXPECT_EQ(QuotedStr("a\"b", '"'), "\"a\"\"b\"");
}

TEST(Repeat, CountsBelowOneGiveNothing) {
    EXPECT_EQ(StringOfChar(' ', 4), "    ");
    EXPECT_EQ(StringOfChar(' ', 0), "");
    EXPECT_EQ(StringOfChar(' ', -3), "");
    EXPECT_EQ(DupeString("ab", 3), "ababab");
    EXPECT_EQ(DupeString("ab", -1), "");
}

TEST(SplitString, KeepsEmptyPieces) {
    EXPECT_EQ(SplitString("a;;b", ';'), (std::vector<std::string>{"a", "", "b"}));
    // Empty text gives one empty piece, not an empty list, so there is one piece more than there
    // are separators.
    EXPECT_EQ(SplitString("", ';'), (std::vector<std::string>{""}));
}

TEST(Encodings, Latin1AndUtf8RoundTrip) {
    const std::string latin1 = "Ra\xe7\xe3o \x80";
    // Byte 0x80 becomes the euro sign, which is the Windows-1252 reading; in ISO 8859-1 it is a
    // control code.
    const std::string utf8 = Latin1ToUtf8(latin1);
    EXPECT_EQ(utf8, "Ração €");
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_FALSE(IsValidUtf8(latin1));
    EXPECT_EQ(Utf8ToLatin1(utf8), latin1);
    // A character with no single-byte form becomes one question mark, not one for each of its
    // three bytes.
    EXPECT_EQ(Utf8ToLatin1("日本"), "??");
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));     // overlong
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80")); // surrogate
    EXPECT_FALSE(IsValidUtf8("\xe2\x82"));     // cut short
    EXPECT_EQ(U32ToUtf8(Utf8ToU32("a\xffÇ")), "a\xffÇ");
}

TEST(RemoveAccents, PlainLettersForPrintersWithoutAccents) {
    EXPECT_EQ(RemoveAccents("Ração Açúcar São Ñandú"), "Racao Acucar Sao Nandu");
    EXPECT_EQ(RemoveAccents("ÀÉÎÕÜÇ àéîõüç ÿ"), "AEIOUC aeiouc y");
    EXPECT_EQ(RemoveAccents("plain 123"), "plain 123");
    EXPECT_EQ(RemoveAccents("ß×"), "ß×"); // no plain letter: kept
}

} // namespace StringsTest
