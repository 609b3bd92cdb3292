// zimbrel-wydaj: makes release keys, publishes a game folder into a store, checks a store.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "shared/hex.h"
#include "shared/plik.h"
#include "shared/watki.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/json.h"
#include "tools/wydaj/klient_put.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/lista.h"
#include "tools/wydaj/sprawdzanie.h"
#include "tools/wydaj/sprzatanie.h"
#include "tools/wydaj/wydawca.h"
#include "tools/wydaj/wysylanie.h"

namespace zimbrel {
namespace {

// Printed on standard output by `glowna` for `--help`, `-h` or `help` with no further word. The
// command names here are repeated in `pomocPolecenia` and in the dispatch at the end of `glowna`,
// so a new or renamed command has to be changed in all three places.
constexpr char pomocOgolna[] =
    "usage: zimbrel-wydaj COMMAND [OPTIONS]\n"
    "\n"
    "Turns a game folder into a release that any static HTTPS server can serve.\n"
    "\n"
    "commands:\n"
    "  klucz PLIK        create a new P-256 release key pair\n"
    "  wydaj ...         publish a release of a game folder into a store folder\n"
    "  sprawdz ...       check a store, or what a server serves, as a client would\n"
    "  wyslij ...        copy a store to a server, the descriptor last\n"
    "  sprzataj ...      remove what no kept release needs from a store\n"
    "  przywroc ...      publish an earlier release again under a new number\n"
    "  lista MAGAZYN     list the releases a store keeps\n"
    "\n"
    "wydaj, sprawdz, sprzataj, przywroc and lista take --json: one JSON object on standard\n"
    "output, with \"ok\" and, on a failure, \"error\".\n"
    "\n"
    "zimbrel-wydaj help COMMAND (or COMMAND --help) describes each command;\n"
    "zimbrel-wydaj --version prints the version.\n";

// Each command prints its own text when `pomoc` finds `--help` or `-h` among its arguments, and
// `pomocPolecenia` returns the same text for `help COMMAND`.
constexpr char pomocKlucz[] =
    "usage: zimbrel-wydaj klucz PLIK\n"
    "\n"
    "Creates a new P-256 key pair, writes the private key as PEM to PLIK (mode 0600; an existing\n"
    "file is never overwritten) and prints the public key as the 128 hexadecimal characters\n"
    "that the build setting ZIMBREL_KLUCZ_WYDANIA takes. Keep PLIK secret.\n";

// The ranges stated here are enforced in `wydajPolecenie` (`--poziom` 1 to 22), but the defaults
// are not set there: an absent `--poziom` or `--watki` leaves the field of `UstawieniaWydania` as
// it was constructed.
constexpr char pomocWydaj[] =
    "usage: zimbrel-wydaj wydaj --klucz PLIK --gra FOLDER --program PLIK --numer N\n"
    "                     [--adres ADRES]... [--poziom L] [--wymus-numer] [--wymus-klucz]\n"
    "                     [--watki N] [--czekaj SEKUNDY] [--klucz-programu PLIK] [--proba]\n"
    "                     [--json] MAGAZYN\n"
    "\n"
    "Publishes release N of the game folder into the store folder MAGAZYN: chunk objects under\n"
    "k/, the manifest under spis/, a copy of the descriptor under historia/, and last the signed\n"
    "descriptor wydanie-mac.txt. Objects the store already holds are reused only when their\n"
    "bytes check out, so releases share them; a damaged one is written again. One publisher at a\n"
    "time: a second one waits for the store's lock.\n"
    "\n"
    "  --klucz PLIK     the P-256 private key (PEM), as made by 'klucz' or 'openssl genpkey';\n"
    "                   - reads it from standard input\n"
    "  --gra FOLDER     the game folder; every file below it is published\n"
    "  --program PLIK   the start program's executable for this release (one chunk):\n"
    "                   Zimbrel.app/Contents/MacOS/Zimbrel, never the game\n"
    "  --numer N        the release number; higher than the one the store publishes now\n"
    "  --adres ADRES    a server base address for the descriptor (https://.../, or http://\n"
    "                   to a local host only); repeatable\n"
    "  --poziom L       zstd level, 1 to 22 (default 6)\n"
    "  --wymus-numer    publish even when N is not higher than the store's current number\n"
    "  --wymus-klucz    publish even when the store's descriptor is not signed with this key\n"
    "  --watki N        threads for chunking and packing (default: one per core)\n"
    "  --czekaj SEKUNDY when another run holds the store, give up after this long\n"
    "  --klucz-programu PLIK  a key rotation: the new key (PEM) the start program must trust\n"
    "                   instead of --klucz (see the README)\n"
    "  --proba          a dry run: every check and the files cut, nothing written; says what\n"
    "                   would be new and what a client on the current release would download\n"
    "  --json           the result as one JSON object on standard output\n";

// Two combinations are refused by `sprawdzPolecenie` although the usage line does not spell them
// out: `--wszystkie` with an address, and `--wszystkie` with `--probka`.
constexpr char pomocSprawdz[] =
    "usage: zimbrel-wydaj sprawdz (--publiczny HEX | --klucz PLIK) [--wszystkie] [--watki N]\n"
    "                       [--ca PLIK] [--probka N] [--json] (MAGAZYN | https://SERVER/PATH/)\n"
    "\n"
    "Checks the store folder MAGAZYN, or the store a server serves at an address, as a client\n"
    "would: the descriptor's signature and fields, the manifest's digest and syntax, and that\n"
    "every object it names exists and unpacks to its size and digest. Prints the release it\n"
    "checked and what it found, and \"ok\" only when nothing is wrong; else every problem, and\n"
    "exits 1.\n"
    "\n"
    "  --publiczny HEX  the public key: 128 hexadecimal characters (ZIMBREL_KLUCZ_WYDANIA)\n"
    "  --klucz PLIK     or the private key (PEM) whose public half to use\n"
    "  --wszystkie      check every release of the store folder's history too\n"
    "  --watki N        threads for checking (default: one per core)\n"
    "  --ca PLIK        for an address: trust only this certificate authority (PEM)\n"
    "  --probka N       check only N chunk objects, chosen at random (a quick look)\n"
    "  --json           the result as one JSON object on standard output\n";

constexpr char pomocWyslij[] =
    "usage: zimbrel-wydaj wyslij [--ca PLIK] MAGAZYN CEL\n"
    "\n"
    "Copies the store folder MAGAZYN to the server CEL in an order that never announces a\n"
    "release before its objects: the chunk objects and manifests first, then the history, the\n"
    "descriptor wydanie-mac.txt last. Each file appears there whole, and only what the server\n"
    "lacks (no file of that path and length) is sent. CEL is one of:\n"
    "  a folder             a local or mounted folder (each file written under a temporary name\n"
    "                       and renamed, the folders flushed between the parts)\n"
    "  HOST:PATH, rsync://  an ssh or rsync destination, driven as three rsync passes\n"
    "  https://HOST/PATH/   an origin that accepts PUT (WebDAV), through libcurl\n"
    "Then, for a folder or an address, it checks what is there as a client would (as sprawdz,\n"
    "with the store's own public key) and exits 1 when anything is wrong.\n"
    "\n"
    "  --ca PLIK   for an HTTPS origin: trust only this certificate authority (PEM)\n";

// The 7d default is the string that `sprzatajPolecenie` hands to `czas` when `--po` is absent, and
// the unit letters are the cases of the switch in `czas`; text and code have to change together.
constexpr char pomocSprzataj[] =
    "usage: zimbrel-wydaj sprzataj --zostaw N [--po CZAS] [--proba] [--czekaj SEKUNDY] [--json]\n"
    "                              MAGAZYN\n"
    "\n"
    "Removes from the store folder MAGAZYN every chunk object and manifest that neither the\n"
    "current release, nor the N latest other releases of its history, nor any release that was\n"
    "current within CZAS name (a CDN edge may still serve its descriptor), and the history of\n"
    "the others; says what it freed. Works under the store's lock and decides from what the\n"
    "store holds then, so it never removes what the current release needs, even when killed.\n"
    "Remove the same files from the servers only after they serve the current descriptor.\n"
    "\n"
    "  --zostaw N       how many earlier releases to keep whole, 0 or more\n"
    "  --po CZAS        also keep every release current within CZAS (30m, 12h, 7d, 2w...;\n"
    "                   default 7d; 0s keeps none for this reason)\n"
    "  --proba          only list what would be removed\n"
    "  --czekaj SEKUNDY when another run holds the store, give up after this long\n"
    "  --json           the result as one JSON object on standard output\n";

constexpr char pomocPrzywroc[] =
    "usage: zimbrel-wydaj przywroc --klucz PLIK --z NUMER --numer NOWY [--czekaj SEKUNDY] "
    "[--json]\n"
    "                              MAGAZYN\n"
    "\n"
    "Takes a bad release back: publishes the manifest and start program of the earlier release\n"
    "NUMER from the store's history again as release NOWY, higher than the current one, with\n"
    "the current release's addresses. Clients only move to higher numbers, so they install the\n"
    "earlier release's files and record NOWY. Refused unless every object it names checks out.\n"
    "\n"
    "  --klucz PLIK     the P-256 private key (PEM) the store's releases are signed with;\n"
    "                   - reads it from standard input\n"
    "  --z NUMER        the release of the history to publish again\n"
    "  --numer NOWY     its new number\n"
    "  --czekaj SEKUNDY when another run holds the store, give up after this long\n"
    "  --json           the result as one JSON object on standard output\n";

constexpr char pomocLista[] =
    "usage: zimbrel-wydaj lista [--json] MAGAZYN\n"
    "\n"
    "Lists the releases the history of the store folder MAGAZYN keeps, highest first: number,\n"
    "when it was published (UTC), its files, bytes and objects, and which one is current.\n"
    "\n"
    "  --json           one JSON object on standard output\n";

// The command line after the command word: options with values, flags and free words.
struct Argumenty {
    // In command line order with repeats kept: `--adres A --adres B` leaves two entries, which
    // `wydajPolecenie` collects one by one, while `opcja` picks the last entry of a name.
    std::vector<std::pair<std::string, std::string>> opcje;
    // A flag given twice is stored twice, which does no harm because `flaga` asks just for its
    // presence.
    std::vector<std::string> flagi;
    // Free words in the order given; the commands check their number and then address them by
    // position, as `wyslijPolecenie` does with the store first and the destination second.
    std::vector<std::string> slowa;
};

// Splits `args` by the option names that take a value and the flags; the message on an unknown
// option or a missing value.
WynikKroku<Argumenty> rozbierz(const std::vector<std::string>& args,
                               const std::vector<std::string>& zWartoscia,
                               const std::vector<std::string>& flagi) {
    Argumenty a;
    // Exact comparison, so an abbreviated option such as `--num` for `--numer` is unknown.
    auto jest = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        // A bare `--` ends the options: what follows is taken as free words even when it starts
        // with dashes, so `lista -- --dziwny` names a store folder called `--dziwny`.
        if (s == "--") {
            a.slowa.insert(a.slowa.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // One leading dash does not make an option here. `-x` becomes a free word, and it is then
        // up to the command's check of the word count to refuse it or to use it as a path.
        if (!s.starts_with("--") || s.size() == 2) {
            a.slowa.push_back(s);
            continue;
        }
        // Without an equals sign `rowna` is npos and `substr` returns the whole argument, so
        // `nazwa` is right for both `--numer=5` and `--numer 5`.
        auto rowna = s.find('=');
        std::string nazwa = s.substr(0, rowna);
        // A flag counts only without a value: `--json=1` fails this test, is not in `zWartoscia`
        // either, and so ends as an unknown option.
        if (jest(flagi, nazwa) && rowna == std::string::npos) {
            a.flagi.push_back(nazwa);
        } else if (jest(zWartoscia, nazwa)) {
            if (rowna != std::string::npos) {
                a.opcje.emplace_back(nazwa, s.substr(rowna + 1));
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, which lets
                // `--klucz -` select standard input. Advancing `i` keeps the loop from reading the
                // value again as an option or a word.
                a.opcje.emplace_back(nazwa, args[++i]);
            } else {
                // Reached when the option is the last argument and has no equals sign.
                return Porazka{nazwa + " needs a value"};
            }
        } else {
            return Porazka{"unknown option " + nazwa};
        }
    }
    return a;
}

// The last occurrence wins: `--numer 5 --numer 6` gives 6. An option given with an empty value is
// still present, so the result tells "absent" from "empty". The name must be among those the
// command passed to `rozbierz` as taking a value, or nothing is ever found.
std::optional<std::string> opcja(const Argumenty& a, const std::string& nazwa) {
    std::optional<std::string> w;
    for (const auto& [n, v] : a.opcje)
        if (n == nazwa) w = v;
    return w;
}

// Looks in `flagi` alone; a name that the command did not list as a flag in its call of `rozbierz`
// can never be true here.
bool flaga(const Argumenty& a, const std::string& nazwa) {
    return std::find(a.flagi.begin(), a.flagi.end(), nazwa) != a.flagi.end();
}

// The value of option `nazwa`, a whole decimal number from `od` to `do_`; else the message that
// says what is wrong with it.
WynikKroku<std::int64_t> liczba(const std::string& nazwa, const std::string& s, std::int64_t od,
                                std::int64_t do_) {
    // `std::from_chars` ignores the locale, skips no leading blanks and accepts no plus sign, so "
    // 5" and "+5" are refused. A minus sign is accepted and left to the range test.
    std::int64_t v = 0;
    auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An upper bound of INT64_MAX means that there is no limit worth naming: bounds 1 and
    // INT64_MAX read "at least 1", bounds 1 and 22 read "from 1 to 22".
    std::string zakres = do_ == INT64_MAX
                             ? "at least " + std::to_string(od)
                             : "from " + std::to_string(od) + " to " + std::to_string(do_);
    // Tells malformed text from a number that is too large. For "12x" the parser stops at the x,
    // before the end, so the text is malformed; for "99999999999999999999" it consumes every digit
    // and reports overflow, so the text passes here and gets the range message below.
    if (s.empty() || p != s.data() + s.size() ||
        (e != std::errc() && e != std::errc::result_out_of_range)) {
        return Porazka{nazwa + " must be a whole number " + zakres + ", not \"" + s + "\""};
    }
    // The overflow has to be tested by its error code: `std::from_chars` leaves `v` untouched
    // then, and the initial 0 would pass as a valid value wherever `od` is 0, as for `--zostaw`
    // and `--czekaj`.
    if (e == std::errc::result_out_of_range || v < od || v > do_) {
        return Porazka{nazwa + " " + s + " is out of range: it must be " + zakres};
    }
    return v;
}

// The value of option `nazwa`, a length of time: a whole number followed by s, m, h, d or w
// (seconds to weeks); else the message.
WynikKroku<std::chrono::seconds> czas(const std::string& nazwa, const std::string& s) {
    const std::string zle =
        nazwa + " must be a whole number followed by s, m, h, d or w, not \"" + s + "\"";
    // At least one digit and a unit letter are needed. The test also has to come before
    // `s.back()`, which is undefined on an empty string.
    if (s.size() < 2) return Porazka{zle};
    std::int64_t sekund = 0;
    // The last character alone chooses the factor; the digits before it are parsed afterwards.
    // Letters are case sensitive, so "7D" falls to the default case.
    switch (s.back()) {
        case 's':
            sekund = 1;
            break;
        case 'm':
            sekund = 60;
            break;
        case 'h':
            sekund = 3600;
            break;
        case 'd':
            sekund = 86400;
            break;
        case 'w':
            sekund = std::int64_t{7} * 86400;
            break;
        default:
            return Porazka{zle};
    }
    std::int64_t ile = 0;
    // Parsing stops before the unit letter, and the whole span up to it must be digits: for "1.5h"
    // the parser halts at the dot, `p` differs from `koniec`, and the value is refused.
    const char* koniec = s.data() + s.size() - 1;
    auto [p, e] = std::from_chars(s.data(), koniec, ile);
    // The cap of 36500 applies to the count, not to the length of time: it is about a hundred
    // years in days but some ten hours in seconds. It also keeps the product below from
    // overflowing, since the largest is 36500 * 604800 = 22075200000.
    if (e != std::errc() || p != koniec || ile < 0 || ile > std::int64_t{100} * 365)
        return Porazka{zle};
    // "7d" gives 7 * 86400 = 604800 seconds; "0s" gives zero, which is a valid value.
    return std::chrono::seconds(ile * sekund);
}

// How to wait for the lock of `magazyn`: say whom once, give up after --czekaj SEKUNDY when
// given; else the message of a bad --czekaj.
WynikKroku<CzekanieNaMagazyn> czekanieZ(const Argumenty& a, const std::string& magazyn) {
    CzekanieNaMagazyn c;
    // Without `--czekaj` the limit stays as `CzekanieNaMagazyn` initialises it, and the message
    // below then names no limit.
    if (auto s = opcja(a, "--czekaj")) {
        // From 0 to one year, 31536000 seconds. The value is a plain number of seconds; the unit
        // letters that `czas` understands are not accepted here.
        auto l = liczba("--czekaj", *s, 0, std::int64_t{86400} * 365);
        if (!l) return Porazka{l.blad()};
        c.najdluzej = std::chrono::seconds(*l);
    }
    // Copied out of `c` so that the callback can hold its own value. `c` is a local that is
    // returned and copied into the settings, so a reference to it from inside the callback would
    // dangle.
    const auto najdluzej = c.najdluzej;
    // The store's name and the limit are captured by value because the callback runs later, inside
    // the operation that waits. It writes to standard error, which keeps the JSON object alone on
    // standard output. `kto` is empty when the holder's process number is not known.
    c.powiedz = [magazyn, najdluzej](std::optional<std::int32_t> kto) {
        std::cerr << "zimbrel-wydaj: another run ("
                  << (kto ? "process " + std::to_string(*kto) : std::string("a process"))
                  << ") holds the lock of " << magazyn << "; waiting for it to end";
        if (najdluzej) std::cerr << " (at most " << najdluzej->count() << " s)";
        std::cerr << "\n";
    };
    return c;
}

// A usage error: one line that says what is wrong and where to read more.
int zly(const std::string& komunikat, const char* polecenie) {
    // An empty `polecenie` is used for errors before a command is known; the extra blank is then
    // dropped so that the hint reads `zimbrel-wydaj --help`.
    std::cerr << "zimbrel-wydaj: " << komunikat << " (see 'zimbrel-wydaj " << polecenie
              << (*polecenie ? " " : "") << "--help')\n";
    // 2 marks a wrong command line, 1 a command that ran and failed. Usage errors come out as
    // plain text on standard error even when `--json` was given, so a script should look at the
    // exit status before it parses standard output.
    return 2;
}

// A failure as the JSON object {"ok": false, "error": ...} on standard output, exit 1.
int bladJson(const std::string& komunikat) {
    // Callers use this in place of `blad`, not in addition to it, so that standard output carries
    // exactly one object.
    std::cout << ObiektJson().pole("ok", false).pole("error", komunikat).tekst() << "\n";
    return 1;
}

// The plain text counterpart of `bladJson`: the message goes to standard error, and the returned 1
// is meant to be passed on as the exit status.
int blad(const std::string& komunikat) {
    std::cerr << "zimbrel-wydaj: " << komunikat << "\n";
    return 1;
}

// The commands call this before `rozbierz`, which would report `--help` as an unknown option. It
// scans every argument, so help wins over missing or wrong options, and also when the word stands
// after `--` or in the place of an option's value.
bool pomoc(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           std::find(args.begin(), args.end(), "-h") != args.end();
}

int klucz(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocKlucz;
        return 0;
    }
    // Both lists are empty, so anything that starts with two dashes, other than a bare `--`, is
    // refused.
    auto rozebrane = rozbierz(args, {}, {});
    if (!rozebrane) return zly(rozebrane.blad(), "klucz");
    const Argumenty& a = *rozebrane;
    if (a.slowa.size() != 1) return zly("give exactly one key file", "klucz");
    auto hex = utworzKlucz(a.slowa[0]);
    if (!hex) return blad(hex.blad());
    // The public key stands alone on standard output, so that it can be captured by a script; the
    // explanation goes to standard error.
    std::cout << *hex << "\n";
    std::cerr << "zimbrel-wydaj: private key written to " << a.slowa[0]
              << "; build the start program with -DZIMBREL_KLUCZ_WYDANIA=" << *hex << "\n";
    return 0;
}

// Shows files, bytes and rate on one terminal line, four times a second and once more when
// `stop` is requested.
void pokazPostep(const std::atomic<bool>& stop, const PostepWydania& postep) {
    using Zegar = std::chrono::steady_clock;
    // The rate shown is the average since this moment, not the speed of the last interval.
    auto start = Zegar::now();
    for (bool dalej = true; dalej;) {
        // Waits 5 * 50 = 250 ms in short naps, so that a request to stop is noticed after about 50
        // ms and the thread's join does not hold up the command.
        for (int i = 0; i < 5 && !stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // `stop` is read before the counters. When it is seen set, the work has already returned,
        // so the line printed in this last round shows the final numbers; reading it after the
        // counters could end the loop on an older state.
        dalej = !stop;
        auto s = postep.stan();
        double sek = std::chrono::duration<double>(Zegar::now() - start).count();
        double mib = static_cast<double>(s.bajty) / 1048576.0;
        // The carriage return redraws the same terminal line, and the trailing blanks cover what a
        // longer previous line left behind. The quotient is guarded against an elapsed time of
        // zero.
        std::fprintf(stderr, "\r  files %lld/%lld  %.0f/%.0f MiB  %.0f MiB/s   ",
                     static_cast<long long>(s.pliki), static_cast<long long>(s.plikiRazem), mib,
                     static_cast<double>(s.bajtyRazem) / 1048576.0, sek > 0 ? mib / sek : 0.0);
    }
    // Leaves the progress line, so that whatever is printed next starts on a line of its own.
    std::fprintf(stderr, "\n");
}

// Runs `praca` with the progress line of `postep` on the terminal, when stderr is one.
template <typename F>
auto zPostepem(PostepWydania& postep, F praca) {
    // Shared with the display thread through references, as `postep` is; both must outlive that
    // thread, which the join in the destructor of `koniec` ensures.
    std::atomic<bool> stop{false};
    GrupaWatkow pokaz;
    // When standard error goes to a file or a pipe no thread is started, which keeps carriage
    // returns out of logs; `praca` runs the same either way.
    if (::isatty(STDERR_FILENO)) pokaz.uruchom([&] { pokazPostep(stop, postep); });
    // Declared last, so it ends the line's thread first, also when `praca` returns early.
    struct Koniec {
        // References to the two locals above, which are declared earlier and therefore destroyed
        // later than this object.
        std::atomic<bool>& stop;
        GrupaWatkow& pokaz;
        ~Koniec() {
            // The flag has to be set before the join: `pokazPostep` loops until it sees the flag,
            // so the other order would wait forever.
            stop = true;
            pokaz.dolacz();
        }
    } koniec{stop, pokaz};
    // Runs on the calling thread. The result is built before `koniec` is destroyed, and the
    // display thread has ended by the time the caller gets it, so a report printed afterwards
    // cannot mix with the progress line.
    return praca();
}

// Turns the command line into `UstawieniaWydania`, lets `wydaj` do the work, and reports in one of
// four forms: dry run or real, as JSON or as text. The settings are parsed and range checked
// before `wydaj` is called, so a usage error leaves the store untouched.
int wydajPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocWydaj;
        return 0;
    }
    // An option has to be listed here to be accepted at all, in the first list when it takes a
    // value and in the second when it does not; the look-ups further down use the same spelling.
    auto rozebrane = rozbierz(args,
                              {"--klucz", "--gra", "--program", "--numer", "--adres", "--poziom",
                               "--watki", "--czekaj", "--klucz-programu"},
                              {"--wymus-numer", "--wymus-klucz", "--json", "--proba"});
    if (!rozebrane) return zly(rozebrane.blad(), "wydaj");
    const Argumenty& a = *rozebrane;
    UstawieniaWydania u;
    // Runs before the dereferences below, which rely on these four options being present.
    for (const char* o : {"--klucz", "--gra", "--program", "--numer"})
        if (!opcja(a, o)) return zly(std::string(o) + " is required", "wydaj");
    if (a.slowa.size() != 1) return zly("give exactly one store folder", "wydaj");
    u.klucz = *opcja(a, "--klucz");
    u.gra = *opcja(a, "--gra");
    u.program = *opcja(a, "--program");
    u.magazyn = a.slowa[0];
    // Just the form and the range are checked here; how the number compares with the release that
    // the store publishes now is left to `wydaj`, together with `wymusNumer`.
    auto numer = liczba("--numer", *opcja(a, "--numer"), 1, INT64_MAX);
    if (!numer) return zly(numer.blad(), "wydaj");
    u.numer = *numer;
    // Walks the raw list because `opcja` would keep the last address only; the order of the
    // command line is preserved.
    for (const auto& [n, v] : a.opcje)
        if (n == "--adres") u.adresy.push_back(v);
    // The range check to 22 comes first, so the narrowing to `int` cannot lose anything. Without
    // the option the field keeps its initial value.
    if (auto p = opcja(a, "--poziom")) {
        auto l = liczba("--poziom", *p, 1, 22);
        if (!l) return zly(l.blad(), "wydaj");
        u.poziom = static_cast<int>(*l);
    }
    if (auto w = opcja(a, "--watki")) {
        auto l = liczba("--watki", *w, 1, 1024);
        if (!l) return zly(l.blad(), "wydaj");
        u.watki = static_cast<unsigned>(*l);
    }
    u.wymusNumer = flaga(a, "--wymus-numer");
    u.wymusKlucz = flaga(a, "--wymus-klucz");
    // These two are set for every run of this command; no option turns them off.
    u.tylkoProgramStartowy = true;
    u.tylkoZGra = true;
    u.proba = flaga(a, "--proba");
    u.kluczProgramu = opcja(a, "--klucz-programu").value_or("");

    // The settings hold a plain pointer to this object, and the display thread reads it while
    // `wydaj` updates it, so it has to live in this scope across the whole call.
    PostepWydania postep;
    u.postep = &postep;
    auto czekanie = czekanieZ(a, u.magazyn);
    if (!czekanie) return zly(czekanie.blad(), "wydaj");
    u.czekanie = *czekanie;
    // The clock starts before `wydaj`, so time spent waiting for the store's lock counts towards
    // the seconds and the rate printed at the end.
    auto start = std::chrono::steady_clock::now();
    WynikWydania w = zPostepem(postep, [&] { return wydaj(u); });
    const bool json = flaga(a, "--json");
    // A failure returns before the warnings are printed, so they are shown for successful runs
    // only.
    if (!w.ok()) return json ? bladJson(w.blad) : blad(w.blad);
    // Warnings go to standard error in every mode; the JSON objects below repeat them under
    // "warnings", for a reader that sees standard output alone.
    for (const auto& o : w.ostrzezenia) std::cerr << "zimbrel-wydaj: warning: " << o << "\n";
    // The dry run has its own set of keys: its sizes are of plain data and are named so
    // ("new_plain_bytes", where a real run has "new_bytes"), and it adds what a client on the
    // previous release would download.
    if (json && u.proba) {
        std::cout << ObiektJson()
                         .pole("ok", true)
                         .pole("dry_run", true)
                         .pole("number", u.numer)
                         .pole("previous", w.poprzedniNumer)
                         .pole("files", w.pliki)
                         .pole("bytes", w.bajty)
                         .pole("objects", w.obiekty)
                         .pole("new_objects", w.noweObiekty)
                         .pole("new_plain_bytes", w.noweBajty)
                         .pole("client_objects", w.dlaKlientaObiekty)
                         .pole("client_plain_bytes", w.dlaKlientaBajty)
                         .pole("warnings", w.ostrzezenia)
                         .tekst()
                  << "\n";
        return 0;
    }
    // The text form of the dry run; it returns here, so the lines about a published release below
    // cannot appear for a run that wrote nothing.
    if (u.proba) {
        std::printf("dry run of release %lld into %s: nothing written\n",
                    static_cast<long long>(u.numer), u.magazyn.c_str());
        std::printf("  files %lld, %lld bytes, %lld chunks\n", static_cast<long long>(w.pliki),
                    static_cast<long long>(w.bajty), static_cast<long long>(w.kawalki));
        std::printf("  new objects %lld (%lld plain bytes), already stored %lld\n",
                    static_cast<long long>(w.noweObiekty), static_cast<long long>(w.noweBajty),
                    static_cast<long long>(w.obiekty - w.noweObiekty - 1));
        std::printf("  a client on release %lld downloads %lld objects, %lld plain bytes\n",
                    static_cast<long long>(w.poprzedniNumer),
                    static_cast<long long>(w.dlaKlientaObiekty),
                    static_cast<long long>(w.dlaKlientaBajty));
        return 0;
    }
    // Here the number comes from the descriptor in the result rather than from the settings, and
    // the paths of the manifest and the start program are relative to the store.
    if (json) {
        std::cout << ObiektJson()
                         .pole("ok", true)
                         .pole("number", w.wydanie.numer)
                         .pole("previous", w.poprzedniNumer)
                         .pole("files", w.pliki)
                         .pole("bytes", w.bajty)
                         .pole("chunks", w.kawalki)
                         .pole("objects", w.obiekty)
                         .pole("new_objects", w.noweObiekty)
                         .pole("new_bytes", w.noweBajty)
                         .pole("damaged_rewritten", w.uszkodzone)
                         .pole("manifest", sciezkaSpisu(w.wydanie.spis, w.wydanie.spisSpakowany))
                         .pole("start_program", sciezkaKawalka(w.wydanie.launcher))
                         .pole("warnings", w.ostrzezenia)
                         .tekst()
                  << "\n";
        return 0;
    }
    double sek = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("published release %lld into %s\n", static_cast<long long>(w.wydanie.numer),
                u.magazyn.c_str());
    std::printf("  files %lld, %lld bytes, %lld chunks\n", static_cast<long long>(w.pliki),
                static_cast<long long>(w.bajty), static_cast<long long>(w.kawalki));
    // What was already stored is derived, not counted: 100 objects of which 10 are new leave 90.
    std::printf("  objects %lld, new %lld (%lld bytes written), already stored %lld\n",
                static_cast<long long>(w.obiekty), static_cast<long long>(w.noweObiekty),
                static_cast<long long>(w.noweBajty),
                static_cast<long long>(w.obiekty - w.noweObiekty));
    // Printed only when something was damaged, so the usual report stays short; the JSON form has
    // the field in every case.
    if (w.uszkodzone > 0)
        std::printf("  damaged in the store and written again: %lld\n",
                    static_cast<long long>(w.uszkodzone));
    // A packed size above zero means that the manifest is stored packed, under a name that ends in
    // `.z`.
    std::printf("  manifest spis/%s%s, start program %s\n", w.wydanie.spis.c_str(),
                w.wydanie.spisSpakowany > 0 ? ".z" : "",
                sciezkaKawalka(w.wydanie.launcher).c_str());
    std::printf("  %.2f s, %.0f MiB/s\n", sek,
                sek > 0 ? static_cast<double>(w.bajty) / 1048576.0 / sek : 0.0);
    return 0;
}

// Prints the report of the check of the descriptor `plik`; the number of problems it found.
std::size_t wypiszSprawdzenie(const WynikSprawdzenia& wynik, const std::string& plik) {
    // The result may carry no release, in which case there is no number to show and the file's
    // name alone heads the report.
    std::string nazwa = wynik.wydanie
                            ? "release " + std::to_string(wynik.wydanie->numer) + " (" + plik + ")"
                            : plik;
    std::printf("%s\n", nazwa.c_str());
    // What was checked comes first and then the problems, so a failed check still shows how far it
    // got.
    for (const auto& s : wynik.sprawdzone) std::printf("  %s\n", s.c_str());
    for (const auto& s : wynik.bledy) std::printf("problem: %s\n", s.c_str());
    if (wynik.ok())
        std::printf("ok: %s is sound\n", nazwa.c_str());
    else
        std::printf("%s: %zu problem(s)\n", nazwa.c_str(), wynik.bledy.size());
    // Callers decide by this count: `sprawdzPolecenie` adds it up over several descriptors,
    // `wyslijPolecenie` compares it with zero.
    return wynik.bledy.size();
}

// Settles the source (a folder or a server), the public key and the scope, then checks the
// descriptors one after another and sums up their problems. The exit status is 0 only when the sum
// is zero, in the JSON form as well.
int sprawdzPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocSprawdz;
        return 0;
    }
    auto rozebrane = rozbierz(args, {"--publiczny", "--klucz", "--watki", "--ca", "--probka"},
                              {"--wszystkie", "--json"});
    if (!rozebrane) return zly(rozebrane.blad(), "sprawdz");
    const Argumenty& a = *rozebrane;
    if (a.slowa.size() != 1) return zly("give exactly one store folder or address", "sprawdz");
    // Decided by the form of the argument alone, with the same classifier whose kinds
    // `wyslijPolecenie` meets in its result.
    const bool zdalny = rodzajCelu(a.slowa[0]) == RodzajCelu::http;
    if (zdalny && flaga(a, "--wszystkie"))
        return zly("--wszystkie reads the history of a store folder, not of a server", "sprawdz");
    if (zdalny && !a.slowa[0].ends_with("/"))
        return zly("the address must end with \"/\"", "sprawdz");
    std::string hex;
    // `--publiczny` takes precedence: when both are given, the private key's file is not opened.
    if (auto p = opcja(a, "--publiczny")) {
        hex = *p;
    } else if (auto k = opcja(a, "--klucz")) {
        auto h = kluczPubliczny(*k);
        // A key file that cannot be used is a failure of the run, with exit status 1; a missing
        // option or malformed digits are usage errors with status 2.
        if (!h) return blad(h.blad());
        hex = *h;
    } else {
        return zly("--publiczny or --klucz is required", "sprawdz");
    }
    // 64 bytes are 128 hexadecimal characters.
    auto bajty = zHex(hex, 64);
    if (!bajty) return zly("--publiczny must be 128 lowercase hexadecimal characters", "sprawdz");
    KluczWydania klucz;
    std::copy(bajty->begin(), bajty->end(), klucz.begin());
    // 0 stands for "not chosen" and is passed on as it is. The option itself starts at 1, so a
    // user cannot enter that value.
    unsigned watki = 0;
    if (auto w = opcja(a, "--watki")) {
        auto l = liczba("--watki", *w, 1, 1024);
        if (!l) return zly(l.blad(), "sprawdz");
        watki = static_cast<unsigned>(*l);
    }
    // 0 means that every object is checked, and the loop below tests for a value above 0 to choose
    // its path. That is why the option's range starts at 1.
    std::int64_t probka = 0;
    if (auto p = opcja(a, "--probka")) {
        auto l = liczba("--probka", *p, 1, INT64_MAX);
        if (!l) return zly(l.blad(), "sprawdz");
        probka = *l;
        // A sample goes through a reader of the whole store, which is not told which descriptor of
        // the history to look at, so the two options cannot be combined.
        if (flaga(a, "--wszystkie"))
            return zly("--probka checks the current release only", "sprawdz");
    }
    const std::string& magazyn = a.slowa[0];
    // A server is asked for the current descriptor only; for a folder the list grows with
    // `--wszystkie`.
    const auto pliki = zdalny ? std::vector<std::string>{plikWydania}
                              : plikiDoSprawdzenia(magazyn, flaga(a, "--wszystkie"));
    const bool json = flaga(a, "--json");
    std::size_t problemy = 0, wydania = 0;
    std::vector<ObiektJson> raporty;
    for (const auto& plik : pliki) {
        // A new object for each descriptor, so the counts and the rate on the progress line start
        // again from zero.
        PostepWydania postep;
        auto wynik = zPostepem(postep, [&] {
            // Two ways to check. A server or a sample goes through a reader and `sprawdzMagazyn`,
            // which gets no descriptor name; a full check of a folder names the descriptor `plik`,
            // which is what allows the history to be covered. The refusals above make sure that
            // `--wszystkie` does not reach the first way.
            if (zdalny || probka > 0) {
                auto czytnik = zdalny ? czytnikSerwera(magazyn, opcja(a, "--ca").value_or(""))
                                      : czytnikFolderu(magazyn);
                return sprawdzMagazyn(czytnik, klucz, watki, &postep, probka);
            }
            return sprawdzPlikWydania(magazyn, plik, klucz, watki, &postep);
        });
        // The reports are collected and printed after the loop, so that standard output holds one
        // object however many descriptors were checked.
        if (json) {
            ObiektJson r;
            r.pole("file", plik).pole("ok", wynik.ok());
            // "number" is left out when the check yielded no release, so a consumer must treat the
            // key as optional.
            if (wynik.wydanie) r.pole("number", wynik.wydanie->numer);
            r.pole("checked", wynik.sprawdzone).pole("problems", wynik.bledy);
            raporty.push_back(r);
            problemy += wynik.bledy.size();
        } else {
            problemy += wypiszSprawdzenie(wynik, plik);
        }
        ++wydania;
    }
    if (json) {
        std::cout << ObiektJson().pole("ok", problemy == 0).pole("releases", raporty).tekst()
                  << "\n";
        return problemy > 0 ? 1 : 0;
    }
    // `printf` output may still sit in the buffer of standard output while `cerr` writes at once;
    // flushing first keeps the summary behind the problems it sums up when both go to the same
    // place.
    std::fflush(stdout);
    if (problemy > 0) {
        std::cerr << "zimbrel-wydaj: " << magazyn << ": " << problemy << " problem(s) found\n";
        return 1;
    }
    // For a single descriptor `wypiszSprawdzenie` has already printed its own "ok" line.
    if (wydania > 1) std::printf("ok: %zu releases checked, all sound\n", wydania);
    return 0;
}

int wyslijPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocWyslij;
        return 0;
    }
    auto rozebrane = rozbierz(args, {"--ca"}, {});
    if (!rozebrane) return zly(rozebrane.blad(), "wyslij");
    const Argumenty& a = *rozebrane;
    if (a.slowa.size() != 2) return zly("give the store folder and where to", "wyslij");
    UstawieniaWysylania u;
    u.magazyn = a.slowa[0];
    u.cel = a.slowa[1];
    u.plikCA = opcja(a, "--ca").value_or("");
    // The store's own public key, for the check of what arrived.
    auto tekst = czytajCalyPlik(u.magazyn + "/" + plikKluczaHistorii, 1024);
    // The key is the first line of the file; without a line break `find` gives npos and the whole
    // text is used. The text is kept besides the decoded bytes because the rsync branch prints it
    // in its hint.
    std::optional<std::string> hex;
    if (tekst) hex = tekst->substr(0, tekst->find('\n'));
    // A file that cannot be read and one that does not hold 64 bytes in hexadecimal both end here
    // as an empty value and share one message. This happens before the upload, so nothing is sent
    // from a folder that lacks a usable key.
    auto bajty = hex ? zHex(*hex, 64) : std::nullopt;
    if (!bajty) {
        return blad(u.magazyn + "/" + plikKluczaHistorii +
                    ": no public key; is this a store that zimbrel-wydaj published?");
    }
    KluczWydania klucz;
    std::copy(bajty->begin(), bajty->end(), klucz.begin());

    auto w = wyslijMagazyn(u);
    if (!w.ok()) return blad(w.blad);
    // An rsync destination gives no address from which the files could be read back, so the check
    // is left to the user, and the command for it is printed with the store's key filled in.
    if (w.rodzaj == RodzajCelu::rsync) {
        std::printf("sent %s to %s with rsync\n", u.magazyn.c_str(), u.cel.c_str());
        std::printf(
            "check what the server serves: zimbrel-wydaj sprawdz --publiczny %s "
            "https://SERVER/PATH/\n",
            hex->c_str());
        return 0;
    }
    std::printf("sent %lld files (%lld bytes) to %s; %lld were there already\n",
                static_cast<long long>(w.wyslane), static_cast<long long>(w.bajty), u.cel.c_str(),
                static_cast<long long>(w.pominiete));
    // Shows the result of the copy before the check starts, which may take a while.
    std::fflush(stdout);
    // The same certificate authority is used for reading back as for the upload. Anything that is
    // neither rsync nor HTTP is a folder here and is checked directly.
    auto wynik = w.rodzaj == RodzajCelu::http
                     ? sprawdzMagazyn(czytnikSerwera(u.cel, u.plikCA), klucz)
                     : sprawdz(u.cel, klucz);
    // The files are already in place when this check fails; the command reports the problem with
    // exit status 1 and does not take anything back.
    if (wypiszSprawdzenie(wynik, u.cel + plikWydania) > 0) {
        std::fflush(stdout);
        std::cerr << "zimbrel-wydaj: " << u.cel << ": what arrived does not check out\n";
        return 1;
    }
    return 0;
}

int sprzatajPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocSprzataj;
        return 0;
    }
    auto rozebrane = rozbierz(args, {"--zostaw", "--po", "--czekaj"}, {"--proba", "--json"});
    if (!rozebrane) return zly(rozebrane.blad(), "sprzataj");
    const Argumenty& a = *rozebrane;
    // There is no default for the number of releases to keep: a command that deletes has to be
    // told.
    if (!opcja(a, "--zostaw")) return zly("--zostaw is required", "sprzataj");
    if (a.slowa.size() != 1) return zly("give exactly one store folder", "sprzataj");
    // 0 is allowed and leaves the current release plus whatever `--po` protects.
    auto zostaw = liczba("--zostaw", *opcja(a, "--zostaw"), 0, 1000000);
    if (!zostaw) return zly(zostaw.blad(), "sprzataj");
    // The default goes through the same parser as a given value: "7d" becomes 604800 seconds, and
    // "0s" switches this protection off.
    auto po = czas("--po", opcja(a, "--po").value_or("7d"));
    if (!po) return zly(po.blad(), "sprzataj");
    bool proba = flaga(a, "--proba");
    auto czekanie = czekanieZ(a, a.slowa[0]);
    if (!czekanie) return zly(czekanie.blad(), "sprzataj");
    // A dry run makes the same call with `proba` set, and the wait for the store's lock is passed
    // along in both cases.
    auto w = sprzataj(a.slowa[0], *zostaw, proba, *po, *czekanie);
    if (flaga(a, "--json")) {
        if (!w.ok()) return bladJson(w.blad);
        std::cout << ObiektJson()
                         .pole("ok", true)
                         .pole("dry_run", proba)
                         .pole("kept", w.zachowane)
                         .pole("removed", w.usuniete)
                         .pole("objects", w.obiekty)
                         .pole("manifests", w.spisy)
                         .pole("history", w.opisy)
                         .pole("bytes", w.bajty)
                         .tekst()
                  << "\n";
        return 0;
    }
    if (!w.ok()) return blad(w.blad);
    std::string zachowane;
    // Joins the numbers in the order of the result, for example "12, 11, 9".
    for (auto n : w.zachowane) zachowane += (zachowane.empty() ? "" : ", ") + std::to_string(n);
    // The text form lists the paths for a dry run only, and a real run prints just the totals; the
    // JSON form has them under "removed" either way.
    if (proba)
        for (const auto& p : w.usuniete) std::printf("would remove %s\n", p.c_str());
    std::printf("%s %lld chunk objects, %lld manifests, %lld history descriptors: %lld bytes\n",
                proba ? "would free" : "freed", static_cast<long long>(w.obiekty),
                static_cast<long long>(w.spisy), static_cast<long long>(w.opisy),
                static_cast<long long>(w.bajty));
    std::printf("kept releases %s (the current one first)\n", zachowane.c_str());
    return 0;
}

int przywrocPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocPrzywroc;
        return 0;
    }
    auto rozebrane = rozbierz(args, {"--klucz", "--z", "--numer", "--czekaj"}, {"--json"});
    if (!rozebrane) return zly(rozebrane.blad(), "przywroc");
    const Argumenty& a = *rozebrane;
    // As in `wydajPolecenie`, this loop is what allows the dereferences below.
    for (const char* o : {"--klucz", "--z", "--numer"})
        if (!opcja(a, o)) return zly(std::string(o) + " is required", "przywroc");
    if (a.slowa.size() != 1) return zly("give exactly one store folder", "przywroc");
    UstawieniaPrzywrocenia u;
    u.klucz = *opcja(a, "--klucz");
    u.magazyn = a.slowa[0];
    // `z` is the release to take again and `numer` the one it gets. Each is checked to be at least
    // 1; how they relate to each other and to the current release is not examined here.
    auto z = liczba("--z", *opcja(a, "--z"), 1, INT64_MAX);
    if (!z) return zly(z.blad(), "przywroc");
    auto numer = liczba("--numer", *opcja(a, "--numer"), 1, INT64_MAX);
    if (!numer) return zly(numer.blad(), "przywroc");
    u.z = *z;
    u.numer = *numer;
    // Set for every run, as in `wydajPolecenie`.
    u.tylkoProgramStartowy = true;
    auto czekanie = czekanieZ(a, u.magazyn);
    if (!czekanie) return zly(czekanie.blad(), "przywroc");
    u.czekanie = *czekanie;
    auto w = przywroc(u);
    if (flaga(a, "--json")) {
        if (!w.ok()) return bladJson(w.blad);
        // "number" is the new release, "from" the earlier one whose files it carries, and
        // "previous" the one that was current until now.
        std::cout << ObiektJson()
                         .pole("ok", true)
                         .pole("number", w.wydanie.numer)
                         .pole("from", u.z)
                         .pole("previous", w.poprzedniNumer)
                         .pole("files", w.pliki)
                         .pole("bytes", w.bajty)
                         .tekst()
                  << "\n";
        return 0;
    }
    if (!w.ok()) return blad(w.blad);
    std::printf("published release %lld into %s: the files and start program of release %lld\n",
                static_cast<long long>(w.wydanie.numer), u.magazyn.c_str(),
                static_cast<long long>(u.z));
    return 0;
}

int listaPolecenie(const std::vector<std::string>& args) {
    if (pomoc(args)) {
        std::cout << pomocLista;
        return 0;
    }
    auto rozebrane = rozbierz(args, {}, {"--json"});
    if (!rozebrane) return zly(rozebrane.blad(), "lista");
    const Argumenty& a = *rozebrane;
    if (a.slowa.size() != 1) return zly("give exactly one store folder", "lista");
    const bool json = flaga(a, "--json");
    auto lista = listaWydan(a.slowa[0]);
    // This is a failure of the listing as a whole. Trouble with a single release is kept in its
    // own `blad` and does not stop the list.
    if (!lista) return json ? bladJson(lista.blad()) : blad(lista.blad());
    if (json) {
        std::vector<ObiektJson> wydania;
        for (const auto& r : *lista) {
            ObiektJson o;
            o.pole("number", r.numer).pole("date", r.data).pole("current", r.obecne);
            // An entry has either the three counts or "error", never both; number, date and
            // "current" are there in each case.
            if (r.blad.empty()) {
                o.pole("files", r.pliki).pole("bytes", r.bajty).pole("objects", r.obiekty);
            } else {
                o.pole("error", r.blad);
            }
            wydania.push_back(o);
        }
        std::cout << ObiektJson().pole("ok", true).pole("releases", wydania).tekst() << "\n";
        return 0;
    }
    for (const auto& r : *lista) {
        // A release with an error gets its message in place of the counts, and the loop goes on;
        // the exit status stays 0.
        if (!r.blad.empty()) {
            std::printf("release %lld  %s  %s\n", static_cast<long long>(r.numer), r.data.c_str(),
                        r.blad.c_str());
            continue;
        }
        std::printf("release %lld  %s  %lld files  %lld bytes  %lld objects%s\n",
                    static_cast<long long>(r.numer), r.data.c_str(),
                    static_cast<long long>(r.pliki), static_cast<long long>(r.bajty),
                    static_cast<long long>(r.obiekty), r.obecne ? "  (current)" : "");
    }
    return 0;
}

// The help text of the command `polecenie`, or nothing for an unknown one.
const char* pomocPolecenia(const std::string& polecenie) {
    if (polecenie == "klucz") return pomocKlucz;
    if (polecenie == "wydaj") return pomocWydaj;
    if (polecenie == "sprawdz") return pomocSprawdz;
    if (polecenie == "wyslij") return pomocWyslij;
    if (polecenie == "sprzataj") return pomocSprzataj;
    if (polecenie == "przywroc") return pomocPrzywroc;
    if (polecenie == "lista") return pomocLista;
    // `glowna` turns the null pointer into a usage error.
    return nullptr;
}

int glowna(int argc, char** argv) {
    // Drops the program's name, so that the first element is the command word.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return zly("no command given", "");
    std::string polecenie = args[0];
    // The commands get their own arguments only; `rozbierz` would otherwise count the command word
    // among the free words.
    args.erase(args.begin());
    if (polecenie == "--version" || polecenie == "-V") {
        // `ZIMBREL_WERSJA` is not defined by the code here and has to come from the build or a
        // header.
        std::cout << "zimbrel-wydaj " << ZIMBREL_WERSJA << "\n";
        return 0;
    }
    if (polecenie == "--help" || polecenie == "-h" || polecenie == "help") {
        if (args.empty()) {
            std::cout << pomocOgolna;
            return 0;
        }
        // Exactly one command may follow, so `help wydaj` and `--help wydaj` print the same text,
        // while an unknown name or a second word is a usage error.
        if (const char* p = pomocPolecenia(args[0]); p && args.size() == 1) {
            std::cout << p;
            return 0;
        }
        return zly("no help for " + args[0], "");
    }
    // The names are matched exactly. Each command returns the exit status of the process: 0 for
    // success, 1 for a failure, 2 for a wrong command line.
    if (polecenie == "klucz") return klucz(args);
    if (polecenie == "wydaj") return wydajPolecenie(args);
    if (polecenie == "sprawdz") return sprawdzPolecenie(args);
    if (polecenie == "lista") return listaPolecenie(args);
    if (polecenie == "wyslij") return wyslijPolecenie(args);
    if (polecenie == "sprzataj") return sprzatajPolecenie(args);
    if (polecenie == "przywroc") return przywrocPolecenie(args);
    return zly("unknown command " + polecenie, "");
}

}  // namespace
}  // namespace zimbrel

// Has to stand outside the namespaces; `glowna` is reachable because its unnamed namespace belongs
// to this same source file.
int main(int argc, char** argv) {
    return zimbrel::glowna(argc, argv);
}
