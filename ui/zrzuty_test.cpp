#include "ui/zrzuty.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>

#include "tests/wspolne/folder_tymczasowy.h"
#include "ui/ekrany.h"
#include "ui/okno.h"
#include "ui/pokaz_ekran.h"
#include "ui/widok.h"

namespace zimbrel {
namespace {

using Srodowisko = std::map<std::string, std::string>;

namespace fs = std::filesystem;

// The English screen "Can't reach the server" in a window, and a folder for the pictures.
class ZrzutyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pokazEkran(*o.okno, *o.widok, ekranBrakSieci(), [](Co) {});
    }

    std::size_t ilePlikow() const {
        return std::size_t(std::distance(fs::directory_iterator(folder.sciezka()), {}));
    }

    testy::FolderTymczasowy folder;
    OknoProgramu o = zbudujOkno([] {});
};

TEST_F(ZrzutyTest, SavesTheViewNamedAfterTheTitle) {
    Zrzuty zrzuty(Srodowisko{{"ZIMBREL_ZRZUTY", folder.sciezka()}});
    zrzuty.zrob(*o.widok, o.widok->tytul);
    QImage obraz(QString::fromStdString(folder / "Can't reach the server.png"));
    EXPECT_EQ(obraz.size(), QSize(800, 500));

    // A "/" in the name becomes "-"; a second picture of the same name replaces the first.
    zrzuty.zrob(*o.widok, "a/b");
    zrzuty.zrob(*o.widok, "a/b");
    EXPECT_TRUE(fs::exists(folder / "a-b.png"));
    EXPECT_EQ(ilePlikow(), 2u);
}

TEST_F(ZrzutyTest, WithoutTheVariableOrFolderNothingIsWritten) {
    Zrzuty(Srodowisko{}).zrob(*o.widok, "pobieranie");
    Zrzuty(Srodowisko{{"ZIMBREL_ZRZUTY", folder / "brak"}}).zrob(*o.widok, "pobieranie");
    EXPECT_EQ(ilePlikow(), 0u);
}

}  // namespace
}  // namespace zimbrel
