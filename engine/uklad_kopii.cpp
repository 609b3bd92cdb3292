/*
 * Computes names by string work on paths and lookups in the two manifests. The result of
 * zajetyFolder feeds sciezkaKopii, and wlasnaNazwa undoes that mapping to recognise the names it
 * yields.
 */
#include "engine/uklad_kopii.h"

#include <string_view>

namespace zimbrel {

mode_t trybPliku(const std::string& sciezka) {
    return sciezka.find(".app/Contents/MacOS/") != std::string::npos ? 0755 : 0644;
}

std::string zajetyFolder(const std::string& sciezka, const Spis& stary, const Spis& mapa) {
    // Prefixes are tried from the outermost: dane/x/plik.pak gives dane, then dane/x.
    for (auto i = sciezka.find('/'); i != std::string::npos; i = sciezka.find('/', i + 1)) {
        std::string nad = sciezka.substr(0, i);
        if (stary.contains(nad) && !mapa.contains(nad)) return nad;
    }
    return {};
}

std::string sciezkaKopii(const std::string& sciezka, const std::string& zajety) {
    if (zajety.empty()) return sciezka + ".nowy";
    return zajety + ".nowy" + sciezka.substr(zajety.size()) + ".nowy";
}

bool folderSpisu(const Spis& spis, const std::string& sciezka) {
    // The slash keeps dan from matching dane/y.txt; as the manifest is sorted, one lookup is
    // enough.
    auto it = spis.lower_bound(sciezka + "/");
    return it != spis.end() && it->first.starts_with(sciezka + "/");
}

bool wlasnaNazwa(const Spis& stary, const Spis& mapa, const std::string& nazwa) {
    constexpr std::string_view kopia = ".nowy";
    auto znana = [&](std::string_view p) { return stary.contains(p) || mapa.contains(p); };
    if (nazwa.ends_with(kopia) && znana(std::string_view(nazwa).substr(0, nazwa.size() - 5))) {
        return true;
    }
    for (auto i = nazwa.find(".nowy/"); i != std::string::npos; i = nazwa.find(".nowy/", i + 1)) {
        std::string zajety = nazwa.substr(0, i);
        if (!znana(zajety)) continue;
        // For dane.nowy/x/plik.pak.nowy, zajety is dane and p ends as dane/x/plik.pak; dane.nowy/x
        // gives dane/x, which passes only as a folder.
        std::string p = zajety + nazwa.substr(i + kopia.size());
        if (p.ends_with(kopia)) p.resize(p.size() - kopia.size());
        return znana(p) || folderSpisu(mapa, p) || folderSpisu(stary, p);
    }
    return false;
}

}  // namespace zimbrel
