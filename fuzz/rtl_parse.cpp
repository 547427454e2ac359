// Text that people type and peers send goes through these readers: none may
// crash, hang or read out of bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/EditMask.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // First line: a pattern or mask; the rest: the value text.
    const std::size_t nl = all.find('\n');
    // Without a newline the pattern is empty and the whole input is the value; "0.00\n12.5" gives
    // head "0.00" and text "12.5".
    const std::string_view head = nl == std::string_view::npos ? all.substr(0, 0) : all.substr(0, nl);
    const std::string_view text = nl == std::string_view::npos ? all : all.substr(nl + 1);
    // Bounds the pattern only; the value text may have any length.
    if (head.size() > 200) return 0;

    double d = 0;
    // d holds a parsed value only on success, so the formatters get numbers the reader accepted,
    // with the fuzzed head as their pattern.
    if (rtl::TryStrToFloat(text, d)) {
        (void)rtl::FormatFloat(std::string(head), d);
        (void)rtl::FloatToStr(d);
        (void)rtl::FloatToStrPlain(d);
        (void)rtl::RoundHalfEvenDecimals(d, 2);
        (void)rtl::TruncDecimals(d, 2);
    }
    (void)rtl::TryStrToFloatAny(text, d);
    std::int64_t i64;
    (void)rtl::TryStrToInt64(text, i64);

    rtl::TDateTime t;
    if (rtl::TryStrToDateTime(text, t)) {
        // ConvertError is an accepted answer to a bad pattern; any other exception leaves the
        // function and ends the run as a crash.
        try {
            (void)rtl::FormatDateTime(std::string(head), t);
        } catch (const rtl::ConvertError&) {
        }
    }
    if (auto s = rtl::TDateTime::tryFromSql(text)) (void)s->toSqlTimestamp();

    const rtl::Variant v(text);
    try {
        (void)v.toDouble();
    } catch (const rtl::ConvertError&) {
    }
    // In its own try, so that text refused as a number still reaches the date conversion.
    try {
        (void)v.toDateTime();
    } catch (const rtl::ConvertError&) {
    }

    const rtl::EditMask mask(head);
    // Types the text into the mask's empty text from position 0; value() then reads the edit text
    // this yields, not the raw input.
    const auto typed = mask.type(mask.emptyText(), 0, text);
    (void)mask.value(typed.editText);
    (void)mask.editText(text);
    (void)mask.fits(text);

    (void)rtl::UpperCase(text);
    (void)rtl::Copy(text, 3, 10);
    (void)rtl::Pos(head, text);
    (void)rtl::StringReplace(text, head, "x", rtl::rfReplaceAll | rtl::rfIgnoreCase);
    (void)rtl::RemoveAccents(text);
    (void)rtl::Utf8ToLatin1(text);
    return 0;
}
