// Fuzz target: the manifest reader. Whatever it accepts must keep every limit of the format,
// checked here independently of the reader, and must read back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "release/spis.h"
#include "tests/fuzz/sprawdz.h"

namespace {

using zimbrel::fuzz::sprawdz;

constexpr std::int64_t kNajwiekszyKawalek = 33554432;

// 64 lowercase hexadecimal characters.
bool skrot(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// 1 to 200 bytes of letters, digits and "+-./@_"; no "/" at either end, no "..", no "//".
bool sciezka(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool znak = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("+-./@_").find(c) != std::string_view::npos;
        if (!znak) return false;
        if (i > 0 && (c == '.' || c == '/') && s[i - 1] == c) return false;
    }
    return true;
}

// The manifest text of `spis`, files in map order.
std::string tekstSpisu(const zimbrel::Spis& spis) {
    std::string t = "ZBSPIS1\n";
    for (const auto& [p, plik] : spis) {
        t += "p " + plik.sha + " " + std::to_string(plik.ile) + " " + p + "\n";
        for (const auto& k : plik.kawalki)
            t += "k " + k.sha + " " + std::to_string(k.ile) + " " + std::to_string(k.spakowane) + "\n";
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile) {
    using namespace zimbrel;
    std::optional<Spis> spis = czytajSpis(std::string_view(reinterpret_cast<const char*>(dane), ile));
    if (!spis) return 0;

    sprawdz(!spis->empty(), "a manifest lists at least one file");
    for (const auto& [p, plik] : *spis) {
        sprawdz(sciezka(p), "a path keeps to the allowed form");
        sprawdz(skrot(plik.sha), "a file's digest is 64 lowercase hex");
        sprawdz(plik.ile >= 0, "a file's length is at least 0");
        std::int64_t suma = 0;
        for (const auto& k : plik.kawalki) {
            sprawdz(skrot(k.sha), "a chunk's digest is 64 lowercase hex");
            sprawdz(k.ile >= 1 && k.ile <= kNajwiekszyKawalek, "a chunk's length is 1 to 2^25");
            sprawdz(k.spakowane >= 0 && k.spakowane <= kNajwiekszyKawalek,
                    "a chunk's packed length is 0 to 2^25");
            suma += k.ile;
        }
        sprawdz(suma == plik.ile, "a file's chunks add up to its length");
    }
    std::optional<Spis> znowu = czytajSpis(tekstSpisu(*spis));
    sprawdz(znowu.has_value() && *znowu == *spis, "the written manifest reads back the same");
    return 0;
}
