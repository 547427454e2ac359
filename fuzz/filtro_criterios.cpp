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

// Reads one literal written by LiteralTextoSql back to its text; nullopt when it is not one.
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
        if (c == '\'' || (escape && c == '\\')) {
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
    const bool scs = size > 0 && (data[0] & 1);

    // Text: always a literal that reads back as the text.
    if (auto lit = LiteralTextoSql(all, scs)) {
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
    if (auto lista = ListaDentroSql(all, scs)) {
        const std::string& s = *lista;
        if (scs) {
            auto de_novo = ListaDentroSql(std::string_view(s).substr(1, s.size() - 2), scs);
            if (!de_novo || *de_novo != s) std::abort();
        }
        bool dentro = false;
        for (size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (dentro) {
                if (c == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
                else if (c == '\\' && !scs) ++i;
                else if (c == '\'') dentro = false;
                continue;
            }
            if (c == '\'') dentro = true;
            else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == ',' || c == ' ' || c == '(' ||
                       c == ')' || (c == 'E' && !scs)))
                std::abort();
        }
        if (dentro) std::abort();
    }

    // A whole criterion on each kind of field.
    for (db::FieldType t : {db::FieldType::String, db::FieldType::Float, db::FieldType::Date}) {
        for (const char* op : {"IGUAL", "CONTENDO", "ENTRE", "DENTRO", "NULO"}) {
            TCriterioFiltro c{"OU", "Campo", op, std::string(all), std::string(all)};
            TClausulaFiltro r = MontaClausulaFiltro({c}, [t](const std::string&) { return std::optional(t); }, scs);
            if (r.Resultado == TResultadoClausula::Ok && r.Linhas.size() != 3) std::abort();
            if (r.Resultado != TResultadoClausula::Ok && !r.Linhas.empty()) std::abort();
            for (const std::string& l : r.Linhas)
                if (l.find('\0') != std::string::npos) std::abort();
        }
    }
    return 0;
}
