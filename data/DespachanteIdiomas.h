#pragma once
// The language dispatcher of the module's forms: the languages it knows (numbered from 1),
// the active one, and the translation tables bound to it. Changing the active language
// tells every bound table at once, so open forms re-translate their texts.
#include <functional>
#include <map>
#include <string>
#include <vector>

class TDespachanteIdiomas {
public:
    using Ouvinte = std::function<void(int idioma)>;

    explicit TDespachanteIdiomas(std::vector<std::string> idiomas);
    TDespachanteIdiomas(const TDespachanteIdiomas&) = delete;
    TDespachanteIdiomas& operator=(const TDespachanteIdiomas&) = delete;

    const std::vector<std::string>& Idiomas() const { return idiomas_; }
    int NumeroIdiomas() const { return static_cast<int>(idiomas_.size()); }
    // 1-based: 1 is the first language.
    int IdiomaAtivo() const { return ativo_; }
    // A number outside the known languages selects the first one. The bound tables are told
    // only when the language actually changes.
    void DefineIdiomaAtivo(int idioma);

    // Binds a translation table; the returned number unbinds it.
    int Registra(Ouvinte ouvinte);
    void Remove(int registro);

private:
    std::vector<std::string> idiomas_;
    int ativo_ = 1;
    int proximo_ = 1;
    std::map<int, Ouvinte> ouvintes_;
};
