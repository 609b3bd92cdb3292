/*
 * Builds JSON text by appending to one string. Each `pole` overload turns its value into JSON and
 * hands it to `surowe`, which adds the separator and the quoted name; the braces come only from
 * `tekst()`. A nested object is therefore copied as it stands when added, and later changes to it
 * do not reach the parent.
 */
#include "tools/wydaj/json.h"

#include <cstdio>

namespace zimbrel {

std::string jsonTekst(std::string_view tekst) {
    std::string w = "\"";
    for (unsigned char c : tekst) {
        if (c == '"' || c == '\\') {
            w += '\\';
            w += static_cast<char>(c);
        } else if (c == '\n') {
            w += "\\n";
        } else if (c < 0x20 || c >= 0x80) {
            char kod[8];
            std::snprintf(kod, sizeof kod, "\\u%04x", c);
            w += kod;
        } else {
            w += static_cast<char>(c);
        }
    }
    return w + "\"";
}

// `json` goes in verbatim, so it must already be valid JSON. Names are escaped but not checked for
// duplicates.
ObiektJson& ObiektJson::surowe(std::string_view nazwa, const std::string& json) {
    // Adding a=1 and then b=true gives "a":1,"b":true with no leading comma.
    if (!pola_.empty()) pola_ += ",";
    pola_ += jsonTekst(nazwa) + ":" + json;
    return *this;
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, std::string_view wartosc) {
    return surowe(nazwa, jsonTekst(wartosc));
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, std::int64_t wartosc) {
    return surowe(nazwa, std::to_string(wartosc));
}

// A string literal would convert to bool before string_view; the `const char*` overload in the
// class keeps it text.
ObiektJson& ObiektJson::pole(std::string_view nazwa, bool wartosc) {
    return surowe(nazwa, wartosc ? "true" : "false");
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, const std::vector<std::string>& wartosci) {
    std::string t = "[";
    for (std::size_t i = 0; i < wartosci.size(); ++i) t += (i ? "," : "") + jsonTekst(wartosci[i]);
    return surowe(nazwa, t + "]");
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, const std::vector<std::int64_t>& wartosci) {
    std::string t = "[";
    for (std::size_t i = 0; i < wartosci.size(); ++i)
        t += (i ? "," : "") + std::to_string(wartosci[i]);
    return surowe(nazwa, t + "]");
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, const ObiektJson& obiekt) {
    return surowe(nazwa, obiekt.tekst());
}

ObiektJson& ObiektJson::pole(std::string_view nazwa, const std::vector<ObiektJson>& obiekty) {
    std::string t = "[";
    for (std::size_t i = 0; i < obiekty.size(); ++i) t += (i ? "," : "") + obiekty[i].tekst();
    return surowe(nazwa, t + "]");
}

}  // namespace zimbrel
