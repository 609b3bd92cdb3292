#include "engine/umieszczanie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shared/deskryptor.h"
#include "shared/skrot.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

// Chunk `i`: sizes from a few bytes to past several 64 KiB pieces, each content its own.
std::string kawalek(int i) {
    std::size_t ile = i % 5 == 0 ? 200000 + static_cast<std::size_t>(i) : 37 + 1000 * (i % 7);
    std::string s(ile, '\0');
    for (std::size_t j = 0; j < ile; ++j)
        s[j] = static_cast<char>((j * 7 + static_cast<std::size_t>(i) * 13) % 256);
    return s;
}

Kawalek opis(const std::string& dane) {
    return Kawalek{skrotDanych(dane), static_cast<std::int64_t>(dane.size()), 0};
}

// Chunks found in place, in the previous version (at other offsets, whatever the alignment),
// or nowhere: placed side by side, and exactly the missing and damaged ones queued, in order.
TEST(UmieszczanieTest, PlacesWhatTheDiskHoldsAndQueuesTheRestInOrder) {
    FolderTymczasowy folder;
    // The previous version holds chunks 0..39 back to back; chunk 7's bytes there are damaged.
    std::string stary;
    std::vector<std::int64_t> gdzie;
    for (int i = 0; i < 40; ++i) {
        gdzie.push_back(static_cast<std::int64_t>(stary.size()));
        stary += kawalek(i);
    }
    stary[static_cast<std::size_t>(gdzie[7]) + 3] ^= 1;
    ASSERT_TRUE(zapiszPlik(folder / "stary", stary));

    // The copy: chunks 39..0 reversed, then 40..44 that only the server has. An interrupted run
    // left it at full length with every third chunk already right.
    std::string oczekiwane, kopia;
    std::vector<int> uklad;
    for (int i = 39; i >= 0; --i) uklad.push_back(i);
    for (int i = 40; i < 45; ++i) uklad.push_back(i);
    for (std::size_t j = 0; j < uklad.size(); ++j) {
        std::string k = kawalek(uklad[j]);
        oczekiwane += k;
        kopia += j % 3 == 0 ? k : std::string(k.size(), 'z');
    }
    ASSERT_TRUE(zapiszPlik(folder / "kopia", kopia));
    Deskryptor s(::open((folder / "stary").c_str(), O_RDONLY | O_CLOEXEC));
    Deskryptor n(::open((folder / "kopia").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(s.otwarty() && n.otwarty());

    std::vector<Umieszczenie> lista;
    std::vector<Zadanie> kolejka;
    std::vector<std::int64_t> brakujace;
    std::int64_t miejsce = 0, suma = 0;
    for (std::size_t j = 0; j < uklad.size(); ++j) {
        int i = uklad[j];
        std::int64_t wStarym = i < 40 ? gdzie[static_cast<std::size_t>(i)] : -1;
        lista.push_back({n.fd(), miejsce, opis(kawalek(i)), true, s.fd(), wStarym});
        if ((i >= 40 || i == 7) && j % 3 != 0) brakujace.push_back(miejsce);
        miejsce += lista.back().k.ile;
    }
    suma = miejsce;
    Postep postep;
    umiescKawalki(lista, kolejka, postep);

    std::vector<std::int64_t> wKolejce;
    wKolejce.reserve(kolejka.size());
    for (const auto& z : kolejka) wKolejce.push_back(z.miejsce);
    EXPECT_EQ(wKolejce, brakujace);
    EXPECT_EQ(postep.b(), suma);
    // Everything not queued is in place; the queued stretches are left as they were.
    std::string teraz = czytajPlik(folder / "kopia");
    for (std::int64_t m : brakujace) {
        auto it = std::find_if(lista.begin(), lista.end(),
                               [m](const Umieszczenie& u) { return u.miejsce == m; });
        auto od = static_cast<std::size_t>(m), ile = static_cast<std::size_t>(it->k.ile);
        teraz.replace(od, ile, oczekiwane.substr(od, ile));
    }
    EXPECT_TRUE(teraz == oczekiwane);

    // A second copy keeps the previous version's order: its chunks go in as long runs, which
    // the damaged chunk 7 breaks, and chunks of two copies interleave in one list.
    ASSERT_TRUE(zapiszPlik(folder / "kopia2", std::string(stary.size(), 'z')));
    Deskryptor n2(::open((folder / "kopia2").c_str(), O_RDWR | O_CLOEXEC));
    lista.clear();
    kolejka.clear();
    for (int i = 0; i < 40; ++i) {
        auto m = gdzie[static_cast<std::size_t>(i)];
        lista.push_back({n2.fd(), m, opis(kawalek(i)), false, s.fd(), m});
        if (i == 20) lista.push_back({n.fd(), 0, opis(kawalek(39)), false, s.fd(), gdzie[39]});
    }
    umiescKawalki(lista, kolejka, postep);
    ASSERT_EQ(kolejka.size(), 1u);
    EXPECT_EQ(kolejka[0].uchwyt, n2.fd());
    EXPECT_EQ(kolejka[0].miejsce, gdzie[7]);
    std::string drugi = czytajPlik(folder / "kopia2");
    auto siodmy = static_cast<std::size_t>(gdzie[7]);
    EXPECT_EQ(drugi.substr(siodmy, kawalek(7).size()), std::string(kawalek(7).size(), 'z'));
    drugi.replace(siodmy, kawalek(7).size(), stary.substr(siodmy, kawalek(7).size()));
    EXPECT_TRUE(drugi == stary);

    // Bytes that happen to lie in place are not trusted without the in-place flag, and with no
    // previous version nothing is copied: the chunk is queued, and still counted as prepared.
    lista = {{n2.fd(), 0, opis(kawalek(0)), false, -1, -1}};
    kolejka.clear();
    const std::int64_t przed = postep.b();
    umiescKawalki(lista, kolejka, postep);
    ASSERT_EQ(kolejka.size(), 1u);
    EXPECT_EQ(kolejka[0].miejsce, 0);
    EXPECT_EQ(postep.b() - przed, lista[0].k.ile);
}

TEST(UmieszczanieTest, RangeCheckNeedsEveryByte) {
    FolderTymczasowy folder;
    std::string dane = kawalek(10);
    ASSERT_TRUE(zapiszPlik(folder / "plik", dane));
    Deskryptor f(::open((folder / "plik").c_str(), O_RDONLY | O_CLOEXEC));
    auto ile = static_cast<std::int64_t>(dane.size());
    EXPECT_TRUE(zakresZgodny(f.fd(), 0, ile, skrotDanych(dane)));
    EXPECT_TRUE(zakresZgodny(f.fd(), 100, ile - 100, skrotDanych(dane.substr(100))));
    EXPECT_FALSE(zakresZgodny(f.fd(), 100, ile, skrotDanych(dane.substr(100))));  // past the end
    EXPECT_FALSE(zakresZgodny(-1, 0, 1, skrotDanych(dane.substr(0, 1))));
}

}  // namespace
}  // namespace zimbrel
