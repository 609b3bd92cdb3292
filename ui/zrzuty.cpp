/*
 * Grabs the widget into a pixmap and saves it as PNG, provided the constructor found a folder in
 * the environment map.
 */
#include "ui/zrzuty.h"

#include <QPixmap>

#include "ui/widok.h"

namespace zimbrel {

Zrzuty::Zrzuty(const std::map<std::string, std::string>& srodowisko) {
    auto it = srodowisko.find("ZIMBREL_ZRZUTY");
    if (it != srodowisko.end()) folder_ = QString::fromStdString(it->second);
}

void Zrzuty::zrob(Widok& widok, const QString& nazwa) const {
    if (!folder_) return;
    QPixmap obraz = widok.grab();
    if (obraz.isNull()) return;
    // replace() edits in place, so it works on a copy of the const name.
    QString plik = *folder_ + "/" + QString(nazwa).replace('/', '-') + ".png";
    obraz.save(plik, "PNG");
}

}  // namespace zimbrel
