#include "release/uklad_magazynu.h"

namespace zimbrel {

std::string sciezkaSpisu(std::string_view skrot, std::int64_t spakowany) {
    std::string s = "spis/" + std::string(skrot);
    if (spakowany > 0) s += ".z";
    return s;
}

std::string sciezkaKawalka(const Kawalek& k) {
    std::string s = "k/" + k.sha.substr(0, 2) + "/" + k.sha;
    if (k.spakowane > 0) s += ".z";
    return s;
}

}  // namespace zimbrel
