/*
 * Runs the start program and the demo game as real child processes against a private X server and
 * nginx, then observes them from outside through files, the window list and /proc. SetUp derives
 * the paths and the tag from one temporary folder, and srodowisko() hands them to the children as
 * variables. What the children write there comes back through the log, report and picture readers,
 * which are polled with czekaj() because the children run concurrently. The same tag lets
 * procesy() find descendants that the bench did not start itself, and zakonczWszystko() relies on
 * that to end them before TearDown reads the results.
 */
#include "tests/e2e/stanowisko.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/proces.h"
#include "tests/wspolne/wydanie_testowe.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel::testy {
namespace fs = std::filesystem;

// Falls back to the unresolved path when the bundle cannot be resolved, so a missing build shows
// up in SetUp's assertion with a readable path instead of an exception here.
std::string pakietZbudowany() {
    std::error_code e;
    auto p = fs::canonical(std::string(ZIMBREL_BUDOWA) + "/Zimbrel.app", e);
    return e ? std::string(ZIMBREL_BUDOWA) + "/Zimbrel.app" : p.string();
}
std::string programZbudowany() {
    return pakietZbudowany() + "/Contents/MacOS/Zimbrel";
}
std::string graZbudowana() {
    return std::string(ZIMBREL_BUDOWA) + "/gra/ZimbrelGra.app";
}

bool czekaj(const std::function<bool()>& warunek, std::chrono::milliseconds limit) {
    auto koniec = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The condition is tested before the clock, so it runs at least once even with a limit of
        // zero. A check that begins before the deadline still counts if it succeeds after it, so a
        // slow condition can stretch the wait beyond the limit.
        if (warunek()) return true;
        if (std::chrono::steady_clock::now() >= koniec) return false;
        std::this_thread::sleep_for(50ms);
    }
}

namespace {

// The status of a reaped child as one number: the exit code, or 128 + the signal.
int kodKonca(int status) {
    // Exit code 3 gives 3, and death by SIGKILL (9) gives 137. A status that is neither an exit
    // nor a signal death gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Fields of /proc/PID/stat: the name, the state letter and the parent; nothing when gone.
struct StanProcesu {
    std::string nazwa;
    char stan = '?';
    pid_t rodzic = 0;
};
std::optional<StanProcesu> stanProcesu(pid_t pid) {
    std::string t = czytajPlik("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold spaces and parentheses, so it runs from the first "(" to the last
    // ")". In "12 (a) b) S 7" these are at 3 and 8, which gives the name "a) b", the state at 10
    // and the parent from 12. The length check keeps both later offsets inside the text.
    auto otw = t.find('('), zam = t.rfind(')');
    if (otw == std::string::npos || zam == std::string::npos || zam + 4 >= t.size()) {
        return std::nullopt;
    }
    StanProcesu s;
    s.nazwa = t.substr(otw + 1, zam - otw - 1);
    s.stan = t[zam + 2];
    s.rodzic = static_cast<pid_t>(std::atol(t.c_str() + zam + 4));
    return s;
}

// The list is only a snapshot: a process in it may end before its files are read, so callers must
// cope with ids that have gone.
std::vector<pid_t> wszystkieProcesy() {
    std::vector<pid_t> wynik;
    DIR* d = ::opendir("/proc");
    if (!d) return wynik;
    while (dirent* w = ::readdir(d)) {
        char* koniec = nullptr;
        long pid = std::strtol(w->d_name, &koniec, 10);
        // Only names that are numbers to their last character count. "self" converts to 0 and is
        // dropped, and so is a name with letters after its digits.
        if (pid > 0 && *koniec == '\0') wynik.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(d);
    return wynik;
}

// The first and the last `ile` characters of `tekst`.
std::string skrot(const std::string& tekst, std::size_t ile) {
    // With 4000, a text of 8000 characters stays whole, while one of 10000 loses the 2000 in its
    // middle.
    return tekst.size() <= 2 * ile
               ? tekst
               : tekst.substr(0, ile) + "\n...\n" + tekst.substr(tekst.size() - ile);
}

}  // namespace

namespace {

Uruchomienie uruchomienie(const std::vector<std::string>& argv, const Zmienne& srodowisko,
                          const std::string& wyjscie) {
    Uruchomienie u;
    u.argumenty = argv;
    u.srodowisko = wpisySrodowiska(srodowisko);
    u.wyjscie = u.bledy = wyjscie;
    return u;
}

}  // namespace

Proces::Proces(const std::vector<std::string>& argv, const Zmienne& srodowisko,
               const std::string& wyjscie)
    : proces_(uruchomienie(argv, srodowisko, wyjscie)) {}

// The outcome of the wait itself is not used; the status asked for afterwards decides the result.
std::optional<int> Proces::czekajNaKoniec(std::chrono::milliseconds limit) {
    proces_.czekaj(limit);
    return proces_.kodLubSygnal();
}

std::vector<Raport> czytajRaporty(const std::string& plik) {
    std::vector<Raport> wynik;
    for (const auto& l : linie(czytajPlik(plik))) {
        // Each line of the file is a JSON document of its own. Qt turns a line it cannot parse
        // into an empty object, so that line still yields a report, with pid 0 and empty fields,
        // and counts towards the number of reports.
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
        Raport r;
        r.pid = o["pid"].toInteger();
        r.program = o["program"].toString().toStdString();
        for (const auto& a : o["argumenty"].toArray())
            r.argumenty.push_back(a.toString().toStdString());
        QJsonObject z = o["srodowisko"].toObject();
        for (auto i = z.begin(); i != z.end(); ++i) {
            r.srodowisko[i.key().toStdString()] = i.value().toString().toStdString();
        }
        r.folder = o["folder"].toString().toStdString();
        r.wejscie = o["wejscie"].toString().toStdString();
        r.wyjscie = o["wyjscie"].toString().toStdString();
        r.bledy = o["bledy"].toString().toStdString();
        wynik.push_back(std::move(r));
    }
    return wynik;
}

std::vector<std::string> linie(const std::string& tekst) {
    std::vector<std::string> wynik;
    std::istringstream we(tekst);
    // Empty lines inside the text are kept, but a final line feed adds no extra entry: "a\n\nb\n"
    // gives "a", "" and "b". A last line without a line feed is returned as well.
    for (std::string l; std::getline(we, l);) wynik.push_back(l);
    return wynik;
}

std::string opcjeGry(const std::vector<std::string>& argv) {
    std::string wynik;
    for (const auto& a : argv) {
        // These three switches are left out of what the game is expected to receive; other
        // arguments keep their order. For example, "--folder", "/d", "--napraw" becomes
        // "--folder\n/d".
        if (a == "--z-gry" || a == "--po-wymianie" || a == "--napraw") continue;
        wynik += (wynik.empty() ? "" : "\n") + a;
    }
    return wynik;
}

std::vector<std::string> zPrzodu(std::string pierwszy, const std::vector<std::string>& reszta) {
    std::vector<std::string> wynik{std::move(pierwszy)};
    wynik.insert(wynik.end(), reszta.begin(), reszta.end());
    return wynik;
}

::testing::AssertionResult obrazEkranu(const std::string& plik) {
    auto r = rozmiarPng(plik);
    if (!r) return ::testing::AssertionFailure() << plik << " is no PNG";
    if (*r != std::pair<int, int>{800, 500}) {
        return ::testing::AssertionFailure() << plik << " is " << r->first << "x" << r->second;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult czekajNaObraz(const std::string& plik) {
    // The outcome of the wait is dropped and the picture checked once more, so that a failure
    // carries the message about its final state: no PNG, or the wrong size.
    czekaj([&] { return bool(obrazEkranu(plik)); }, 20s);
    return obrazEkranu(plik);
}

bool istnieje(const std::string& sciezka) {
    // symlink_status does not follow links, so a link whose target is missing still counts as
    // present.
    return fs::exists(fs::symlink_status(sciezka));
}

std::vector<std::string> czytajLog(const std::string& plik) {
    // "yyyy-MM-dd HH:mm:ss" and two spaces come before each message.
    std::vector<std::string> wynik;
    // The stamp takes 10 + 1 + 8 characters and the spaces 2 more, hence 21. A shorter line cannot
    // hold a stamp and is kept as it is.
    for (const auto& l : linie(czytajPlik(plik)))
        wynik.push_back(l.size() >= 21 ? l.substr(21) : l);
    return wynik;
}

std::optional<std::pair<int, int>> rozmiarPng(const std::string& plik) {
    std::string t = czytajPlik(plik);
    // The length is given explicitly because the text starts with zero bytes, at which a plain C
    // string would end. Finding this chunk at the very end of the file tells a finished picture
    // from one still being written.
    static const std::string koniec("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // The size check comes first: it guarantees the 24 leading bytes that hold the signature, the
    // IHDR header, the width and the height, apart from the 12 bytes of the end chunk.
    if (t.size() < 24 + koniec.size() || t.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        t.compare(12, 4, "IHDR") != 0 ||
        t.compare(t.size() - koniec.size(), koniec.size(), koniec) != 0) {
        return std::nullopt;
    }
    // Reads four bytes, highest first: 0, 0, 3, 32 is 3 * 256 + 32 = 800. Without the cast, a byte
    // above 127 would count as negative where char is signed, and the 1, 244 of a height of 500
    // would give 244.
    auto liczba = [&](std::size_t od) {
        int n = 0;
        for (std::size_t i = od; i < od + 4; ++i) n = n * 256 + static_cast<unsigned char>(t[i]);
        return n;
    };
    return std::pair<int, int>{liczba(16), liczba(20)};
}

void StartE2e::SetUp() {
    // Every test publishes releases, which only the build's own development key can sign.
    if (std::string(ZIMBREL_KLUCZ_DEWELOPERSKI).empty()) {
        // Skipping returns from SetUp at once, so the servers' checks and the paths below are not
        // reached. googletest still calls TearDown, which therefore tests for a skip itself.
        GTEST_SKIP() << "this build trusts no key made here";
    }
    // Programs opened by the start program leave it for this process, which reaps them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(fs::exists(programZbudowany())) << programZbudowany();
    ASSERT_TRUE(fs::exists(graZbudowana())) << graZbudowana();
    ASSERT_FALSE(x.ekran().empty()) << "Xvfb did not start";
    nginx = std::make_unique<SerwerNginx>();
    ASSERT_TRUE(nginx->dziala());
    adres = nginx->adresHttp() + "aktualizacje/";
    dane = tmp / "dane";
    aplikacje = tmp / "Aplikacje";
    zrzuty = tmp / "zrzuty";
    raport = tmp / "raport.jsonl";
    sanitizery = tmp / "sanitizery";
    // The temporary folder's path doubles as the tag: srodowisko() puts it into the children's
    // environment and procesy() looks for exactly this value.
    znacznik = tmp.sciezka();
    // These two folders are listed at the end of a test, so they must exist even if nothing was
    // written to them. The data and Applications folders are left for the programs under test to
    // create.
    fs::create_directories(zrzuty);
    fs::create_directories(sanitizery);
}

void StartE2e::TearDown() {
    // Everything is killed before anything is read, so the log, the outputs and the sanitizer
    // reports no longer change while they are printed.
    zakonczWszystko();
    if (IsSkipped()) return;
    if (HasFailure() || std::getenv("ZIMBREL_E2E_SLADY")) pokazSlady();
    // A single file in this folder fails the test, even if its own assertions passed. This also
    // catches reports from processes whose exit status no test looks at.
    for (const auto& w : fs::directory_iterator(sanitizery)) {
        ADD_FAILURE() << "sanitizer report " << w.path().filename() << ":\n"
                      << skrot(czytajPlik(w.path().string()), 6000);
    }
}

void StartE2e::pokazSlady() {
    std::cerr << "---- log\n" << czytajPlik(plikLogu()) << "---- pictures:";
    for (const auto& w : fs::directory_iterator(zrzuty))
        std::cerr << " [" << w.path().filename().string() << "]";
    std::cerr << "\n---- game reports\n" << czytajPlik(raport);
    // The numbers in the file names start at 1 and follow the order in starty_, so index 0 belongs
    // to "wyjscie-1.txt".
    for (std::size_t i = 0; i < starty_.size(); ++i) {
        std::cerr << "---- output of start " << i + 1 << "\n"
                  << skrot(czytajPlik(tmp / ("wyjscie-" + std::to_string(i + 1) + ".txt")), 4000);
    }
    std::cerr << "----\n";
}

const std::string& StartE2e::zrodloGry() {
    // The folder is built on the first call and reused for the rest of the test, so changes a test
    // makes in it go into the releases it publishes afterwards.
    if (zrodlo_.empty()) {
        zrodlo_ = tmp / "zrodlo";
        fs::create_directories(zrodlo_ + "/dane");
        fs::copy(graZbudowana(), zrodlo_ + "/ZimbrelGra.app", fs::copy_options::recursive);
        std::string opis;
        for (int i = 0; i < 2000; ++i) opis += "wiersz " + std::to_string(i) + " opisu swiata\n";
        zapiszPlik(zrodlo_ + "/dane/opis.txt", opis);
    }
    return zrodlo_;
}

std::string StartE2e::publikuj(std::int64_t numer, const std::string& program,
                               const std::string& magazyn, std::vector<std::string> adresy,
                               const std::string& gra) {
    // Empty arguments stand for the defaults, so a test cannot ask for a release with an empty
    // address list: it would announce nginx's address instead.
    return wydaj(testy::ustawieniaTestowe(
                     gra.empty() ? zrodloGry() : gra, program, numer,
                     adresy.empty() ? std::vector<std::string>{adres} : std::move(adresy),
                     magazyn.empty() ? nginx->folder() + "/aktualizacje" : magazyn))
        .blad;
}

Zmienne StartE2e::srodowisko(const Zmienne& dodatkowe) const {
    Zmienne z = platforma::srodowiskoProcesu();
    // Removing inherited names first keeps settings from the shell that runs the tests out of the
    // children; the bench's own values are added below.
    std::erase_if(z, [](const auto& w) { return w.first.starts_with("ZIMBREL_"); });
    // Without the Wayland name, and with Qt held to xcb, windows open on the private X server,
    // where oknaNaEkranie() is asked about them.
    z.erase("WAYLAND_DISPLAY");
    z["DISPLAY"] = x.ekran();
    z["QT_QPA_PLATFORM"] = "xcb";
    z["ZIMBREL_ZRZUTY"] = zrzuty;
    z["ZIMBREL_KLIKAJ"] = "";
    z["ZIMBREL_GRA_RAPORT"] = raport;
    z["ZIMBREL_GRA_CZAS"] = "60";
    z["ZIMBREL_E2E"] = znacznik;
    // The desktop entry an installation writes goes into the test's own folder, not the home's.
    z["XDG_DATA_HOME"] = tmp / "xdg";
    // Reports of the sanitizers go to files, also from processes whose output is discarded.
    for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        // Options already set are kept and the path is appended after a colon: "a=1" becomes
        // "a=1:log_path=...". The folder is the one TearDown searches.
        std::string& w = z[n];
        w += (w.empty() ? "" : ":") + ("log_path=" + sanitizery + "/raport");
    }
    // Applied last, so a test can replace any value set above. Replacing ZIMBREL_E2E would hide
    // the process from procesy().
    for (const auto& [n, w] : dodatkowe) z[n] = w;
    return z;
}

Proces& StartE2e::uruchom(const std::vector<std::string>& opcje, const Zmienne& dodatkowe) {
    return uruchomPrzez({}, opcje, dodatkowe);
}

Proces& StartE2e::uruchomPrzez(const std::vector<std::string>& przed,
                               const std::vector<std::string>& opcje, const Zmienne& dodatkowe) {
    std::vector<std::string> argv = przed;
    argv.push_back(programZbudowany());
    argv.insert(argv.end(), opcje.begin(), opcje.end());
    // The number is taken before the new entry is added, which keeps it one above the entry's
    // index, as pokazSlady() expects. uruchomGre() shares the count, so both kinds of start use
    // one series of files.
    std::string wyjscie = tmp / ("wyjscie-" + std::to_string(starty_.size() + 1) + ".txt");
    starty_.push_back(std::make_unique<Proces>(argv, srodowisko(dodatkowe), wyjscie));
    // The entries are held by pointer, so this reference stays valid when later starts make the
    // vector grow.
    return *starty_.back();
}

Proces& StartE2e::uruchomGre(const Zmienne& dodatkowe) {
    std::vector<std::string> argv{dane + "/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"};
    std::string wyjscie = tmp / ("wyjscie-" + std::to_string(starty_.size() + 1) + ".txt");
    starty_.push_back(std::make_unique<Proces>(argv, srodowisko(dodatkowe), wyjscie));
    return *starty_.back();
}

std::optional<std::size_t> StartE2e::czekajNaLog(const std::string& tekst,
                                                 std::chrono::milliseconds limit,
                                                 std::size_t od) const {
    std::optional<std::size_t> gdzie;
    czekaj(
        [&] {
            // The log is read afresh on every try, and a message must match as a whole, not in
            // part. To wait for a repetition, pass the index found plus one: after a hit at 4,
            // search from 5.
            auto l = log();
            for (std::size_t i = od; i < l.size(); ++i) {
                if (l[i] == tekst) {
                    gdzie = i;
                    return true;
                }
            }
            return false;
        },
        limit);
    return gdzie;
}

bool StartE2e::czekajNaRaporty(std::size_t ile, std::chrono::milliseconds limit) const {
    return czekaj([&] { return raporty().size() >= ile; }, limit);
}

std::optional<std::chrono::steady_clock::time_point> StartE2e::czekajNaOkno(
    pid_t pid, std::chrono::milliseconds limit) const {
    auto przed = std::chrono::steady_clock::now();
    bool jest = czekaj(
        [&] {
            // The time is taken before the look, because the look itself takes time in which the
            // window may appear. With looks at 0, 50 and 100 ms and the window found at the third,
            // the result is 50 ms. If the first look succeeds, it is the moment of the call.
            auto teraz = std::chrono::steady_clock::now();
            if (maOkno(pid, 300)) return true;
            przed = teraz;
            return false;
        },
        limit);
    return jest ? std::optional(przed) : std::nullopt;
}

bool StartE2e::maOkno(pid_t pid, double szerszeNiz) const {
    for (const auto& o : platforma::oknaNaEkranie(x.ekran())) {
        // The comparison is strict, so the default of -1 admits even a window of width 0.
        if (o.wlasciciel == pid && o.szerokosc > szerszeNiz) return true;
    }
    return false;
}

std::map<pid_t, std::string> StartE2e::procesy() {
    const std::string wpis = "ZIMBREL_E2E=" + znacznik;
    std::set<pid_t> nasze;
    for (const auto& s : starty_) nasze.insert(s->pid());
    std::map<pid_t, std::string> wynik;
    for (pid_t pid : wszystkieProcesy()) {
        auto stan = stanProcesu(pid);
        if (!stan) continue;
        // A process that has ended has no environment left to search for the tag, so it is chosen
        // by its parent instead. A status can be collected only once, which is why the starts and
        // the two servers are left out here.
        if (stan->stan == 'Z') {
            // An adopted process that ended: reaped here (the starts reap themselves), so that
            // its id no longer counts as a live process.
            if (stan->rodzic == ::getpid() && !nasze.count(pid) && stan->nazwa != "Xvfb" &&
                stan->nazwa != "nginx") {
                int status = 0;
                // WNOHANG keeps this from blocking, and the status is stored only if this call
                // really reaped the process; koniec() reads it from there.
                if (::waitpid(pid, &status, WNOHANG) == pid) konce_[pid] = kodKonca(status);
            }
            continue;
        }
        // Linux shows the environment the process was started with, so descendants are found as
        // long as they inherited the tag, whoever their parent is now.
        std::string srodowisko = czytajPlik("/proc/" + std::to_string(pid) + "/environ");
        std::size_t i = 0;
        bool oznaczony = false;
        while (i < srodowisko.size() && !oznaczony) {
            std::size_t k = srodowisko.find('\0', i);
            if (k == std::string::npos) k = srodowisko.size();
            // Entries are separated by zero bytes and compared whole, so the tag "/tmp/a" does not
            // match a process tagged "/tmp/ab".
            oznaczony = srodowisko.compare(i, k - i, wpis) == 0;
            i = k + 1;
        }
        if (!oznaczony) continue;
        std::error_code e;
        // If the link cannot be read, the path is empty but the process is still listed, so it is
        // not overlooked when everything is killed.
        wynik[pid] = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", e).string();
        widziane_.insert(pid);
    }
    return wynik;
}

void StartE2e::zakonczWszystko() {
    // One round may not be enough, since a process can start another between the listing and the
    // kill. The rounds repeat until no tagged process is alive, and stop after 100, about 5
    // seconds of pauses, so that teardown cannot hang here forever.
    for (int proba = 0; proba < 100; ++proba) {
        for (auto& s : starty_) s->zabij();
        auto zywe = procesy();
        if (zywe.empty()) break;
        for (const auto& [pid, exe] : zywe) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(50ms);
    }
    procesy();  // reaps the last ones
}

}  // namespace zimbrel::testy
