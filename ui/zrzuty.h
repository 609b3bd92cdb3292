// Screenshot hook: with ZIMBREL_ZRZUTY in the environment, the program saves a PNG of its view
// for every screen shown and at every speed sample of a download.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

namespace zimbrel {

class Widok;

class Zrzuty {
  public:
    // Reads ZIMBREL_ZRZUTY from the environment snapshot taken at start.
    explicit Zrzuty(const std::map<std::string, std::string>& srodowisko);

    // Renders the view with its buttons and writes it to folder + "/" + `nazwa` (every "/"
    // replaced by "-") + ".png", overwriting. Without the variable it does nothing; a failed
    // render or write is ignored.
    void zrob(Widok& widok, const QString& nazwa) const;

  private:
    std::optional<QString> folder_;
};

}  // namespace zimbrel
