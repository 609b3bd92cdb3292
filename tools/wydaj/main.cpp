// zimbrel-wydaj: makes release keys, publishes a game folder into a store, checks a store.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "shared/hex.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/sprawdzanie.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {
namespace {

constexpr char pomocOgolna[] =
    "usage: zimbrel-wydaj COMMAND [OPTIONS]\n"
    "\n"
    "Turns a game folder into a release that any static HTTPS server can serve.\n"
    "\n"
    "commands:\n"
    "  klucz PLIK        create a new P-256 release key pair\n"
    "  wydaj ...         publish a release of a game folder into a store folder\n"
    "  sprawdz ...       check a store as a client would\n"
    "\n"
    "zimbrel-wydaj COMMAND --help describes each command.\n";

constexpr char pomocKlucz[] =
    "usage: zimbrel-wydaj klucz PLIK\n"
    "\n"
    "Creates a new P-256 key pair, writes the private key as PEM to PLIK (mode 0600; an existing\n"
    "file is never overwritten) and prints the public key as the 128 hexadecimal characters\n"
    "that the build setting ZIMBREL_KLUCZ_WYDANIA takes. Keep PLIK secret.\n";

constexpr char pomocWydaj[] =
    "usage: zimbrel-wydaj wydaj --klucz PLIK --gra FOLDER --program PLIK --numer N\n"
    "                     [--adres ADRES]... [--poziom L] [--wymus-numer] [--watki N] MAGAZYN\n"
    "\n"
    "Publishes release N of the game folder into the store folder MAGAZYN: chunk objects under\n"
    "k/, the manifest under spis/, and last the signed descriptor wydanie-mac.txt. Objects the\n"
    "store already holds are not written again, so releases share them.\n"
    "\n"
    "  --klucz PLIK     the P-256 private key (PEM), as made by 'klucz' or 'openssl genpkey'\n"
    "  --gra FOLDER     the game folder; every file below it is published\n"
    "  --program PLIK   the start program's executable for this release (one chunk)\n"
    "  --numer N        the release number; higher than the one the store publishes now\n"
    "  --adres ADRES    a server base address for the descriptor (https://.../); repeatable\n"
    "  --poziom L       zstd level, 1 to 22 (default 6)\n"
    "  --wymus-numer    publish even when N is not higher than the store's current number,\n"
    "                   or when the store's descriptor is not signed with this key\n"
    "  --watki N        threads for chunking and packing (default: one per core)\n";

constexpr char pomocSprawdz[] =
    "usage: zimbrel-wydaj sprawdz (--publiczny HEX | --klucz PLIK) [--watki N] MAGAZYN\n"
    "\n"
    "Checks the store folder MAGAZYN as a client would: the descriptor's signature and fields,\n"
    "the manifest's digest and syntax, and that every object it names exists and unpacks to its\n"
    "size and digest. Prints what it checked and every problem; exits 1 when anything is wrong.\n"
    "\n"
    "  --publiczny HEX  the public key: 128 hexadecimal characters (ZIMBREL_KLUCZ_WYDANIA)\n"
    "  --klucz PLIK     or the private key (PEM) whose public half to use\n";

// The command line after the command word: options with values, flags and free words.
struct Argumenty {
    std::vector<std::pair<std::string, std::string>> opcje;
    std::vector<std::string> flagi;
    std::vector<std::string> slowa;
};

// Splits `args` by the option names that take a value and the flags. False with `blad` set on
// an unknown option or a missing value.
bool rozbierz(const std::vector<std::string>& args, const std::vector<std::string>& zWartoscia,
              const std::vector<std::string>& flagi, Argumenty& a, std::string* blad) {
    auto jest = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--") {
            a.slowa.insert(a.slowa.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (!s.starts_with("--") || s.size() == 2) {
            a.slowa.push_back(s);
            continue;
        }
        auto rowna = s.find('=');
        std::string nazwa = s.substr(0, rowna);
        if (jest(flagi, nazwa) && rowna == std::string::npos) {
            a.flagi.push_back(nazwa);
        } else if (jest(zWartoscia, nazwa)) {
            if (rowna != std::string::npos) {
                a.opcje.emplace_back(nazwa, s.substr(rowna + 1));
            } else if (i + 1 < args.size()) {
                a.opcje.emplace_back(nazwa, args[++i]);
            } else {
                *blad = nazwa + " needs a value";
                return false;
            }
        } else {
            *blad = "unknown option " + nazwa;
            return false;
        }
    }
    return true;
}

std::optional<std::string> opcja(const Argumenty& a, const std::string& nazwa) {
    std::optional<std::string> w;
    for (const auto& [n, v] : a.opcje)
        if (n == nazwa) w = v;
    return w;
}

bool flaga(const Argumenty& a, const std::string& nazwa) {
    return std::find(a.flagi.begin(), a.flagi.end(), nazwa) != a.flagi.end();
}

// A whole decimal number, or nothing.
std::optional<std::int64_t> liczba(const std::string& s) {
    std::int64_t v = 0;
    auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (e != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

int zly(const std::string& komunikat, const char* pomoc) {
    std::cerr << "zimbrel-wydaj: " << komunikat << "\n\n" << pomoc;
    return 2;
}

int blad(const std::string& komunikat) {
    std::cerr << "zimbrel-wydaj: " << komunikat << "\n";
    return 1;
}

bool pomoc(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           std::find(args.begin(), args.end(), "-h") != args.end();
}

int klucz(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocKlucz;
        return 0;
    }
    Argumenty a;
    std::string b;
    if (!rozbierz(args, {}, {}, a, &b)) return zly(b, pomocKlucz);
    if (a.slowa.size() != 1) return zly("give exactly one key file", pomocKlucz);
    auto hex = utworzKlucz(a.slowa[0], &b);
    if (!hex) return blad(b);
    std::cout << *hex << "\n";
    std::cerr << "zimbrel-wydaj: private key written to " << a.slowa[0]
              << "; build the start program with -DZIMBREL_KLUCZ_WYDANIA=" << *hex << "\n";
    return 0;
}

// Shows files, bytes and rate on one terminal line, four times a second and once more when
// `stop` is requested.
void pokazPostep(const std::stop_token& stop, const PostepWydania& postep) {
    using Zegar = std::chrono::steady_clock;
    auto start = Zegar::now();
    for (bool dalej = true; dalej;) {
        for (int i = 0; i < 5 && !stop.stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dalej = !stop.stop_requested();
        auto s = postep.stan();
        double sek = std::chrono::duration<double>(Zegar::now() - start).count();
        double mib = static_cast<double>(s.bajty) / 1048576.0;
        std::fprintf(stderr, "\r  files %lld/%lld  %.0f/%.0f MiB  %.0f MiB/s   ",
                     static_cast<long long>(s.pliki), static_cast<long long>(s.plikiRazem), mib,
                     static_cast<double>(s.bajtyRazem) / 1048576.0, sek > 0 ? mib / sek : 0.0);
    }
    std::fprintf(stderr, "\n");
}

int wydajPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocWydaj;
        return 0;
    }
    Argumenty a;
    std::string b;
    if (!rozbierz(args,
                  {"--klucz", "--gra", "--program", "--numer", "--adres", "--poziom", "--watki"},
                  {"--wymus-numer"}, a, &b))
        return zly(b, pomocWydaj);
    UstawieniaWydania u;
    for (const char* o : {"--klucz", "--gra", "--program", "--numer"})
        if (!opcja(a, o)) return zly(std::string(o) + " is required", pomocWydaj);
    if (a.slowa.size() != 1) return zly("give exactly one store folder", pomocWydaj);
    u.klucz = *opcja(a, "--klucz");
    u.gra = *opcja(a, "--gra");
    u.program = *opcja(a, "--program");
    u.magazyn = a.slowa[0];
    auto numer = liczba(*opcja(a, "--numer"));
    if (!numer || *numer < 1)
        return zly("--numer must be a whole number of at least 1", pomocWydaj);
    u.numer = *numer;
    for (const auto& [n, v] : a.opcje)
        if (n == "--adres") u.adresy.push_back(v);
    if (auto p = opcja(a, "--poziom")) {
        auto l = liczba(*p);
        if (!l || *l < 1 || *l > 22) return zly("--poziom must be from 1 to 22", pomocWydaj);
        u.poziom = static_cast<int>(*l);
    }
    if (auto w = opcja(a, "--watki")) {
        auto l = liczba(*w);
        if (!l || *l < 1 || *l > 1024) return zly("--watki must be from 1 to 1024", pomocWydaj);
        u.watki = static_cast<unsigned>(*l);
    }
    u.wymusNumer = flaga(a, "--wymus-numer");

    PostepWydania postep;
    u.postep = &postep;
    auto start = std::chrono::steady_clock::now();
    WynikWydania w;
    {
        std::jthread pokaz;
        if (::isatty(STDERR_FILENO))
            pokaz = std::jthread([&](const std::stop_token& s) { pokazPostep(s, postep); });
        w = wydaj(u);
    }
    if (!w.ok()) return blad(w.blad);
    double sek = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("published release %lld into %s\n", static_cast<long long>(w.wydanie.numer),
                u.magazyn.c_str());
    std::printf("  files %lld, %lld bytes, %lld chunks\n", static_cast<long long>(w.pliki),
                static_cast<long long>(w.bajty), static_cast<long long>(w.kawalki));
    std::printf("  objects %lld, new %lld (%lld bytes written), already stored %lld\n",
                static_cast<long long>(w.obiekty), static_cast<long long>(w.noweObiekty),
                static_cast<long long>(w.noweBajty),
                static_cast<long long>(w.obiekty - w.noweObiekty));
    std::printf("  manifest spis/%s%s, start program %s\n", w.wydanie.spis.c_str(),
                w.wydanie.spisSpakowany > 0 ? ".z" : "",
                sciezkaKawalka(w.wydanie.launcher).c_str());
    std::printf("  %.2f s, %.0f MiB/s\n", sek,
                sek > 0 ? static_cast<double>(w.bajty) / 1048576.0 / sek : 0.0);
    return 0;
}

int sprawdzPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocSprawdz;
        return 0;
    }
    Argumenty a;
    std::string b;
    if (!rozbierz(args, {"--publiczny", "--klucz", "--watki"}, {}, a, &b))
        return zly(b, pomocSprawdz);
    if (a.slowa.size() != 1) return zly("give exactly one store folder", pomocSprawdz);
    std::string hex;
    if (auto p = opcja(a, "--publiczny")) {
        hex = *p;
    } else if (auto k = opcja(a, "--klucz")) {
        auto h = kluczPubliczny(*k, &b);
        if (!h) return blad(b);
        hex = *h;
    } else {
        return zly("--publiczny or --klucz is required", pomocSprawdz);
    }
    auto bajty = zHex(hex, 64);
    if (!bajty)
        return zly("--publiczny must be 128 lowercase hexadecimal characters", pomocSprawdz);
    KluczWydania klucz;
    std::copy(bajty->begin(), bajty->end(), klucz.begin());
    unsigned watki = 0;
    if (auto w = opcja(a, "--watki")) {
        auto l = liczba(*w);
        if (!l || *l < 1 || *l > 1024) return zly("--watki must be from 1 to 1024", pomocSprawdz);
        watki = static_cast<unsigned>(*l);
    }
    auto wynik = sprawdz(a.slowa[0], klucz, watki);
    for (const auto& s : wynik.sprawdzone) std::printf("ok: %s\n", s.c_str());
    for (const auto& s : wynik.bledy) std::printf("problem: %s\n", s.c_str());
    std::fflush(stdout);
    if (!wynik.ok()) {
        std::cerr << "zimbrel-wydaj: " << a.slowa[0] << ": " << wynik.bledy.size()
                  << " problem(s) found\n";
        return 1;
    }
    std::printf("%s: the store is sound\n", a.slowa[0].c_str());
    return 0;
}

int glowna(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << pomocOgolna;
        return 2;
    }
    std::string polecenie = args[0];
    args.erase(args.begin());
    if (polecenie == "--help" || polecenie == "-h" || polecenie == "help") {
        std::cout << pomocOgolna;
        return 0;
    }
    if (polecenie == "klucz") return klucz(args);
    if (polecenie == "wydaj") return wydajPolecenie(args);
    if (polecenie == "sprawdz") return sprawdzPolecenie(args);
    return zly("unknown command " + polecenie, pomocOgolna);
}

}  // namespace
}  // namespace zimbrel

int main(int argc, char** argv) {
    return zimbrel::glowna(argc, argv);
}
