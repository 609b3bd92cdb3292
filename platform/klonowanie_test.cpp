/*
 * Checks przeniesZakres by comparing whole files. The first test runs a table of stretches against
 * a table of allowed ways, and builds the expected target in memory by splicing the source's bytes
 * into the old target. The second covers a source that is too short, no allowed way, and a target
 * that cannot be written. Which way did the work is not observed, only the resulting bytes and the
 * returned value.
 */
#include "platform/klonowanie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "shared/deskryptor.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

// `ile` bytes of a pattern that differs at every offset within a block.
std::string wzor(std::size_t ile, unsigned ziarno) {
    std::string s(ile, '\0');
    // The pattern repeats after 251 bytes, and 4096 is 16 periods plus 80 bytes, so a copy that
    // lands one such block off shows up as different bytes.
    for (std::size_t i = 0; i < ile; ++i) s[i] = static_cast<char>((i * 131 + ziarno) % 251);
    return s;
}

// Every way gives the same bytes, whether the stretch is block-aligned or not and whatever
// the file system offers: where it cannot clone (ext4, tmpfs) the copy takes over, and where it
// cannot write past the cache (tmpfs) the kernel's copy does.
TEST(KlonowanieTest, EveryWayPutsTheSameBytesAndNothingElse) {
    FolderTymczasowy folder;
    const std::string zrodloTresc = wzor(10 << 20, 7);
    ASSERT_TRUE(zapiszPlik(folder / "zrodlo", zrodloTresc));
    struct Przypadek {
        const char* opis;
        std::int64_t z, na, ile;
    };
    // With 4096-byte blocks, the second case clones 40960 to 106496 of the target and copies 3996
    // bytes before and 468 after. The third and the last cannot be cloned, as their offsets differ
    // by no multiple of the block. The last has an aligned middle of 9433088 bytes, enough for
    // direct writes, with 4093 bytes before it and 3 after.
    const Przypadek przypadki[] = {
        {"aligned blocks", 65536, 131072, 262144},
        {"same place in the block, unaligned ends", 4096 * 3 + 100, 4096 * 9 + 100, 70000},
        {"shifted by a few bytes", 5000, 12345, 300000},
        {"shorter than a block", 4096 + 10, 4096 * 4 + 10, 1000},
        {"to the end of the source", (10 << 20) - 8192, 0, 8192},
        {"nothing", 100, 200, 0},
        {"9 MiB, shifted, unaligned ends", 777, 4096 * 5 + 3, 9 << 20},
    };
    // Fields not named stay true, so each set drops the first remaining way and makes the next one
    // carry the copy.
    const SposobyKopii sposoby[] = {{},
                                    {.klon = false},
                                    {.klon = false, .bezposrednio = false},
                                    {.klon = false, .bezposrednio = false, .wJadrze = false}};
    for (const auto& p : przypadki) {
        for (const auto& s : sposoby) {
            SCOPED_TRACE(std::string(p.opis) + ", clone " + std::to_string(s.klon) + ", direct " +
                         std::to_string(s.bezposrednio) + ", kernel " + std::to_string(s.wJadrze));
            // At least 5000 old bytes follow the stretch, so a write past its end changes the
            // comparison.
            const std::string celTresc = wzor(
                static_cast<std::size_t>(std::max<std::int64_t>(600000, p.na + p.ile + 5000)), 99);
            ASSERT_TRUE(zapiszPlik(folder / "cel", celTresc));
            Deskryptor zrodlo(::open((folder / "zrodlo").c_str(), O_RDONLY | O_CLOEXEC));
            Deskryptor cel(::open((folder / "cel").c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_TRUE(zrodlo.otwarty() && cel.otwarty());
            ASSERT_TRUE(przeniesZakres(zrodlo.fd(), p.z, cel.fd(), p.na, p.ile, s));
            std::string oczekiwane = celTresc;
            oczekiwane.replace(
                static_cast<std::size_t>(p.na), static_cast<std::size_t>(p.ile),
                zrodloTresc.substr(static_cast<std::size_t>(p.z), static_cast<std::size_t>(p.ile)));
            EXPECT_TRUE(czytajPlik(folder / "cel") == oczekiwane);
        }
    }
}

TEST(KlonowanieTest, ASourceThatEndsTooSoonOrNoWayAtAllFails) {
    FolderTymczasowy folder;
    ASSERT_TRUE(zapiszPlik(folder / "zrodlo", wzor(10000, 1)));
    ASSERT_TRUE(zapiszPlik(folder / "cel", ""));
    Deskryptor zrodlo(::open((folder / "zrodlo").c_str(), O_RDONLY | O_CLOEXEC));
    Deskryptor cel(::open((folder / "cel").c_str(), O_RDWR | O_CLOEXEC));
    for (const SposobyKopii& s :
         {SposobyKopii{}, SposobyKopii{.klon = false, .bezposrednio = false, .wJadrze = false}}) {
        // Only 2000 of the 4000 bytes exist after offset 8000. Both the kernel's copy and the
        // buffered read meet the end of the file and fail instead of reporting a shorter copy.
        EXPECT_FALSE(przeniesZakres(zrodlo.fd(), 8000, cel.fd(), 0, 4000, s));
    }
    EXPECT_FALSE(przeniesZakres(
        zrodlo.fd(), 0, cel.fd(), 0, 100,
        {.klon = false, .bezposrednio = false, .wJadrze = false, .przezBufor = false}));
    // A target opened read-only takes no byte.
    Deskryptor tylkoDoCzytania(::open((folder / "cel").c_str(), O_RDONLY | O_CLOEXEC));
    // The kernel's copy refuses such a descriptor with EBADF, which is not among the errors that
    // hand over to the buffer.
    EXPECT_FALSE(przeniesZakres(zrodlo.fd(), 0, tylkoDoCzytania.fd(), 0, 100));
}

}  // namespace
}  // namespace zimbrel::platforma
