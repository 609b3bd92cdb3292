#include "engine/szybkie_sprawdzenie.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/stan_lokalny.h"
#include "release/tekst.h"
#include "shared/czytnik_linii.h"
#include "shared/deskryptor.h"
#include "shared/rownolegle.h"

namespace zimbrel {
namespace {

// Files asked about by one thread in a row.
constexpr std::size_t wBloku = 256;
// Records gathered before their files are asked about side by side.
constexpr std::size_t wPaczce = 16384;

// True when every `sciezki[i]` (relative to the open folder `folder`) is a regular file whose
// fingerprint is `slady[i]`; side by side in blocks, stopping at the first mismatch.
bool zgodneWFolderze(int folder, const std::vector<const char*>& sciezki,
                     const std::vector<Slad>& slady) {
    std::atomic<bool> zgodne{true};
    rownolegle((sciezki.size() + wBloku - 1) / wBloku, [&](std::size_t blok) {
        const std::size_t koniec = std::min(sciezki.size(), (blok + 1) * wBloku);
        for (std::size_t i = blok * wBloku; i < koniec && zgodne.load(std::memory_order_relaxed);
             ++i) {
            auto teraz = sladPliku(folder, sciezki[i]);
            if (!teraz || !(*teraz == slady[i])) zgodne.store(false);
        }
    });
    return zgodne.load();
}

// The next fingerprint record of ".stan", skipping what the reader skips; nothing at the end.
// `zly` is set on a line that is not UTF-8 (the reader refuses the whole file).
std::optional<LiniaStanu> nastepnySlad(CzytnikLinii& stan, bool& zly) {
    while (auto linia = stan.nastepna()) {
        if (!poprawneUtf8(*linia)) {
            zly = true;
            return std::nullopt;
        }
        LiniaStanu l = czytajLinieStanu(*linia);
        if (l.rodzaj == LiniaStanu::Rodzaj::slad) return l;
    }
    return std::nullopt;
}

}  // namespace

bool sladyZgodne(const std::string& gra, const Spis& spis, const Slady& slady) {
    // Both maps are in path order: one walk pairs every file with its record.
    if (spis.empty()) return true;
    std::vector<const char*> sciezki;
    std::vector<Slad> zapisane;
    sciezki.reserve(spis.size());
    zapisane.reserve(spis.size());
    auto zapisany = slady.begin();
    for (const auto& [sciezka, plik] : spis) {
        while (zapisany != slady.end() && zapisany->first < sciezka) ++zapisany;
        if (zapisany == slady.end() || zapisany->first != sciezka) return false;
        sciezki.push_back(sciezka.c_str());
        zapisane.push_back(zapisany->second);
    }
    Deskryptor folder(::open(gra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.otwarty() && zgodneWFolderze(folder.fd(), sciezki, zapisane);
}

Zgodnosc sladyZgodneZPlikow(const std::string& gra, const std::string& skrot) {
    auto spis = CzytnikLinii::otworz(gra + ".spis");
    auto stan = CzytnikLinii::otworz(gra + ".stan");
    if (!spis || !stan) return Zgodnosc::nieWiadomo;
    auto naglowek = stan->nastepna();
    if (!naglowek || !poprawneUtf8(*naglowek) || !numerZNaglowka(*naglowek, skrot))
        return Zgodnosc::nieWiadomo;
    auto pierwsza = spis->nastepna();
    if (!pierwsza || *pierwsza != "ZBSPIS1") return Zgodnosc::nieWiadomo;
    Deskryptor folder(::open(gra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    // A batch of records: their paths back to back, and their fingerprints.
    std::string sciezki;
    std::vector<std::size_t> gdzie;
    std::vector<Slad> slady;
    bool zgodne = folder.otwarty();
    auto sprawdzPaczke = [&] {
        if (zgodne && !slady.empty()) {
            std::vector<const char*> wskazniki;
            wskazniki.reserve(gdzie.size());
            for (std::size_t g : gdzie) wskazniki.push_back(sciezki.data() + g);
            zgodne = zgodneWFolderze(folder.fd(), wskazniki, slady);
        }
        sciezki.clear();
        gdzie.clear();
        slady.clear();
    };
    bool zly = false;
    while (auto linia = spis->nastepna()) {
        std::string_view w[4];
        if (slowa(*linia, w, 4) != 4 || w[0] != "p") continue;
        // Every file needs the next record to be its own; otherwise only the whole reading,
        // where a later record wins, can tell.
        auto slad = nastepnySlad(*stan, zly);
        if (!slad || slad->tekst != w[3]) return Zgodnosc::nieWiadomo;
        if (!zgodne) continue;  // the answer is known once the files have been walked whole
        gdzie.push_back(sciezki.size());
        sciezki.append(w[3]).push_back('\0');
        slady.push_back(slad->slad);
        if (slady.size() == wPaczce) sprawdzPaczke();
    }
    if (spis->blad() || nastepnySlad(*stan, zly) || zly || stan->blad())
        return Zgodnosc::nieWiadomo;
    sprawdzPaczke();
    return zgodne ? Zgodnosc::zgodne : Zgodnosc::rozne;
}

}  // namespace zimbrel
