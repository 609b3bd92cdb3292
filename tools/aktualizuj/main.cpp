// One update run of a data folder without a window:
//   zimbrel-aktualizuj --folder F --adres A [--adres B...] [--napraw] [--bez-programu]
//                      [--ca PLIK] [--bez-sprawdzania-gry]
// Shows the progress phases on stderr and prints the resulting state's name alone on the last
// line of stdout. Exit status: 0 for gotowe, else the state's raw value (64 for bad usage).
// The engine's log lines go to F + "/zimbrel-start.log", as in the start program.
// Whether the game runs is asked as the start program asks it, unless "--bez-sprawdzania-gry"
// says it does not, so that a benchmark is not disturbed by a game started elsewhere.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/aktualizacja.h"
#include "shared/log.h"
#include "shared/watki.h"
#include "start/gra_start.h"
#include "start/pomoc.h"

namespace zimbrel {
namespace {

constexpr int zleUzycie = 64;

constexpr char pomoc[] =
    "usage: zimbrel-aktualizuj --folder F --adres A [--adres B]... [--napraw] [--bez-programu]\n"
    "                          [--ca PLIK] [--bez-sprawdzania-gry] [--najwyzej KB/S]\n"
    "\n"
    "One update run of the data folder F against the update servers A, B... without a window,\n"
    "as the start program makes it. The progress phases go to stderr, the resulting state's\n"
    "name alone to the last line of stdout, the engine's log to F/zimbrel-start.log.\n"
    "Exit status: 0 for gotowe, else the state's raw value; 64 for bad usage.\n"
    "\n"
    "  --napraw               verify every file by its digest (a repair)\n"
    "  --bez-programu         do not look for a new start program\n"
    "  --ca PLIK              trust only this certificate authority (PEM)\n"
    "  --bez-sprawdzania-gry  do not ask whether the game runs\n"
    "  --najwyzej KB/S        receive at most this many kilobytes (1000 bytes) a second\n"
    "  --help, --version      this text, the version\n";

struct Opcje {
    std::string folder;
    std::vector<std::string> adresy;
    bool napraw = false;
    bool bezProgramu = false;
    std::string plikCA;
    bool sprawdzajGre = true;
    std::int64_t najwyzej = 0;  // bytes a second, 0: no cap
};

bool czytajOpcje(int argc, char** argv, Opcje& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool maWartosc = i + 1 < argc;
        if (a == "--folder" && maWartosc)
            o.folder = argv[++i];
        else if (a == "--adres" && maWartosc)
            o.adresy.emplace_back(argv[++i]);
        else if (a == "--ca" && maWartosc)
            o.plikCA = argv[++i];
        else if (a == "--najwyzej" && maWartosc)
            o.najwyzej = std::atoll(argv[++i]) * 1000;
        else if (a == "--napraw")
            o.napraw = true;
        else if (a == "--bez-programu")
            o.bezProgramu = true;
        else if (a == "--bez-sprawdzania-gry")
            o.sprawdzajGre = false;
        else
            return false;
    }
    return !o.folder.empty() && !o.adresy.empty();
}

// Whether the game runs: the start program's query, or "never" when told not to ask.
std::function<bool()> zapytanieOGre(bool sprawdzaj) {
    if (sprawdzaj) return [] { return dzialaGra(); };
    return [] { return false; };
}

const char* nazwaEtapu(std::int64_t a) {
    switch (a) {
        case 1:
            return "pobieranie";
        case 2:
            return "przygotowanie plików";
        case 3:
            return "sprawdzanie plików";
        default:
            return "";
    }
}

// Prints the progress phases on stderr while a run lasts: a line at every change of phase,
// and the amount done about once a second.
class Pokaz {
  public:
    explicit Pokaz(const Postep& postep) : postep_(postep) {
        watek_.uruchom([this] { petla(); });
    }
    ~Pokaz() {
        {
            std::lock_guard blokada(zamek_);
            koniec_ = true;
        }
        warunek_.notify_one();
        watek_.dolacz();
    }

  private:
    void petla() {
        std::int64_t etap = 0, pokazaneB = -1;
        int takty = 0;
        std::unique_lock blokada(zamek_);
        bool koniec = false;
        while (!koniec) {
            koniec =
                warunek_.wait_for(blokada, std::chrono::milliseconds(20), [&] { return koniec_; });
            std::int64_t a = postep_.a(), b = postep_.b(), c = postep_.c();
            bool pokaz =
                a != etap || (++takty % 50 == 0 && b != pokazaneB) || (koniec && b != pokazaneB);
            if (!pokaz) continue;
            etap = a;
            pokazaneB = b;
            if (a > 0) {
                std::fprintf(stderr, "%s: %lld / %lld MB\n", nazwaEtapu(a),
                             static_cast<long long>(b >> 20), static_cast<long long>(c >> 20));
            }
        }
    }

    const Postep& postep_;
    std::mutex zamek_;
    std::condition_variable warunek_;
    bool koniec_ = false;
    GrupaWatkow watek_;
};

int uruchom(int argc, char** argv) {
    if (auto kod = pomocLubWersja(argc, argv, pomoc, "zimbrel-aktualizuj", ZIMBREL_WERSJA))
        return *kod;
    Opcje o;
    if (!czytajOpcje(argc, argv, o)) {
        std::fprintf(stderr,
                     "zimbrel-aktualizuj: --folder and at least one --adres are needed "
                     "(see 'zimbrel-aktualizuj --help')\n");
        return zleUzycie;
    }
    while (o.folder.size() > 1 && o.folder.ends_with('/')) o.folder.pop_back();
    std::error_code blad;
    std::filesystem::create_directories(o.folder, blad);  // the log writer makes no folder
    ustawSciezkeLogu(o.folder + "/zimbrel-start.log");
    UstawieniaSilnika ustawienia;
    ustawienia.siec.plikCA = o.plikCA;
    ustawienia.siec.najwyzejNaSekunde = o.najwyzej;
    Aktualizacja silnik(o.folder, o.adresy, true, zapytanieOGre(o.sprawdzajGre), ustawienia);
    Postep postep;
    Stan stan;
    {
        Pokaz pokaz(postep);
        stan = silnik.aktualizuj(o.napraw, o.bezProgramu, postep);
    }
    if (stan == Stan::brakMiejsca) {
        std::fprintf(stderr, "potrzeba %lld bajtów\n", static_cast<long long>(silnik.potrzeba()));
    }
    std::printf("%s\n", std::string(nazwaStanu(stan)).c_str());
    return static_cast<int>(stan);
}

}  // namespace
}  // namespace zimbrel

int main(int argc, char** argv) {
    return zimbrel::uruchom(argc, argv);
}
