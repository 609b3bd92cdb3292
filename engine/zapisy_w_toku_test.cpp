#include "engine/zapisy_w_toku.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "shared/deskryptor.h"
#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

// Many threads report small writes into many files, enough for several batches that are
// written back with their file system, then one large write; every byte stays as written and
// the write-back thread ends with `wyslij`, also when the object is used no more.
TEST(ZapisyWTokuTest, ManySmallFilesFromManyThreads) {
    testy::FolderTymczasowy folder;
    constexpr int plikow = 256;
    constexpr int watkow = 8;
    const std::string blok(std::size_t{96} * 1024, 'z');  // 256 x 96 KiB: 24 MiB, past one batch
    std::vector<Deskryptor> pliki;
    pliki.reserve(plikow);
    for (int i = 0; i < plikow; ++i) {
        const std::string p = folder / ("p" + std::to_string(i));
        pliki.emplace_back(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(pliki.back().otwarty());
    }
    ZapisyWToku zapisy;
    std::vector<std::thread> grupa;
    grupa.reserve(watkow);
    for (int w = 0; w < watkow; ++w) {
        grupa.emplace_back([&, w] {
            for (int i = w; i < plikow; i += watkow) {
                const int fd = pliki[static_cast<std::size_t>(i)].fd();
                ASSERT_EQ(::pwrite(fd, blok.data(), blok.size(), 0),
                          static_cast<ssize_t>(blok.size()));
                zapisy.dodaj(fd, 0, static_cast<std::int64_t>(blok.size()));
            }
        });
    }
    for (auto& t : grupa) t.join();
    const std::string duzy(1 << 20, 'd');
    ASSERT_EQ(::pwrite(pliki[0].fd(), duzy.data(), duzy.size(), static_cast<off_t>(blok.size())),
              static_cast<ssize_t>(duzy.size()));
    zapisy.dodaj(pliki[0].fd(), static_cast<std::int64_t>(blok.size()),
                 static_cast<std::int64_t>(duzy.size()));
    zapisy.wyslij();
    zapisy.dodaj(pliki[1].fd(), 0, 10);  // after the end: a plain hint
    EXPECT_EQ(testy::czytajPlik(folder / "p0"), blok + duzy);
    for (int i = 1; i < plikow; ++i) {
        EXPECT_EQ(testy::czytajPlik(folder / ("p" + std::to_string(i))), blok) << i;
    }
}

}  // namespace
}  // namespace zimbrel
