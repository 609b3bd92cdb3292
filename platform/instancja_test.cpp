#include "platform/instancja.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel::platforma {
namespace {

using namespace std::chrono_literals;

// The holder's id is in the file; a second claim waits, then names the holder; once the lock
// is let go a waiting claim gets it.
TEST(InstancjaTest, OneHolderNamedInTheFile) {
    testy::FolderTymczasowy folder;
    const std::string plik = folder / ".instancja";
    Instancja pierwsza;
    ASSERT_EQ(pierwsza.zajmij(plik, 0ms), Instancja::Wynik::nasza);
    EXPECT_TRUE(pierwsza.trzyma());
    EXPECT_EQ(testy::czytajPlik(plik), std::to_string(::getpid()) + "\n");

    Instancja druga;
    auto poczatek = std::chrono::steady_clock::now();
    EXPECT_EQ(druga.zajmij(plik, 300ms), Instancja::Wynik::innaDziala);
    EXPECT_GE(std::chrono::steady_clock::now() - poczatek, 300ms);
    EXPECT_EQ(druga.wlasciciel(), ::getpid());
    EXPECT_FALSE(druga.trzyma());

    auto trzecia = std::async(std::launch::async, [&] {
        Instancja t;
        return t.zajmij(plik, 60s);
    });
    EXPECT_EQ(trzecia.wait_for(300ms), std::future_status::timeout);
    pierwsza.zwolnij();
    EXPECT_EQ(trzecia.get(), Instancja::Wynik::nasza);
}

// A file that names nobody, a folder that does not exist, and a link in the lock's place.
TEST(InstancjaTest, NoHolderNamedAndNoLock) {
    testy::FolderTymczasowy folder;
    const std::string plik = folder / ".instancja";
    testy::zapiszPlik(plik, "nic\n");
    Instancja pierwsza;
    ASSERT_EQ(pierwsza.zajmij(plik, 0ms), Instancja::Wynik::nasza);
    testy::zapiszPlik(plik, "nic\n");
    Instancja druga;
    EXPECT_EQ(druga.zajmij(plik, 0ms), Instancja::Wynik::innaDziala);
    EXPECT_EQ(druga.wlasciciel(), std::nullopt);

    EXPECT_EQ(druga.zajmij(folder / "nie-ma/.instancja", 0ms), Instancja::Wynik::bezBlokady);
    // A link in the lock's place gives way to a lock file of its own; what it named is kept.
    std::filesystem::create_symlink(plik, folder / "link");
    EXPECT_EQ(druga.zajmij(folder / "link", 0ms), Instancja::Wynik::nasza);
    EXPECT_TRUE(druga.zastapil());
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(testy::czytajPlik(plik), "nic\n");
}

}  // namespace
}  // namespace zimbrel::platforma
