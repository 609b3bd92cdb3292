// The plain form of a fuzz target, for the normal build: runs the target's function once on every
// file named on the command line and on every file inside each folder named, in name order.
// A folder that does not exist is skipped. Exits 0 when every input has run and there was at
// least one; a broken property aborts the process, and the last name printed is the input that
// broke it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t ile);

namespace {

namespace fs = std::filesystem;

// The regular files of `sciezka`: itself when it is one, the files directly inside it when it
// is a folder, in name order; nothing otherwise.
std::vector<fs::path> pliki(const fs::path& sciezka) {
    std::error_code blad;
    if (fs::is_regular_file(sciezka, blad)) return {sciezka};
    std::vector<fs::path> wynik;
    if (!fs::is_directory(sciezka, blad)) return wynik;
    for (const auto& wpis : fs::directory_iterator(sciezka, blad))
        if (wpis.is_regular_file(blad)) wynik.push_back(wpis.path());
    std::sort(wynik.begin(), wynik.end());
    return wynik;
}

// The whole content of `plik`, or false when it cannot be read.
bool czytaj(const fs::path& plik, std::string& dane) {
    std::ifstream we(plik, std::ios::binary);
    if (!we) return false;
    dane.assign(std::istreambuf_iterator<char>(we), std::istreambuf_iterator<char>());
    return !we.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t uruchomione = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& plik : pliki(argv[i])) {
            std::string dane;
            if (!czytaj(plik, dane)) {
                std::fprintf(stderr, "cannot read %s\n", plik.c_str());
                return 1;
            }
            std::printf("%s\n", plik.c_str());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(dane.data()), dane.size());
            ++uruchomione;
        }
    }
    std::printf("%zu inputs ran\n", uruchomione);
    return uruchomione > 0 ? 0 : 1;
}
