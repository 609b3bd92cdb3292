#include "platform/czytanie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "shared/deskryptor.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

using testy::FolderTymczasowy;
using testy::zapiszPlik;

std::string wzor(std::size_t ile) {
    std::string s(ile, '\0');
    for (std::size_t i = 0; i < ile; ++i) s[i] = static_cast<char>((i * 131 + i / 4093) % 251);
    return s;
}

// What czytajCaly gives for the open file, joined; `dosc` ends it after that many pieces.
struct Odczyt {
    bool wynik;
    std::string dane;
    std::size_t kawalkow = 0;
};
Odczyt czytaj(int uchwyt, std::size_t dosc = static_cast<std::size_t>(-1)) {
    Odczyt o{};
    o.wynik = czytajCaly(uchwyt, [&](std::span<const unsigned char> k) {
        EXPECT_LE(k.size(), 1048576u);
        o.dane.append(reinterpret_cast<const char*>(k.data()), k.size());
        return ++o.kawalkow < dosc;
    });
    return o;
}

// Small and large files, in the cache or dropped from it (then read straight from the disk
// where the file system serves it), give their bytes whole and in order, from offset 0
// whatever the descriptor's position.
TEST(CzytanieTest, GivesEveryByteInOrderInOrOutOfTheCache) {
    FolderTymczasowy folder;
    struct Przypadek {
        const char* opis;
        std::size_t ile;
        bool zPamieci;
    };
    const Przypadek przypadki[] = {
        {"empty", 0, true},
        {"small", 70000, false},
        {"large, in the cache", (9 << 20) + 12345, true},
        {"large, dropped from the cache", (9 << 20) + 12345, false},
        {"large, whole blocks, dropped from the cache", 12 << 20, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const std::string tresc = wzor(p.ile);
        ASSERT_TRUE(zapiszPlik(folder / "plik", tresc));
        Deskryptor plik(::open((folder / "plik").c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(plik.otwarty());
        if (!p.zPamieci) {
            ASSERT_EQ(::fsync(plik.fd()), 0);
            ::posix_fadvise(plik.fd(), 0, 0, POSIX_FADV_DONTNEED);
        }
        ASSERT_EQ(::lseek(plik.fd(), 5000, SEEK_SET), 5000);
        Odczyt o = czytaj(plik.fd());
        EXPECT_TRUE(o.wynik);
        EXPECT_TRUE(o.dane == tresc) << o.dane.size() << " bytes of " << tresc.size();
        EXPECT_EQ(::lseek(plik.fd(), 0, SEEK_CUR), 5000);
    }
}

// The caller's refusal ends the reading at once, in or out of the cache.
TEST(CzytanieTest, ACallerThatStopsGetsNoMore) {
    FolderTymczasowy folder;
    const std::string tresc = wzor(10 << 20);
    ASSERT_TRUE(zapiszPlik(folder / "plik", tresc));
    Deskryptor plik(::open((folder / "plik").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(plik.otwarty());
    for (bool zPamieci : {true, false}) {
        if (!zPamieci) ::posix_fadvise(plik.fd(), 0, 0, POSIX_FADV_DONTNEED);
        Odczyt o = czytaj(plik.fd(), 2);
        EXPECT_FALSE(o.wynik);
        EXPECT_EQ(o.kawalkow, 2u);
        EXPECT_TRUE(tresc.starts_with(o.dane));
    }
    EXPECT_FALSE(czytajCaly(-1, [](std::span<const unsigned char>) { return true; }));
}

}  // namespace
}  // namespace zimbrel::platforma
