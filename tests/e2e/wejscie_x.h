// Input for a test's X server as if a person gave it: pointer clicks and key chords sent
// through the XTEST extension, so the program under test sees ordinary input events, and the
// close request a window manager sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace zimbrel::testy {

class WejscieX {
  public:
    // Connects to `ekran` (":N").
    explicit WejscieX(const std::string& ekran);
    ~WejscieX();
    WejscieX(const WejscieX&) = delete;
    WejscieX& operator=(const WejscieX&) = delete;

    // True when connected and the server has XTEST.
    bool dziala() const { return polaczenie_ != nullptr && xtest_; }

    // The top left corner of window `okno` in screen coordinates; nothing when it is gone.
    std::optional<std::pair<int, int>> polozenie(std::uint32_t okno);

    // Moves the pointer to (x, y) of the screen and clicks the left button there. True once
    // the server has handled the events.
    bool kliknij(int x, int y);

    // Moves the pointer to (x, y), then presses the keys of `keysymy` in order and releases
    // them in reverse order (a chord such as Control_L, q). False when a key is not on the
    // keyboard map or the server refused an event.
    bool akord(int x, int y, const std::vector<std::uint32_t>& keysymy);

    // Asks window `okno` to close as a window manager does (Alt+F4, a title bar's close box): a
    // WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. True once the server has sent it.
    bool zamknijOkno(std::uint32_t okno);

  private:
    std::optional<std::uint32_t> atom(const std::string& nazwa);
    bool zdarzenie(std::uint8_t typ, std::uint8_t szczegol, int x = 0, int y = 0);
    std::optional<std::uint8_t> klawisz(std::uint32_t keysym);

    xcb_connection_t* polaczenie_ = nullptr;
    std::uint32_t korzen_ = 0;
    bool xtest_ = false;
};

}  // namespace zimbrel::testy
