// The language dispatcher tells its bound tables when the language changes.
#include <gtest/gtest.h>

#include <vector>

#include "data/DespachanteIdiomas.h"
#include "data/U_DataModule_Library.h"

namespace {

TEST(DespachanteIdiomas, ChangesReachEveryBoundTableOnce) {
    TDataModule_Library dm;
    TDespachanteIdiomas& d = dm.siLangDispatcher_Main;
    EXPECT_EQ(d.Idiomas(), (std::vector<std::string>{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(d.IdiomaAtivo(), 1);

    std::vector<int> a, b;
    const int ra = d.Registra([&](int i) { a.push_back(i); });
    int rb = 0;
    // A table that unbinds itself while being told (its form is closing).
    rb = d.Registra([&](int i) {
        b.push_back(i);
        d.Remove(rb);
    });
    d.DefineIdiomaAtivo(3);
    d.DefineIdiomaAtivo(3);  // no change, nobody told
    d.DefineIdiomaAtivo(0);  // unknown: Portuguese
    d.Remove(ra);
    d.DefineIdiomaAtivo(2);
    EXPECT_EQ(a, (std::vector<int>{3, 1}));
    EXPECT_EQ(b, (std::vector<int>{3}));
    EXPECT_EQ(dm.Idioma(), 2);
    dm.DefineIdioma(4);
    EXPECT_EQ(dm.Idioma(), 1);
}

} // namespace
