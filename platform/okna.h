// Windows on screen: the viewable top-level windows of the X server, their owner and width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::platforma {

// One window on screen.
struct OknoNaEkranie {
    std::uint32_t id = 0;                    // the X window (the client window inside a frame)
    std::optional<std::int32_t> wlasciciel;  // its owner's process id (_NET_WM_PID); none if unset
    double szerokosc = 0;                    // its width in points (X pixels at scale 1)
};

// The viewable top-level windows of the X server `ekran` (empty: $DISPLAY), front first;
// desktop windows (_NET_WM_WINDOW_TYPE_DESKTOP) and input-only windows left out. A window
// manager's frame counts as the client window inside it. Empty when no X server answers.
// Opens and closes its own connection on every call; logs nothing.
std::vector<OknoNaEkranie> oknaNaEkranie(const std::string& ekran = {});

// Asks the window manager of `ekran` (empty: $DISPLAY) to activate the front-most window of
// process `pid` (_NET_ACTIVE_WINDOW, sent as a pager would on the user's behalf). True when the
// request was sent; false when no X server answers, the window manager does not support the
// request, or the process has no window. Nothing else is changed; logs nothing.
bool aktywujOknoProcesu(std::int32_t pid, const std::string& ekran = {});

// Brings the windows of process `pid` on `ekran` (empty: $DISPLAY) to the front: raises each
// above its siblings (the window manager, where there is one, decides) and asks for the
// front-most one's activation where the window manager supports _NET_ACTIVE_WINDOW. True when
// the process has a viewable window; false when it has none or no X server answers.
bool wysunOknaProcesu(std::int32_t pid, const std::string& ekran = {});

}  // namespace zimbrel::platforma
