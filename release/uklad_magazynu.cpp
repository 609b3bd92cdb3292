/*
 * Composes relative paths as plain strings without checking the digest; packed lengths of 0 and
 * below alike give the name without .z.
 */
#include "release/uklad_magazynu.h"

namespace zimbrel {

std::string sciezkaSpisu(std::string_view skrot, std::int64_t spakowany) {
    std::string s = "spis/" + std::string(skrot);
    if (spakowany > 0) s += ".z";
    return s;
}

std::string sciezkaKawalka(const Kawalek& k) {
    const std::string sha = k.sha.hex();
    std::string s = "k/" + sha.substr(0, 2) + "/" + sha;
    if (k.spakowane > 0) s += ".z";
    return s;
}

}  // namespace zimbrel
