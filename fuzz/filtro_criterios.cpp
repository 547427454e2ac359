// Filter criteria are typed by the user and pasted into a statement: whatever the bytes, what
// comes out is either refused or literals that read back as exactly what was typed, and no
// byte of the typed text ever stands outside a string literal as SQL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/C_FiltroGlobal2.h"

namespace {

// Reads one literal written by LiteralSql back to its text; nullopt when it is not one or when
// a backslash in it could meet a quote (a plain literal holds none; in the escape form each is
// the start of \134).
std::optional<std::string> le(std::string_view lit) {
    bool escape = false;
    if (lit.size() >= 1 && lit[0] == 'E') {
        escape = true;
        lit.remove_prefix(1);
    }
    if (lit.size() < 2 || lit.front() != '\'' || lit.back() != '\'') return std::nullopt;
    lit = lit.substr(1, lit.size() - 2);
    std::string r;
    for (size_t i = 0; i < lit.size(); ++i) {
        char c = lit[i];
        if (c == '\\') {
            if (!escape || lit.substr(i, 4) != "\\134") return std::nullopt;
            i += 3;
        } else if (c == '\'') {
            if (i + 1 >= lit.size() || lit[i + 1] != c) return std::nullopt;
            ++i;
        }
        r += c;
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Text: always a literal that reads back as the text.
    if (auto lit = LiteralSql(all)) {
        auto back = le(*lit);
        if (!back || *back != all) std::abort();
    } else if (all.find('\0') == std::string_view::npos) {
        std::abort();
    }

    // Numbers: only digits, one point and a leading minus.
    if (auto num = LiteralNumeroSql(all)) {
        for (char c : *num)
            if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) std::abort();
    }

    // The IN list: rebuilding it again gives the same list; outside literals only digits,
    // signs, points, commas, blanks and the parentheses.
    if (auto lista = ListaDentroSql(all)) {
        const std::string& s = *lista;
        // (a list holding an escape-form literal is not one the user could have typed back)
        if (s.find("E'") == std::string::npos) {
            auto de_novo = ListaDentroSql(std::string_view(s).substr(1, s.size() - 2));
            if (!de_novo || *de_novo != s) std::abort();
        }
        bool dentro = false;
        for (size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (dentro) {
                if (c == '\'' && i + 1 < s.size() && s[i + 1] == '\'')
                    ++i;
                else if (c == '\\' && s.compare(i, 4, "\\134") != 0)
                    std::abort();
                else if (c == '\'')
                    dentro = false;
                continue;
            }
            if (c == '\'')
                dentro = true;
            else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == ',' || c == ' ' || c == '(' || c == ')' ||
                       (c == 'E' && i + 1 < s.size() && s[i + 1] == '\'')))
                std::abort();
        }
        if (dentro) std::abort();
    }

    // A whole criterion on each kind of field.
    for (db::FieldType t : {db::FieldType::String, db::FieldType::Float, db::FieldType::Date}) {
        for (const char* op : {"IGUAL", "CONTENDO", "ENTRE", "DENTRO", "NULO"}) {
            TCriterioFiltro c{"OU", "Campo", op, std::string(all), std::string(all)};
            TClausulaFiltro r = MontaClausulaFiltro({c}, [t](const std::string&) { return std::optional(t); });
            if (r.Resultado == TResultadoClausula::Ok && r.Linhas.size() != 3) std::abort();
            if (r.Resultado != TResultadoClausula::Ok && !r.Linhas.empty()) std::abort();
            for (const std::string& l : r.Linhas)
                if (l.find('\0') != std::string::npos) std::abort();
        }
    }
    return 0;
}
