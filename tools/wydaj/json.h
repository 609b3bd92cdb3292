// The machine-readable output of the publishing tool: one JSON object per command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel {

// `tekst` as a JSON string, quotes included; control characters and non-UTF-8 bytes escaped as
// \u00XX (the tool's texts are paths and messages, mostly ASCII).
std::string jsonTekst(std::string_view tekst);

// Builds one JSON object, field by field, in the order they are added.
class ObiektJson {
  public:
    ObiektJson& pole(std::string_view nazwa, std::string_view wartosc);
    ObiektJson& pole(std::string_view nazwa, const char* wartosc) {
        return pole(nazwa, std::string_view(wartosc));
    }
    ObiektJson& pole(std::string_view nazwa, std::int64_t wartosc);
    ObiektJson& pole(std::string_view nazwa, bool wartosc);
    ObiektJson& pole(std::string_view nazwa, const std::vector<std::string>& wartosci);
    ObiektJson& pole(std::string_view nazwa, const std::vector<std::int64_t>& wartosci);
    ObiektJson& pole(std::string_view nazwa, const ObiektJson& obiekt);
    ObiektJson& pole(std::string_view nazwa, const std::vector<ObiektJson>& obiekty);
    // The object's text, without a line end.
    std::string tekst() const { return "{" + pola_ + "}"; }

  private:
    ObiektJson& surowe(std::string_view nazwa, const std::string& json);
    std::string pola_;
};

}  // namespace zimbrel
