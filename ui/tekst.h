// Every visible text exists in Polish and English.
#pragma once

#include <QString>

namespace zimbrel {

// The Polish member (UTF-8) when the language setting says Polish, else the English one.
QString tekst(const char* poPolsku, const char* poAngielsku);

}  // namespace zimbrel
