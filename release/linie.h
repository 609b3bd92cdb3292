// Lines of a text that arrives piece by piece.
#pragma once

#include <string>
#include <string_view>

namespace zimbrel {

// Splits a text given in pieces at LF and hands each non-empty line (without its LF) to a
// function, as `niepusteLinie` would give them of the whole text. Only a line cut by a piece's
// end is copied, so memory stays at the longest line.
class DzielnikLinii {
  public:
    // Hands every line that `kawalek` completes to `linia` while it returns true; false once
    // `linia` said false (now or before), after which nothing more is handed on.
    template <typename F>
    bool dodaj(std::string_view kawalek, F&& linia) {
        while (dziala_ && !kawalek.empty()) {
            std::size_t lf = kawalek.find('\n');
            if (lf == std::string_view::npos) {
                reszta_.append(kawalek);
                return true;
            }
            if (reszta_.empty()) {
                if (lf > 0) dziala_ = linia(kawalek.substr(0, lf));
            } else {
                reszta_.append(kawalek.substr(0, lf));
                dziala_ = linia(std::string_view(reszta_));
                reszta_.clear();
            }
            kawalek.remove_prefix(lf + 1);
        }
        return dziala_;
    }

    // Hands the last line, when the text does not end with LF; false as `dodaj`.
    template <typename F>
    bool koniec(F&& linia) {
        if (dziala_ && !reszta_.empty()) dziala_ = linia(std::string_view(reszta_));
        reszta_.clear();
        return dziala_;
    }

  private:
    std::string reszta_;  // the start of a line cut by a piece's end
    bool dziala_ = true;
};

}  // namespace zimbrel
