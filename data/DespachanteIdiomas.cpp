#include "data/DespachanteIdiomas.h"

TDespachanteIdiomas::TDespachanteIdiomas(std::vector<std::string> idiomas) : idiomas_(std::move(idiomas)) {}

void TDespachanteIdiomas::DefineIdiomaAtivo(int idioma) {
    if (idioma < 1 || idioma > NumeroIdiomas()) idioma = 1;
    if (idioma == ativo_) return;
    ativo_ = idioma;
    // A table may unbind itself (its form closing) while being told: work on a copy.
    const auto ouvintes = ouvintes_;
    for (const auto& [registro, ouvinte] : ouvintes)
        if (ouvintes_.count(registro) && ouvinte) ouvinte(ativo_);
}

int TDespachanteIdiomas::Registra(Ouvinte ouvinte) {
    const int registro = proximo_++;
    ouvintes_.emplace(registro, std::move(ouvinte));
    return registro;
}

void TDespachanteIdiomas::Remove(int registro) { ouvintes_.erase(registro); }
