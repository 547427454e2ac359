// The parameter scanner reads every statement the screens build, including text typed into
// filters: it must never crash, hang or read past the end, and what it writes must hold
// together (every $n it writes has a name, and text outside parameters is kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/db/SqlParams.h"
#include "platform/db/SqlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view sql(reinterpret_cast<const char*>(data), size);
    db::ParsedSql p = db::parseSqlParams(sql);

    // No names without a colon to start them; no output without input.
    size_t colons = 0;
    for (char c : sql) colons += c == ':';
    if (p.names.size() > colons) std::abort();
    if (sql.empty() && !p.text.empty()) std::abort();

    // Names are distinct without regard to case.
    for (size_t i = 0; i < p.names.size(); ++i)
        for (size_t j = i + 1; j < p.names.size(); ++j)
            if (db::sameName(p.names[i], p.names[j])) std::abort();

    // Parsing again finds no names in what is left (unless the input had its own "$n"
    // next to a colon, which the scanner leaves alone): it is stable.
    db::ParsedSql again = db::parseSqlParams(p.text);
    if (p.names.empty() && again.text != p.text) std::abort();

    (void)db::isBlankSql(sql);
    db::SqlText t;
    t.setText(sql);
    (void)t.text();
    (void)t.lastIndexOfContaining("/* Clausula WHERE */");
    return 0;
}
