#include "tools/wydaj/teksty.h"

namespace zimbrel {

std::string tekstSpisu(const Spis& spis) {
    std::string t = "ZBSPIS1\n";
    for (const auto& [sciezka, plik] : spis) {
        t += "p " + plik.sha + " " + std::to_string(plik.ile) + " " + sciezka + "\n";
        for (const auto& k : plik.kawalki)
            t += "k " + k.sha + " " + std::to_string(k.ile) + " " +
                 std::to_string(k.spakowane > 0 ? k.spakowane : 0) + "\n";
    }
    return t;
}

std::string tekstWydania(const Wydanie& w, const KluczPodpisu& klucz) {
    auto trojka = [](const std::string& sha, std::int64_t ile, std::int64_t spakowane) {
        return sha + " " + std::to_string(ile) + " " +
               std::to_string(spakowane > 0 ? spakowane : 0);
    };
    std::string t = "ZIMBREL1\n";
    t += "numer " + std::to_string(w.numer) + "\n";
    t += "spis " + trojka(w.spis, w.spisIle, w.spisSpakowany) + "\n";
    t += "launcher " + trojka(w.launcher.sha, w.launcher.ile, w.launcher.spakowane) + "\n";
    for (const auto& a : w.adresy) t += "adres " + a + "\n";
    std::string podpis = klucz.podpisz(t);
    if (podpis.empty()) return {};
    return t + "podpis " + podpis + "\n";
}

}  // namespace zimbrel
