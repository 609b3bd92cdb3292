// The start of the reliability tests that run the engine inside the test process.

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/aktualizacja.h"
#include "shared/log.h"
#include "tests/niezawodnosc/stanowisko.h"

namespace zimbrel::testy {

// Release 1 published, an empty data folder, the log beside it and settings that trust the test
// nginx. A fixture's own SetUp calls this first and stops when `gotowe()` is false.
class WProcesie : public ZDwomaWydaniami {
  protected:
    void SetUp() override {
        ZDwomaWydaniami::SetUp();
        if (!gotowe()) return;
        dane = w.tmp / "dane";
        std::filesystem::create_directories(dane);
        ustawSciezkeLogu(w.tmp / "zimbrel-start.log");
        ustawienia.siec.plikCA = w.nginx->plikCA();
    }
    void TearDown() override { ustawSciezkeLogu(""); }

    // One update of `dane` from `adresy` with settings `u`; `potrzeba`, when given, receives
    // the space the run asked for.
    Stan aktualizuj(std::vector<std::string> adresy, const UstawieniaSilnika& u,
                    std::int64_t* potrzeba = nullptr) {
        Aktualizacja a(
            dane, std::move(adresy), true, [] { return false; }, u);
        Postep postep;
        Stan s = a.aktualizuj(false, true, postep);
        if (potrzeba) *potrzeba = a.potrzeba();
        return s;
    }
    // Release 1 is whole (rebuild copies aside) and its quick check passes.
    void wydanie1Cale() {
        EXPECT_EQ(roznice(bezKopii(plikiGry(dane)), plikiFolderu(w.zrodlo1)), "");
        Aktualizacja a(
            dane, {}, true, [] { return false; }, ustawienia);
        EXPECT_EQ(a.numer(), 1);
        EXPECT_TRUE(a.sladyZgodne());
    }
    std::string log() { return czytajPlik(w.tmp / "zimbrel-start.log"); }

    std::string dane;
    UstawieniaSilnika ustawienia;
};

}  // namespace zimbrel::testy
