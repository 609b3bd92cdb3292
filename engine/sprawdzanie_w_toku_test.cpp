#include "engine/sprawdzanie_w_toku.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "shared/deskryptor.h"
#include "tests/wspolne/folder_tymczasowy.h"

namespace zimbrel {
namespace {

using testy::FolderTymczasowy;

class Flaga : public Zatrzymanie {
  public:
    bool stop() const override { return flaga.load(); }
    std::atomic<bool> flaga{false};
};

// Copies made by hand: each has a target entry cut into chunks, an open sized file, and the
// tasks for the chunks a download would still write.
class SprawdzanieWTokuTest : public ::testing::Test {
  protected:
    // Adds a copy of `tresc` cut into chunks of `kawalek` bytes; the chunks whose indices are in
    // `naMiejscu` are written now, the rest become tasks. Its entry's digest is `tresc`'s unless
    // `sha` is given.
    void dodaj(const std::string& tresc, std::size_t kawalek, std::vector<std::size_t> naMiejscu,
               const std::string& sha = {}) {
        Plik p{sha.empty() ? skrotDanych(tresc) : sha, static_cast<std::int64_t>(tresc.size()), {}};
        for (std::size_t i = 0; i < tresc.size(); i += kawalek) {
            std::string k = tresc.substr(i, kawalek);
            p.kawalki.push_back({skrotDanych(k), static_cast<std::int64_t>(k.size()), 0});
        }
        pliki.push_back(std::make_unique<Plik>(p));
        tresci.push_back(tresc);
        std::string nazwa = folder / ("kopia" + std::to_string(pliki.size()));
        uchwyty.emplace_back(::open(nazwa.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
        const int fd = uchwyty.back().fd();
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(tresc.size())), 0);
        kopie.push_back({fd, pliki.back().get(), pliki.size() % 2 ? mode_t{0755} : mode_t{0644}});
        std::int64_t miejsce = 0;
        for (std::size_t i = 0; i < p.kawalki.size(); ++i) {
            if (std::find(naMiejscu.begin(), naMiejscu.end(), i) != naMiejscu.end()) {
                zapisz({fd, miejsce, p.kawalki[i]});
            } else {
                kolejka.push_back({fd, miejsce, p.kawalki[i]});
            }
            miejsce += p.kawalki[i].ile;
        }
    }
    // Writes the bytes of the task `z` into its copy.
    void zapisz(const Zadanie& z) {
        for (std::size_t i = 0; i < kopie.size(); ++i) {
            if (kopie[i].uchwyt != z.uchwyt) continue;
            std::string bajty = tresci[i].substr(static_cast<std::size_t>(z.miejsce),
                                                 static_cast<std::size_t>(z.k.ile));
            ASSERT_EQ(::pwrite(z.uchwyt, bajty.data(), bajty.size(), z.miejsce),
                      static_cast<ssize_t>(bajty.size()));
        }
    }
    // Writes every task in a shuffled order from four threads, telling `s` after each.
    void pobierz(SprawdzanieWToku& s) {
        std::vector<Zadanie> pomieszane = kolejka;
        std::shuffle(pomieszane.begin(), pomieszane.end(), std::mt19937(7));
        std::atomic<std::size_t> nastepny{0};
        std::vector<std::thread> watki;
        watki.reserve(4);
        for (int w = 0; w < 4; ++w) {
            watki.emplace_back([&] {
                for (std::size_t i; (i = nastepny.fetch_add(1)) < pomieszane.size();) {
                    zapisz(pomieszane[i]);
                    s.zapisany(pomieszane[i]);
                }
            });
        }
        for (auto& w : watki) w.join();
    }
    std::int64_t suma() const {
        std::int64_t s = 0;
        for (const auto& p : pliki) s += p->ile;
        return s;
    }

    FolderTymczasowy folder;
    std::vector<std::unique_ptr<Plik>> pliki;
    std::vector<std::string> tresci;
    std::vector<Deskryptor> uchwyty;
    std::vector<Sprawdzana> kopie;
    std::vector<Zadanie> kolejka;
    Flaga flaga;
    Postep postep;
    Wykonawca wykonawca{4};
};

std::string tekst(std::size_t ile, char ziarno) {
    std::string t(ile, '\0');
    for (std::size_t i = 0; i < ile; ++i) t[i] = static_cast<char>(ziarno + (i * 7 + i / 13) % 61);
    return t;
}

// Every way a copy comes together: all chunks downloaded (hashed as its front grows), partly
// on the disk already, one chunk, none to download, empty.
TEST_F(SprawdzanieWTokuTest, EveryCopyIsVerifiedHoweverItsChunksArrive) {
    dodaj(tekst(3 << 20, 'a'), 4096, {});  // 768 chunks, all downloaded
    dodaj(tekst(100000, 'b'), 1000, {0, 5, 99});
    dodaj(tekst(5000, 'c'), 5000, {});
    dodaj(tekst(9000, 'd'), 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    dodaj("", 1, {});
    SprawdzanieWToku s(kopie, kolejka, flaga, wykonawca);
    pobierz(s);
    auto wyniki = s.dokoncz(postep);

    ASSERT_EQ(wyniki.size(), kopie.size());
    for (std::size_t i = 0; i < wyniki.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wyniki[i].zapis, Sprawdzenie::dobry);
        EXPECT_EQ(wyniki[i].skrot, Sprawdzenie::dobry);
        ASSERT_TRUE(wyniki[i].slad);
        EXPECT_EQ(wyniki[i].slad->ile, pliki[i]->ile);
        struct stat st {};
        ASSERT_EQ(::fstat(kopie[i].uchwyt, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kopie[i].tryb);
    }
    EXPECT_EQ(postep.b(), suma());
}

// A copy whose bytes do not give its entry's digest fails, whichever way it is checked, and
// the copies checked beside it are either verified or left, never passed unchecked.
TEST_F(SprawdzanieWTokuTest, AWrongDigestFailsTheCopyWhereverItIs) {
    struct Przypadek {
        const char* nazwa;
        std::size_t kawalek;
        std::vector<std::size_t> naMiejscu;
    };
    const Przypadek przypadki[] = {
        {"every chunk downloaded", 1000, {}},
        {"partly on the disk", 1000, {2}},
        {"one chunk", 20000, {}},
        {"nothing to download", 1000, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                       10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        pliki.clear(), tresci.clear(), uchwyty.clear(), kopie.clear(), kolejka.clear();
        dodaj(tekst(20000, 'e'), 1000, {});
        dodaj(tekst(20000, 'f'), p.kawalek, p.naMiejscu, skrotDanych("something else"));
        dodaj(tekst(20000, 'g'), 1000, {3});
        SprawdzanieWToku s(kopie, kolejka, flaga, wykonawca);
        pobierz(s);
        auto wyniki = s.dokoncz(postep);
        EXPECT_EQ(wyniki[1].skrot, Sprawdzenie::zly);
        for (std::size_t i : {0, 2}) {
            EXPECT_NE(wyniki[i].skrot, Sprawdzenie::zly);
            if (wyniki[i].skrot == Sprawdzenie::dobry) {
                EXPECT_TRUE(wyniki[i].slad);
            }
        }
    }
}

// A stop raised before the checks end leaves no copy verified and at least one failed, so that
// the caller sees the stop; the destructor of an unfinished check returns without waiting for
// missing chunks.
TEST_F(SprawdzanieWTokuTest, AStopNeverPassesACopyAndAnUnfinishedCheckEnds) {
    dodaj(tekst(8 << 20, 'h'), 65536, {});
    dodaj(tekst(8 << 20, 'i'), 65536, {0});
    {
        SprawdzanieWToku s(kopie, kolejka, flaga, wykonawca);
        flaga.flaga = true;
        pobierz(s);
        auto wyniki = s.dokoncz(postep);
        for (const auto& w : wyniki) EXPECT_NE(w.skrot, Sprawdzenie::dobry);
        EXPECT_TRUE(std::any_of(wyniki.begin(), wyniki.end(),
                                [](const Sprawdzenie& w) { return w.skrot == Sprawdzenie::zly; }));
    }
    flaga.flaga = false;
    SprawdzanieWToku s(kopie, kolejka, flaga, wykonawca);
    for (std::size_t i = 0; i < kolejka.size() / 2; ++i) s.zapisany(kolejka[i]);
}

}  // namespace
}  // namespace zimbrel
