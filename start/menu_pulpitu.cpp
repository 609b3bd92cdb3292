/*
 * Puts the installed program into the desktop's menu. The bundle's icon is rendered to PNG data in
 * memory, and the platform layer then writes it together with an entry that points at the
 * executable inside the bundle.
 */
#include "start/menu_pulpitu.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <vector>

#include "platform/proces.h"
#include "platform/wpis_pulpitu.h"
#include "shared/blad.h"
#include "shared/log.h"
#include "ui/zasoby.h"

namespace zimbrel {
namespace {

// The bundle's icon as PNG files of the hicolor theme's usual sizes that it holds.
std::vector<std::pair<int, std::string>> ikonyPng(const std::string& pakiet) {
    std::vector<std::pair<int, std::string>> ikony;
    const QIcon ikona = ikonaAplikacji(pakiet);
    if (ikona.isNull()) return ikony;
    for (int rozmiar : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QPixmap obraz = ikona.pixmap(QSize(rozmiar, rozmiar));
        // QIcon can return a smaller pixmap than asked for. If the largest image is 256 wide, the
        // request for 512 gives 256 and is skipped, so no image is filed under a size it does not
        // have.
        if (obraz.isNull() || obraz.width() != rozmiar) continue;
        QByteArray png;
        QBuffer bufor(&png);
        bufor.open(QIODevice::WriteOnly);
        if (obraz.save(&bufor, "PNG")) ikony.emplace_back(rozmiar, png.toStdString());
    }
    return ikony;
}

}  // namespace

void zapiszMenuPulpitu(const Ustawienia& u, const std::string& pakiet) {
    // An unset XDG_DATA_HOME is passed on as an empty string, along with the home folder.
    const std::string folder = platforma::folderDanychUzytkownika(
        u.zmienna("XDG_DATA_HOME").value_or(""), platforma::katalogDomowy());
    auto w = platforma::zapiszWpisPulpitu(folder, pakiet + "/Contents/MacOS/Zimbrel", klasaOkna,
                                          ikonyPng(pakiet));
    if (!w) loguj(tekstBledu(w.blad()));
}

}  // namespace zimbrel
