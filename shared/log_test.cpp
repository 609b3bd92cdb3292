#include "shared/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/wspolne/folder_tymczasowy.h"
#include "tests/wspolne/pliki.h"

namespace zimbrel {
namespace {

using testy::czytajPlik;
using testy::FolderTymczasowy;
using testy::zapiszPlik;

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override { ustawSciezkeLogu(""); }
    FolderTymczasowy folder;
    std::string plik = folder / "zimbrel-start.log";
};

std::vector<std::string> wiersze(const std::string& tresc) {
    std::vector<std::string> w;
    std::istringstream we(tresc);
    for (std::string s; std::getline(we, s);) w.push_back(s);
    return w;
}

TEST_F(LogTest, NoPathTouchesNothing) {
    ustawSciezkeLogu("");
    loguj("nic");
    EXPECT_TRUE(std::filesystem::is_empty(folder.sciezka()));
}

TEST_F(LogTest, CreatesFileWithOneStampedLine) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ustawSciezkeLogu(plik);
    loguj("zły podpis wydania");
    loguj("");
    std::string tresc = czytajPlik(plik);
    std::regex wzor(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  zły podpis wydania\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  \n");
    EXPECT_TRUE(std::regex_match(tresc, wzor)) << tresc;
}

TEST_F(LogTest, TimeStampInLocalZone) {
    ustawSciezkeLogu(plik);
    auto godzina = [](const std::string& s) { return std::stoi(s.substr(11, 2)); };
    // Retried when the two lines straddle a second, so their hours compare cleanly.
    for (int proba = 0; proba < 5; ++proba) {
        std::filesystem::remove(plik);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        loguj("a");
        ::setenv("TZ", "XYZ-14", 1);  // fourteen hours east of UTC
        ::tzset();
        loguj("b");
        ::unsetenv("TZ");
        ::tzset();
        auto w = wiersze(czytajPlik(plik));
        ASSERT_EQ(w.size(), 2u);
        if (w[0].substr(14, 5) != w[1].substr(14, 5)) continue;
        EXPECT_EQ((godzina(w[0]) + 14) % 24, godzina(w[1]));
        return;
    }
    FAIL() << "time stamps never fell within one second";
}

TEST_F(LogTest, SizeCapAtExactly300000Bytes) {
    ustawSciezkeLogu(plik);
    zapiszPlik(plik, std::string(300000, 'x'));
    loguj("dalej");
    std::string tresc = czytajPlik(plik);
    EXPECT_EQ(tresc.size(), 300000u + 19 + 2 + 5 + 1);

    zapiszPlik(plik, std::string(300001, 'x'));
    loguj("od nowa");
    auto w = wiersze(czytajPlik(plik));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].substr(19), "  od nowa");
}

TEST_F(LogTest, MissingFolderIsSilent) {
    ustawSciezkeLogu(folder / "brak/zimbrel-start.log");
    loguj("zgubione");
    EXPECT_FALSE(std::filesystem::exists(folder / "brak"));
}

// A pipe at the log's path, with no reader: a line is dropped at once instead of waiting.
TEST_F(LogTest, APipeAtThePathTakesNoLineAndHoldsNobody) {
    ASSERT_EQ(::mkfifo(plik.c_str(), 0644), 0);
    ustawSciezkeLogu(plik);
    const auto start = std::chrono::steady_clock::now();
    loguj("nie czeka");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole) {
    ustawSciezkeLogu(plik);
    constexpr int watki = 8, naWatek = 200;
    std::vector<std::thread> pula;
    pula.reserve(watki);
    for (int t = 0; t < watki; ++t) {
        pula.emplace_back([t] {
            for (int i = 0; i < naWatek; ++i) {
                loguj("wątek " + std::to_string(t) + " wiersz " + std::to_string(i) + " " +
                      std::string(100, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& w : pula) w.join();
    auto w = wiersze(czytajPlik(plik));
    ASSERT_EQ(w.size(), static_cast<std::size_t>(watki * naWatek));
    std::regex wzor(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  wątek (\\d) wiersz \\d+ ([a-h])\\2{99}");
    std::vector<int> nastepny(watki, 0);
    for (const auto& s : w) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(s, m, wzor)) << s;
        int t = std::stoi(m[1]);
        EXPECT_EQ(m[2].str()[0], 'a' + t);
        // each thread's lines keep their order
        EXPECT_NE(s.find(" wiersz " + std::to_string(nastepny[t]++) + " "), std::string::npos);
    }
}

}  // namespace
}  // namespace zimbrel
