// The command line, run as the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "release/wydanie.h"
#include "tests/serwery/serwer_nginx.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/stanowisko_test.h"
#include "ustawienia_budowy.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::Stanowisko;
using testy::zapiszPlik;

// The start program this build made: the one executable `wydaj` takes as --program.
const std::string programStartowy =
    std::string(ZIMBREL_BUDOWA) + "/Zimbrel.app/Contents/MacOS/Zimbrel";

// What one run leaves behind. `kod` is the exit status, 0 to 255, or -1 when the shell did not end
// by exiting, so a crash cannot pass for a refusal with code 1 or 2.
struct Wynik {
    int kod = -1;
    std::string wyjscie, bledy;
};

// Runs zimbrel-wydaj with `argumenty` (words without quotes or spaces), stdout and stderr to files.
Wynik uruchom(const testy::FolderTymczasowy& f, const std::string& argumenty,
              const std::string& wejscie = "/dev/null") {
    // The text goes through a shell, which splits `argumenty` at spaces and does the redirections.
    // Input comes from /dev/null unless a test names a file, so a command that reads standard
    // input sees the end at once instead of waiting on the terminal.
    std::string polecenie = std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj " + argumenty + " >" +
                            (f / "wyjscie") + " 2>" + (f / "bledy") + " <" + wejscie;
    // std::system waits for the command to end, so both output files are complete when they are
    // read below.
    int s = std::system(polecenie.c_str());
    Wynik w;
    // std::system returns a wait status, not the exit code: on Linux exit code 2 arrives as 512,
    // and WEXITSTATUS turns it back into 2. A status of -1, when no child could be started, also
    // fails WIFEXITED and gives -1.
    w.kod = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    // The next run in the same folder overwrites both files, so their text is copied into the
    // result here. That is what lets a test hold one result while it makes another.
    w.wyjscie = czytajPlik(f / "wyjscie");
    w.bledy = czytajPlik(f / "bledy");
    return w;
}

// Help and version are successes on stdout with code 0; a missing command is a usage error on
// stderr with code 2. The tests below keep the same split: 2 for a command line that cannot be
// understood, 1 for work that was understood and refused or failed.
TEST(PolecenieTest, HelpForEveryCommand) {
    testy::FolderTymczasowy f;
    auto ogolna = uruchom(f, "--help");
    EXPECT_EQ(ogolna.kod, 0);
    EXPECT_NE(ogolna.wyjscie.find("usage: zimbrel-wydaj COMMAND"), std::string::npos);
    // These are the subcommand words; a new subcommand has to be added here to have its help
    // tested.
    for (std::string p : {"klucz", "wydaj", "sprawdz", "wyslij", "sprzataj", "przywroc", "lista"}) {
        // Both ways give the command's own help, not the top-level one.
        auto w = uruchom(f, p + " --help");
        EXPECT_EQ(w.kod, 0) << p;
        // The space after the name is part of the test: without it a usage line for a longer
        // command that begins with the same letters would match too.
        EXPECT_TRUE(w.wyjscie.starts_with("usage: zimbrel-wydaj " + p + " ")) << p << w.wyjscie;
        EXPECT_EQ(uruchom(f, "help " + p).wyjscie, w.wyjscie) << p;
    }
    auto w = uruchom(f, "--version");
    EXPECT_EQ(w.kod, 0);
    // The comparison covers the whole output, newline included. The macro is joined to its
    // neighbours as adjacent literals, so it must expand to a quoted string.
    EXPECT_EQ(w.wyjscie, "zimbrel-wydaj " ZIMBREL_WERSJA_TESTU "\n");
    // Empty `argumenty` leaves the binary without a single argument.
    w = uruchom(f, "");
    EXPECT_EQ(w.kod, 2);
    EXPECT_EQ(w.bledy, "zimbrel-wydaj: no command given (see 'zimbrel-wydaj --help')\n");
}

// Replaces every {KLUCZ}, {GRA}, {PROGRAM}, {MAGAZYN} and {F} in `wzor` with the paths of `s`.
std::string podstaw(const std::string& wzor, const Stanowisko& s) {
    // {F} is the folder itself, spelled with a final dot, so {F}/inny.pem in a template is the
    // same file that a case creates as s.f / "inny.pem".
    const std::map<std::string, std::string> slowa = {{"KLUCZ", s.f / "klucz.pem"},
                                                      {"GRA", s.gra},
                                                      {"PROGRAM", programStartowy},
                                                      {"MAGAZYN", s.magazyn},
                                                      {"F", s.f / "."}};
    std::string wynik;
    // One pass from left to right; inserted paths are not scanned again, so a brace inside a path
    // would stay as it is. In "--gra {GRA} x" the brace is at 6 and `koniec` is 10: substr(7, 3)
    // gives GRA, `i` becomes 10, and the loop's own step moves on to the space at 11.
    for (std::size_t i = 0; i < wzor.size(); ++i) {
        auto koniec = wzor.find('}', i);
        // An opening brace with no closing one after it is copied like any other character.
        if (wzor[i] == '{' && koniec != std::string::npos) {
            // at() throws for a word that is not in the table, so a misspelt placeholder fails the
            // test here instead of reaching the command as an empty or literal path.
            wynik += slowa.at(wzor.substr(i + 1, koniec - i - 1));
            i = koniec;
        } else {
            wynik += wzor[i];
        }
    }
    return wynik;
}

// One refusal of the command line: how the setup is spoilt, the command, and what it says.
struct Odmowa {
    // A case is data alone; the loop at the end of the test runs them all alike. `nazwa` goes into
    // each failure message, as the loop's checks share the same source lines and could not be told
    // apart otherwise.
    const char* nazwa;
    std::function<void(Stanowisko&)> przygotuj;  // may be empty
    std::string polecenie;                       // with the words of `podstaw`
    // 1 for a refusal of the work, 2 for a usage error. A 2 also turns on the check that stderr is
    // exactly one line.
    int kod;
    // Every part must occur somewhere in stderr, in whatever order; text beyond them is accepted.
    std::vector<std::string> oczekiwane;  // parts of stderr
};

TEST(PolecenieTest, RefusesWhatClientsWouldRefuse) {
    // Ends in a space so that a case can append its own options. The fixture's key, game and start
    // program are sound, so what a case adds or spoils is the cause of its refusal.
    const std::string wydajZ = "wydaj --klucz {KLUCZ} --gra {GRA} --program {PROGRAM} ";
    // A store that announces release 6, signed with the fixture's key.
    auto magazyn6 = [](Stanowisko& s) { ASSERT_TRUE(zimbrel::wydaj(s.ustawienia(6)).ok()); };
    // `{}` in second place is an empty function: the fixture is used as it comes. Numbers sit just
    // past their limits: from release 6, 1007 is a jump of 1001 where 1000 is allowed.
    // 9223372036854775807 still fits a signed 64-bit integer, so it is read and then refused with
    // 1; 99999999999999999999 fits no 64-bit integer and is a usage error, 2.
    Odmowa odmowy[] = {
        {"a text file as the start program",
         [](Stanowisko& s) { zapiszPlik(s.f / "notes.txt", "notatki\n"); },
         "wydaj --klucz {KLUCZ} --gra {GRA} --program {F}/notes.txt --numer 1 {MAGAZYN}",
         1,
         {"notes.txt: not the start program: it is a text file, not an executable"}},
        {"the game as the start program",
         [](Stanowisko& s) {
             // The publishing tool serves as a genuine executable that is not the start program,
             // so the refusal must come from more than the file type. overwrite_existing is needed
             // because the fixture already has a file at this path and copy_file would report an
             // error.
             std::filesystem::copy_file(std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj",
                                        s.gra + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "wydaj --klucz {KLUCZ} --gra {GRA} --program "
         "{GRA}/ZimbrelGra.app/Contents/MacOS/zimbrel-gra "
         "--numer 1 {MAGAZYN}",
         1,
         {"zimbrel-gra: not the start program: an executable without the start program's"}},
        {"another application's executable",
         [](Stanowisko& s) {
             // Just the identifier key and its value, not a full property list; the expected
             // message has to quote com.example.Inna from it.
             zapiszPlik(s.f / "plist",
                        "<key>CFBundleIdentifier</key>\n\t<string>com.example.Inna</string>");
             // objcopy writes its result to a new file, Inna, so the built tool that the other
             // cases run keeps its sections.
             std::string p = "objcopy --add-section .zimbrel.info_plist=" + (s.f / "plist") + " " +
                             ZIMBREL_BUDOWA + "/zimbrel-wydaj " + (s.f / "Inna");
             // Stops the preparation here when objcopy is absent or fails; otherwise the case
             // would go on to complain about a missing Inna.
             ASSERT_EQ(std::system(p.c_str()), 0);
         },
         "wydaj --klucz {KLUCZ} --gra {GRA} --program {F}/Inna --numer 1 {MAGAZYN}",
         1,
         {"Inna: not the start program: the executable of the application \"com.example.Inna\""}},
        {"--wymus-numer over a store of another key",
         [&](Stanowisko& s) {
             // The store is signed with the fixture's key before the second key is made, and the
             // command then uses the second. Since 7 is above 6 the number is no obstacle: the
             // case shows that forcing the number does not also force the key.
             magazyn6(s);
             ASSERT_TRUE(KluczPodpisu::utworz(s.f / "inny.pem"));
         },
         "wydaj --klucz {F}/inny.pem --gra {GRA} --program {PROGRAM} --numer 7 --wymus-numer "
         "{MAGAZYN}",
         1,
         {"not a release signed with", "use --wymus-klucz to replace it"}},
        {"a lower number",
         magazyn6,
         wydajZ + "--numer 5 {MAGAZYN}",
         1,
         {"already publishes release 6; the new number must be higher"}},
        {"plain http to a server on the internet",
         {},
         wydajZ + "--numer 1 --adres http://cdn.example.com/aktualizacje/ {MAGAZYN}",
         1,
         {"address \"http://cdn.example.com/aktualizacje/\": plain http reaches only a local host",
          "zwykłe http tylko do adresów lokalnych"}},
        {"a base address that is no URL",
         {},
         wydajZ + "--numer 1 --adres https://[x/ {MAGAZYN}",
         1,
         {"address \"https://[x/\": is not a valid URL"}},
        {"every bad path of the game folder",
         [](Stanowisko& s) {
             // Together with the link made below, these give the five paths of the expected count:
             // .stan, dane/x.nowy, dane/link, "moja mapa", and the pair mapa.bin and Mapa.bin,
             // which counts once. One run has to report them all, not stop at the first.
             zapiszPlik(s.gra + "/.stan", "1\n");
             // An acceptable file: it is the target of the link and the plain counterpart of
             // x.nowy, and does not add to the count of five.
             zapiszPlik(s.gra + "/dane/x", "x");
             zapiszPlik(s.gra + "/dane/x.nowy", "x");
             // The fixture already holds dane/mapa.bin, so this file differs from it by case
             // alone. The test needs a file system that keeps both names apart.
             zapiszPlik(s.gra + "/dane/Mapa.bin", "m");
             zapiszPlik(s.gra + "/moja mapa", "m");
             ::symlink("x", (s.gra + "/dane/link").c_str());
         },
         wydajZ + "--numer 1 {MAGAZYN}",
         1,
         {"5 path(s) of the game folder cannot be published",
          "\".stan\": the name is one the update engine keeps for itself",
          "\"dane/x.nowy\": names ending in \".nowy\"", "\"dane/link\": is a symbolic link",
          "\"moja mapa\": paths are 1 to 200 bytes",
          "\"dane/mapa.bin\" and \"dane/Mapa.bin\": paths equal ignoring case"}},
        {"a file and a folder equal ignoring case",
         [](Stanowisko& s) { zapiszPlik(s.gra + "/Dane", "d"); },
         wydajZ + "--numer 1 {MAGAZYN}",
         1,
         {"\"Dane\" and \"dane/kopia.bin\": a file and a folder of the same name ignoring case"}},
        // What would lock every player out for good.
        {"a start program that does not trust the signing key",
         [](Stanowisko& s) { ASSERT_TRUE(KluczPodpisu::utworz(s.f / "inny.pem")); },
         "wydaj --klucz {F}/inny.pem --gra {GRA} --program {PROGRAM} --numer 1 {MAGAZYN}",
         1,
         {"Zimbrel: the start program trusts the release key",
          "players who take this release would refuse every later one",
          "-DZIMBREL_KLUCZ_WYDANIA="}},
        {"a rotation to a key the start program does not trust",
         [](Stanowisko& s) { ASSERT_TRUE(KluczPodpisu::utworz(s.f / "inny.pem")); },
         wydajZ + "--klucz-programu {F}/inny.pem --numer 1 {MAGAZYN}",
         1,
         {"Zimbrel: the start program trusts the release key", "inny.pem"}},
        {"a number no later release can pass",
         {},
         wydajZ + "--numer 9223372036854775807 {MAGAZYN}",
         1,
         {"the release number 9223372036854775807 is above 9007199254740991"}},
        {"a jump of more than 1000",
         magazyn6,
         wydajZ + "--numer 1007 {MAGAZYN}",
         1,
         {"release 1007 would jump 1001 above the current release 6", "--wymus-numer"}},
        {"a game folder without the game",
         [](Stanowisko& s) {
             // Takes away one file and leaves the folders around it, so the message has to name
             // the executable rather than a missing application folder.
             std::filesystem::remove(s.gra + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra");
         },
         wydajZ + "--numer 1 {MAGAZYN}",
         1,
         {"the game's executable ZimbrelGra.app/Contents/MacOS/zimbrel-gra is missing"}},
        {"a game that is not executable",
         [](Stanowisko& s) {
             ::chmod((s.gra + "/ZimbrelGra.app/Contents/MacOS/zimbrel-gra").c_str(), 0644);
         },
         wydajZ + "--numer 1 {MAGAZYN}",
         1,
         {"ZimbrelGra.app/Contents/MacOS/zimbrel-gra is not executable"}},
        {"a number out of range",
         {},
         wydajZ + "--numer 99999999999999999999 {MAGAZYN}",
         2,
         {"--numer 99999999999999999999 is out of range: it must be at least 1"}},
        {"a number that is no number",
         {},
         wydajZ + "--numer 1x {MAGAZYN}",
         2,
         {"--numer must be a whole number at least 1, not \"1x\""}},
        {"a missing option",
         {},
         "wydaj --gra {GRA} {MAGAZYN}",
         2,
         {"zimbrel-wydaj: --klucz is required (see 'zimbrel-wydaj wydaj --help')\n"}},
        {"an unknown command",
         {},
         "opublikuj",
         2,
         {"zimbrel-wydaj: unknown command opublikuj (see 'zimbrel-wydaj --help')\n"}},
        {"help for no command", {}, "help opublikuj", 2, {"no help for opublikuj"}},
        {"keeping a negative number",
         magazyn6,
         "sprzataj --zostaw -1 {MAGAZYN}",
         2,
         {"--zostaw -1 is out of range: it must be from 0 to"}},
        {"a grace period that is no time",
         magazyn6,
         "sprzataj --zostaw 1 --po 5x {MAGAZYN}",
         2,
         {"--po must be a whole number followed by s, m, h, d or w, not \"5x\""}},
        {"pruning a store without history",
         {},
         "sprzataj --zostaw 1 {F}",
         1,
         {"historia/klucz-publiczny.txt: missing; nothing was removed"}},
        {"rolling back to a release not in the history",
         magazyn6,
         "przywroc --klucz {KLUCZ} --z 4 --numer 7 {MAGAZYN}",
         1,
         {"release 4 cannot be published again: historia/wydanie-4.txt: missing"}},
        {"rolling back under a number not higher",
         magazyn6,
         "przywroc --klucz {KLUCZ} --z 6 --numer 6 {MAGAZYN}",
         1,
         {"already publishes release 6; the new number must be higher"}},
    };
    // The store's files but the lock, which names its last holder.
    auto magazyn = [](const Stanowisko& s) {
        // A snapshot of the store for comparing before and after. The run may rewrite the lock
        // file even when it refuses, so that entry is dropped; erasing a key that is absent does
        // nothing, which covers a store that was not locked yet.
        auto pliki = testy::plikiFolderu(s.magazyn);
        pliki.erase("historia/.blokada");
        return pliki;
    };
    // Each case gets a fixture of its own, so a spoilt game folder or a published release 6 does
    // not reach the next case and their order does not matter.
    for (const auto& o : odmowy) {
        Stanowisko s;
        // Calling an empty std::function throws, hence the test before the call.
        if (o.przygotuj) o.przygotuj(s);
        // Taken after the preparation, which may itself publish release 6; the state to be
        // preserved is the one the command finds. A store with no release yet reads as the empty
        // string both times.
        std::string przed = s.obiekt("wydanie-mac.txt").value_or("");
        const auto plikiPrzed = magazyn(s);
        auto w = uruchom(s.f, podstaw(o.polecenie, s));
        EXPECT_EQ(w.kod, o.kod) << o.nazwa << ": " << w.bledy;
        // A missing part does not end the loop, so one run shows each part that was not found.
        for (const auto& t : o.oczekiwane)
            EXPECT_NE(w.bledy.find(t), std::string::npos) << o.nazwa << ": " << w.bledy;
        // A usage error is one line and a pointer to the help, never the help itself.
        if (o.kod == 2) {
            // Counting line ends also catches a message without its final newline, which would
            // give 0.
            EXPECT_EQ(std::count(w.bledy.begin(), w.bledy.end(), '\n'), 1) << o.nazwa;
        }
        // A refusal must leave stdout empty, so a script that captures it does not take an error
        // for a result.
        EXPECT_EQ(w.wyjscie, "") << o.nazwa;
        // Compares the text of the announcement clients read, apart from the wider comparison of
        // the store that follows.
        EXPECT_EQ(s.obiekt("wydanie-mac.txt").value_or(""), przed) << o.nazwa;
        EXPECT_EQ(magazyn(s), plikiPrzed) << o.nazwa << ": the store changed";
        // A rollback takes no overriding option, so it suggests none.
        if (o.polecenie.starts_with("przywroc")) {
            // The shared prefix covers both --wymus-numer and --wymus-klucz.
            EXPECT_EQ(w.bledy.find("--wymus"), std::string::npos) << o.nazwa << ": " << w.bledy;
        }
    }
}

// The store to an origin that takes PUT, then what the origin serves checked over HTTPS: sound,
// then one object short.
TEST(PolecenieTest, SendToAnOriginAndCheckWhatItServes) {
    Stanowisko s;
    // Published through the library in this process, so a failure further down concerns sending or
    // checking, not the publish command.
    ASSERT_TRUE(zimbrel::wydaj(s.ustawienia(1)).ok());
    const std::string origin = s.f / "origin";
    // The folder has to exist before the server is started on it, and it starts empty: what the
    // checks find there came from `wyslij`.
    std::filesystem::create_directories(origin);
    testy::SerwerNginx serwer(origin, true);
    ASSERT_TRUE(serwer.dziala());
    const std::string adres = serwer.adresHttps();
    // --ca passes the test server's own CA file to the command for the HTTPS connection; the
    // checks below need it as well.
    auto w = uruchom(s.f, "wyslij --ca " + serwer.plikCA() + " " + s.magazyn + " " + adres);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    EXPECT_NE(w.wyjscie.find("ok: release 1"), std::string::npos) << w.wyjscie;

    // Ends in a space, as the address or further options are appended to it.
    const std::string sprawdzZ =
        "sprawdz --publiczny " + s.klucz->publicznyHex() + " --ca " + serwer.plikCA() + " ";
    w = uruchom(s.f, sprawdzZ + adres);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    // A sample of two must be reported as a sample, with its size, so that it does not read like a
    // full check.
    w = uruchom(s.f, sprawdzZ + "--probka 2 " + adres);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    EXPECT_NE(w.wyjscie.find("  2 of "), std::string::npos) << w.wyjscie;
    EXPECT_NE(w.wyjscie.find(" chunk objects checked, chosen at random"), std::string::npos);
    std::string obiekt;
    // Any object under k will do, so the last one in the unspecified order of the iteration is
    // kept. Its path is taken relative to the origin because that is the form the problem line
    // uses.
    for (const auto& e : std::filesystem::recursive_directory_iterator(origin + "/k")) {
        if (e.is_regular_file()) obiekt = std::filesystem::relative(e.path(), origin).string();
    }
    // With an empty name the removal below would be aimed at the origin folder itself, so the test
    // stops here.
    ASSERT_FALSE(obiekt.empty());
    std::filesystem::remove(origin + "/" + obiekt);
    // Run without --probka: a random sample of two could miss the one object that is gone.
    w = uruchom(s.f, sprawdzZ + adres);
    EXPECT_EQ(w.kod, 1) << w.wyjscie << w.bledy;
    EXPECT_NE(w.wyjscie.find("problem: " + obiekt + ": missing"), std::string::npos) << w.wyjscie;
    // --wszystkie is accepted for a store in a folder, as other tests here do, but with an address
    // it is a usage error, 2, and not a failed check, 1.
    EXPECT_EQ(uruchom(s.f, sprawdzZ + "--wszystkie " + adres).kod, 2);
}

// Another publisher holds the store: the wait names it, and --czekaj gives up, writing nothing.
TEST(PolecenieTest, AWaitForTheStoreNamesTheHolderAndEnds) {
    Stanowisko s;
    ASSERT_TRUE(zimbrel::wydaj(s.ustawienia(1)).ok());
    // Taken in the test's own process and kept in a variable that lives to the end of the test, so
    // the lock is held during each run below.
    auto blokada = zablokujMagazyn(s.magazyn);
    ASSERT_TRUE(blokada) << blokada.blad();
    const auto przed = s.obiekt("wydanie-mac.txt");
    // The holder is this test process, so its own pid is what the child's messages must show.
    const std::string kto = "process " + std::to_string(::getpid());
    // Publishing and pruning both change the store, so both have to wait for the same lock.
    for (const std::string polecenie :
         {"wydaj --klucz {KLUCZ} --gra {GRA} --program {PROGRAM} --numer 2 --czekaj 1 {MAGAZYN}",
          "sprzataj --zostaw 1 --czekaj 1 {MAGAZYN}"}) {
        auto w = uruchom(s.f, podstaw(polecenie, s));
        EXPECT_EQ(w.kod, 1) << polecenie << w.bledy;
        // First message: printed on finding the lock taken, with the longest wait. The second,
        // checked below, comes when that second has passed without the lock.
        EXPECT_NE(w.bledy.find("another run (" + kto + ") holds the lock of " + s.magazyn +
                               "; waiting for it to end (at most 1 s)"),
                  std::string::npos)
            << w.bledy;
        EXPECT_NE(w.bledy.find("another run (" + kto + ") held the store's lock for all of 1 s"),
                  std::string::npos)
            << w.bledy;
    }
    // Had the publish gone ahead without the lock, release 2 would be announced here.
    EXPECT_EQ(s.obiekt("wydanie-mac.txt"), przed);
    // The lock is still held, yet the code is 2: the bad time is reported as a usage error rather
    // than as a wait that failed with 1.
    EXPECT_EQ(uruchom(s.f, podstaw("sprzataj --zostaw 1 --czekaj x {MAGAZYN}", s)).kod, 2);
}

// The key on standard input, as a CI job hands it over from its secrets.
TEST(PolecenieTest, TheKeyFromStandardInput) {
    Stanowisko s;
    const std::string wydaj = "wydaj --klucz - --gra {GRA} --program {PROGRAM} --numer 1 {MAGAZYN}";
    // The third argument replaces /dev/null, so the PEM text reaches the command the way a pipe
    // would deliver it.
    auto w = uruchom(s.f, podstaw(wydaj, s), s.f / "klucz.pem");
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_NE(w.wyjscie.find("published release 1"), std::string::npos) << w.wyjscie;
    // The same command with /dev/null for input, so the key is empty. Release 1 is already
    // published by now, but the complaint must be about the key, named "-" as on the command line.
    w = uruchom(s.f, podstaw(wydaj, s));
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find("-: not a PEM private key"), std::string::npos) << w.bledy;
}

// What `python3`'s json module reads from the JSON text `tekst` for the expression `co` over it
// (`d`), printed; the parse error's text when it is no JSON.
std::string zJson(const testy::FolderTymczasowy& f, const std::string& tekst,
                  const std::string& co) {
    // The JSON travels in a file, so quotes and line breaks in it need no escaping for the shell.
    testy::zapiszPlik(f / "wynik.json", tekst);
    // `co` is pasted into the script as source. Several expressions separated by commas become
    // several arguments of print, which puts spaces between them: "d['ok'], d['number']" gives
    // "True 1".
    testy::zapiszPlik(f / "czytaj.py",
                      "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(" + co + ")\n");
    std::string polecenie = "python3 " + (f / "czytaj.py") + " " + (f / "wynik.json") + " >" +
                            (f / "json.out") + " 2>&1";
    // The exit status is not looked at: on a failure the traceback, sent to the same file by 2>&1,
    // becomes the result and shows up in the failed comparison.
    std::system(polecenie.c_str());
    // print ends its line, so trailing newlines are cut and the expected strings can be written
    // without one.
    std::string w = testy::czytajPlik(f / "json.out");
    while (!w.empty() && w.back() == '\n') w.pop_back();
    return w;
}

// Every command's --json output reads as JSON with what the command did; the list after five
// releases and after a prune.
TEST(PolecenieTest, JsonForEveryCommand) {
    Stanowisko s;
    // Ends at --numer so that each use supplies the number, and then the store.
    const std::string wydaj =
        "wydaj --klucz {KLUCZ} --gra {GRA} --program {PROGRAM} --json --numer ";
    for (int n = 1; n <= 5; ++n) {
        // A different text each time, so that the five releases are not the same game. The file
        // also makes the count 7: the fixture's own 6 and this one.
        testy::zapiszPlik(s.gra + "/dane/wersja.txt", std::to_string(n));
        auto w = uruchom(s.f, podstaw(wydaj + std::to_string(n) + " {MAGAZYN}", s));
        ASSERT_EQ(w.kod, 0) << w.bledy;
        // The previous release is n - 1, which makes it 0 for the first publish: a store without a
        // release reports 0 rather than leaving the field out.
        EXPECT_EQ(zJson(s.f, w.wyjscie, "d['ok'], d['number'], d['previous'], d['files']"),
                  "True " + std::to_string(n) + " " + std::to_string(n - 1) + " 7");
    }
    // With --json a refusal still writes an object to stdout, with ok false and the error text;
    // the exit code stays 1.
    auto w = uruchom(s.f, podstaw(wydaj + "3 {MAGAZYN}", s));
    EXPECT_EQ(w.kod, 1);
    EXPECT_EQ(zJson(s.f, w.wyjscie, "d['ok'], 'already publishes release 5' in d['error']"),
              "False True");

    w = uruchom(s.f, podstaw("lista --json {MAGAZYN}", s));
    EXPECT_EQ(w.kod, 0) << w.bledy;
    // Newest first, with one entry marked as current.
    EXPECT_EQ(zJson(s.f, w.wyjscie,
                    "[r['number'] for r in d['releases']], [r['current'] for r in d['releases']]"),
              "[5, 4, 3, 2, 1] [True, False, False, False, False]");
    EXPECT_EQ(zJson(s.f, w.wyjscie, "d['releases'][0]['files'], d['releases'][0]['date'][-1]"),
              "7 Z");

    // Release 5 appears twice below: once as the current announcement and once from the history,
    // which keeps the current release too.
    w = uruchom(
        s.f, "sprawdz --json --publiczny " + s.klucz->publicznyHex() + " --wszystkie " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_EQ(zJson(s.f, w.wyjscie, "d['ok'], [r['number'] for r in d['releases']]"),
              "True [5, 5, 4, 3, 2, 1]");

    // --po 0s switches off the grace period, which would otherwise protect releases this recent.
    // What stays is the current release 5 and one more, 4, so the descriptors of 3, 2 and 1 go: 3
    // in the history count.
    w = uruchom(s.f, podstaw("sprzataj --zostaw 1 --po 0s --json {MAGAZYN}", s));
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_EQ(zJson(s.f, w.wyjscie, "d['ok'], d['kept'], d['dry_run'], d['history']"),
              "True [5, 4] False 3");
    w = uruchom(s.f, podstaw("lista --json {MAGAZYN}", s));
    EXPECT_EQ(zJson(s.f, w.wyjscie, "[r['number'] for r in d['releases']]"), "[5, 4]");

    // Depends on the prune having kept release 4. The old content comes back under the new number
    // 6, so `from` is 4 while `previous` is 5, the release it replaces.
    w = uruchom(s.f, podstaw("przywroc --klucz {KLUCZ} --z 4 --numer 6 --json {MAGAZYN}", s));
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_EQ(zJson(s.f, w.wyjscie, "d['ok'], d['number'], d['from'], d['previous']"),
              "True 6 4 5");
    // The same list as plain text, where the rollback must now come first.
    w = uruchom(s.f, podstaw("lista {MAGAZYN}", s));
    EXPECT_TRUE(w.wyjscie.starts_with("release 6  ")) << w.wyjscie;
    EXPECT_NE(w.wyjscie.find("  (current)\n"), std::string::npos) << w.wyjscie;
}

// A dry run writes nothing and says what is new and what a client would download.
TEST(PolecenieTest, ADryRunWritesNothingAndSaysWhatAClientDownloads) {
    Stanowisko s;
    const std::string wydaj = "wydaj --klucz {KLUCZ} --gra {GRA} --program {PROGRAM} --numer ";
    // A real publish first, so that the dry run has a release to compare with.
    ASSERT_EQ(uruchom(s.f, podstaw(wydaj + "1 {MAGAZYN}", s)).kod, 0);
    // The text is 10 bytes long and is the one change to the game, so it accounts for the single
    // new object expected below.
    testy::zapiszPlik(s.gra + "/dane/nowy.txt", "nowy plik\n");
    const auto przed = testy::plikiFolderu(s.magazyn);
    auto w = uruchom(s.f, podstaw(wydaj + "2 --proba --json {MAGAZYN}", s));
    ASSERT_EQ(w.kod, 0) << w.bledy;
    // The client needs 2 objects though 1 is new, and the plain size must be above 10, the length
    // of the added file, so the other object's bytes have to be counted as well. The upper bound
    // shows that the rest of the game is not counted.
    EXPECT_EQ(zJson(s.f, w.wyjscie,
                    "d['dry_run'], d['number'], d['previous'], d['new_objects'], "
                    "d['client_objects'], 10 < d['client_plain_bytes'] < 20000"),
              "True 2 1 1 2 True");
    // The lock is dropped from both snapshots, as the dry run may rewrite it. `przed` is const,
    // hence the copy.
    auto po = testy::plikiFolderu(s.magazyn);
    po.erase("historia/.blokada");
    auto bylo = przed;
    bylo.erase("historia/.blokada");
    EXPECT_EQ(po, bylo) << "a dry run wrote into the store";
    // Number 2 can be used again because the dry run did not publish it.
    w = uruchom(s.f, podstaw(wydaj + "2 --proba {MAGAZYN}", s));
    EXPECT_NE(w.wyjscie.find("a client on release 1 downloads 2 objects"), std::string::npos)
        << w.wyjscie;
}

// The first step of a key rotation: a release signed with the old key whose start program
// trusts the new one. Clients that trust the old key accept it and take the new start program.
TEST(PolecenieTest, AKeyRotationStep) {
    Stanowisko s;
    // This key signs; the fixture's klucz.pem is passed as --klucz-programu, the key the start
    // program is expected to trust.
    ASSERT_TRUE(KluczPodpisu::utworz(s.f / "stary.pem"));
    auto stary = KluczPodpisu::wczytaj(s.f / "stary.pem");
    ASSERT_TRUE(stary);
    // The built start program trusts the fixture's key, here the new one.
    auto w =
        uruchom(s.f, podstaw("wydaj --klucz {F}/stary.pem --klucz-programu {KLUCZ} --gra {GRA} "
                             "--program {PROGRAM} --numer 1 {MAGAZYN}",
                             s));
    ASSERT_EQ(w.kod, 0) << w.bledy;
    // Reading with the old public key stands for a client that has not rotated yet. The
    // dereference relies on the exit code asserted just before: after a successful publish the
    // announcement exists.
    auto opis = czytajWydanie(*s.obiekt("wydanie-mac.txt"), stary->publiczny());
    ASSERT_TRUE(opis);
    EXPECT_EQ(opis->numer, 1);
    // Without the rotation option the same start program is refused under the old key.
    w = uruchom(s.f, podstaw("wydaj --klucz {F}/stary.pem --gra {GRA} --program {PROGRAM} "
                             "--numer 2 --wymus-klucz {MAGAZYN}",
                             s));
    // Number 2 is higher and the store is signed with this same old key, so what remains to refuse
    // is the start program's trust in another key. --wymus-klucz does not override that.
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find("the start program trusts the release key"), std::string::npos)
        << w.bledy;
}

// One long run of steps on one store: publish 2, force 1, prune, then damage. Each step relies on
// the state the earlier ones left, so a step added or moved changes the numbers expected later.
TEST(PolecenieTest, KeyPublishCheck) {
    Stanowisko s;
    // A new key: mode 0600, its public half on stdout, never overwritten.
    auto w = uruchom(s.f, "klucz " + (s.f / "nowy.pem"));
    ASSERT_EQ(w.kod, 0) << w.bledy;
    // Stdout is the public key and a newline, nothing else, so a script can capture it directly.
    EXPECT_EQ(w.wyjscie, *kluczPubliczny(s.f / "nowy.pem") + "\n");
    struct stat st;
    ASSERT_EQ(::stat((s.f / "nowy.pem").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The same path again: the command must fail and name the file instead of replacing a key that
    // may already have signed releases.
    w = uruchom(s.f, "klucz " + (s.f / "nowy.pem"));
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find(s.f / "nowy.pem"), std::string::npos) << w.bledy;

    // The build's own development key publishes a release this build trusts.
    std::string klucz = ZIMBREL_KLUCZ_DEWELOPERSKI;
    std::string publiczny = budowa::kluczWydania;
    // Without a development key the key made above takes its place. Both variables change
    // together, since the checks below verify with `publiczny` what `klucz` signed.
    if (klucz.empty()) {
        klucz = s.f / "nowy.pem";
        publiczny = *kluczPubliczny(klucz);
    }
    // --poziom=5 uses the form with an equals sign while the other options use a space, so both
    // spellings are exercised in one command.
    std::string wydaj = "wydaj --klucz " + klucz + " --gra " + s.gra + " --program " +
                        programStartowy +
                        " --adres https://cdn.example.com/aktualizacje/ --poziom=5 ";
    // Nothing to warn of (an empty folder would be).
    std::filesystem::remove(s.gra + "/pusty-folder");
    // Starts at 2 to leave room for the lower number 1 further down.
    w = uruchom(s.f, wydaj + "--numer 2 " + s.magazyn);
    ASSERT_EQ(w.kod, 0) << w.bledy;
    EXPECT_NE(w.wyjscie.find("published release 2"), std::string::npos) << w.wyjscie;
    // Not a terminal: no progress line.
    EXPECT_EQ(w.bledy, "");
    w = uruchom(s.f, "sprawdz --publiczny " + publiczny + " " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    // The line names the file the release was read from, which tells the current announcement from
    // its copy under historia.
    EXPECT_NE(w.wyjscie.find("release 2 (wydanie-mac.txt)\n"), std::string::npos) << w.wyjscie;
    EXPECT_NE(w.wyjscie.find("ok: release 2 (wydanie-mac.txt) is sound"), std::string::npos)
        << w.wyjscie;

    // A lower number is refused and named.
    w = uruchom(s.f, wydaj + "--numer 1 " + s.magazyn);
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.bledy.find("already publishes release 2"), std::string::npos) << w.bledy;
    // The same lower number with the override: release 1 becomes current although 2 was published
    // before it.
    w = uruchom(s.f, wydaj + "--numer 1 --wymus-numer " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.bledy;
    // The history keeps both: every release is checked, each named.
    w = uruchom(s.f, "sprawdz --wszystkie --publiczny " + publiczny + " " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.wyjscie << w.bledy;
    // Three checks for two releases: the announcement, now 1, and the history's descriptors of 2
    // and 1.
    for (std::string r : {"release 1 (wydanie-mac.txt)", "release 2 (historia/wydanie-2.txt)",
                          "release 1 (historia/wydanie-1.txt)", "ok: 3 releases checked"})
        EXPECT_NE(w.wyjscie.find(r), std::string::npos) << r << "\n" << w.wyjscie;

    // Within the default week of grace release 2, current a moment ago, stays.
    w = uruchom(s.f, "sprzataj --zostaw 0 --proba " + s.magazyn);
    // --zostaw 0 asks for no older release to be kept, so it is the grace period alone that holds
    // release 2 here.
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_NE(w.wyjscie.find("kept releases 1, 2 "), std::string::npos) << w.wyjscie;
    // Pruning without grace keeps the current release: release 2 of the history goes, no object
    // does, since release 1 is the same game.
    w = uruchom(s.f, "sprzataj --zostaw 0 --po 0s --proba " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.bledy;
    // The dry run says "would free" where the real run below says "freed", so the two reports
    // cannot be mixed up.
    EXPECT_NE(w.wyjscie.find("would remove historia/wydanie-2.txt\nwould free 0 chunk objects, 0 "
                             "manifests, 1 history descriptors"),
              std::string::npos)
        << w.wyjscie;
    // Still there after the dry run; the real run with the same options then removes it.
    EXPECT_TRUE(s.obiekt("historia/wydanie-2.txt"));
    w = uruchom(s.f, "sprzataj --zostaw 0 --po 0s " + s.magazyn);
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_NE(w.wyjscie.find("freed 0 chunk objects, 0 manifests, 1 history descriptors"),
              std::string::npos)
        << w.wyjscie;
    EXPECT_NE(w.wyjscie.find("kept releases 1 "), std::string::npos) << w.wyjscie;
    // The announcement is release 1, so the descriptor of release 2 is the one history file that
    // goes.
    EXPECT_FALSE(s.obiekt("historia/wydanie-2.txt"));

    // A damaged store fails the check, naming the object.
    auto spis = std::filesystem::directory_iterator(s.magazyn + "/spis")->path();
    // Both releases were the same game and the prune freed no manifest, so the entry found here is
    // one the current release needs.
    std::filesystem::remove(spis);
    w = uruchom(s.f, "sprawdz --publiczny " + publiczny + " " + s.magazyn);
    EXPECT_EQ(w.kod, 1);
    EXPECT_NE(w.wyjscie.find("problem: spis/"), std::string::npos) << w.wyjscie;
    // Nothing says "ok" about a store with a problem.
    EXPECT_EQ(w.wyjscie.find("ok"), std::string::npos) << w.wyjscie;
    // "ABC" is no public key, so this is a usage error, 2, not the 1 of a store with a problem.
    w = uruchom(s.f, "sprawdz --publiczny ABC " + s.magazyn);
    EXPECT_EQ(w.kod, 2);
}

// Whichever process gets the store first, release 6 must be the one announced at the end. That
// holds when 5 finishes first and 6 replaces it, and when 6 finishes first and 5 is refused.
TEST(PolecenieTest, TwoPublishersRacingEndWithTheHigherNumber) {
    Stanowisko s;
    // Two real processes start together on a fresh store each round.
    std::string wydaj = std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj wydaj --klucz " +
                        (s.f / "klucz.pem") + " --gra " + s.gra + " --program " + programStartowy +
                        " --poziom 1 --numer ";
    // The order of the two processes is up to the system, so ten rounds give both outcomes a
    // chance. A new store each round keeps an earlier release 6 from deciding the next one.
    for (int runda = 0; runda < 10; ++runda) {
        std::string magazyn = s.f / ("magazyn" + std::to_string(runda));
        std::string polecenie;
        for (int n : {5, 6}) {
            std::string o = s.f / ("r" + std::to_string(n));
            // Each publisher runs in a background subshell that writes its own exit code to a
            // file, because a plain `wait` returns 0 whatever the jobs returned.
            polecenie += "(" + wydaj + std::to_string(n) + " " + magazyn + " >/dev/null 2>" + o +
                         ".bledy; echo $? >" + o + ".kod) & ";
        }
        // Without `wait` the shell could end before the publishers, and the files read below might
        // be missing or half written. The 0 checked here says nothing about the publishers
        // themselves.
        ASSERT_EQ(std::system((polecenie + "wait").c_str()), 0);
        int kod5 = std::stoi(czytajPlik(s.f / "r5.kod"));
        int kod6 = std::stoi(czytajPlik(s.f / "r6.kod"));
        std::string bledy5 = czytajPlik(s.f / "r5.bledy");
        // Release 6 must succeed in both orders: over an empty store, or over release 5, which is
        // lower.
        EXPECT_EQ(kod6, 0) << runda << czytajPlik(s.f / "r6.bledy");
        auto opis = czytajWydanie(czytajPlik(magazyn + "/wydanie-mac.txt"), s.klucz->publiczny());
        ASSERT_TRUE(opis) << runda;
        EXPECT_EQ(opis->numer, 6) << runda << ": release 5 exit " << kod5 << ", 6 exit " << kod6;
        // Both results are right for release 5: 0 when it came first, or a refusal when it came
        // second. A refusal has to be for the number, not for some clash over files.
        if (kod5 != 0) {
            EXPECT_NE(bledy5.find("already publishes release 6"), std::string::npos) << bledy5;
        }
    }
}

TEST(PolecenieTest, ShowsProgressOnATerminal) {
    Stanowisko s;
    // `script` gives the command a terminal and copies what it writes there.
    std::string polecenie = "script -qec '" + std::string(ZIMBREL_BUDOWA) +
                            "/zimbrel-wydaj wydaj --klucz " + (s.f / "klucz.pem") + " --gra " +
                            s.gra + " --program " + programStartowy + " --numer 1 " + s.magazyn +
                            "' /dev/null >" + (s.f / "terminal") + " 2>&1 </dev/null";
    // Checked before the first use, so a machine without `script` skips the test instead of
    // failing it.
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script command";
    // -e makes `script` return the exit status of the command it ran, so the 0 expected here is
    // the publisher's. The command stands in single quotes, so none of the paths may contain one.
    ASSERT_EQ(std::system(polecenie.c_str()), 0) << czytajPlik(s.f / "terminal");
    std::string ekran = czytajPlik(s.f / "terminal");
    // The carriage return moves back to the start of the line, so each update overwrites the last.
    // The test looks for the final state, with all 6 files and all 24 MiB done.
    EXPECT_NE(ekran.find("\r  files 6/6  24/24 MiB"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("published release 1"), std::string::npos) << ekran;

    // The check shows its progress too.
    polecenie = "script -qec '" + std::string(ZIMBREL_BUDOWA) + "/zimbrel-wydaj sprawdz --klucz " +
                (s.f / "klucz.pem") + " " + s.magazyn + "' /dev/null >" + (s.f / "terminal") +
                " 2>&1 </dev/null";
    // Checks the store published by the first half, this time with --klucz and the private key
    // file in place of --publiczny.
    ASSERT_EQ(std::system(polecenie.c_str()), 0) << czytajPlik(s.f / "terminal");
    // The second run has overwritten the file, so the progress line found now cannot be left over
    // from the publish.
    ekran = czytajPlik(s.f / "terminal");
    EXPECT_NE(ekran.find("\r  files 6/6  24/24 MiB"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("ok: release 1 (wydanie-mac.txt) is sound"), std::string::npos) << ekran;
}

}  // namespace
}  // namespace zimbrel
