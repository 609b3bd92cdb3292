// A client of a test's X server that makes windows the way applications and window managers
// do, and reads their properties.
#pragma once

#include <stdlib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::testy {

// A client of the test's X server that makes windows the way applications and window
// managers do.
class KlientX {
  public:
    explicit KlientX(const std::string& ekran) : c_(xcb_connect(ekran.c_str(), nullptr)) {
        korzen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~KlientX() { xcb_disconnect(c_); }
    bool dziala() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* c() const { return c_; }

    xcb_atom_t atom(const char* nazwa) {
        auto* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(nazwa), nazwa), nullptr);
        xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    xcb_window_t okno(std::uint16_t szerokosc, std::optional<std::uint32_t> pid, bool pokaz,
                      xcb_window_t rodzic = 0,
                      std::uint16_t klasa = XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        xcb_window_t o = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, o, rodzic ? rodzic : korzen, 10, 10, szerokosc,
                          100, 0, klasa, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid) ustaw(o, "_NET_WM_PID", XCB_ATOM_CARDINAL, {*pid});
        if (pokaz) xcb_map_window(c_, o);
        return o;
    }

    void ustaw(xcb_window_t o, const char* nazwa, xcb_atom_t typ,
               const std::vector<std::uint32_t>& wartosci) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, o, atom(nazwa), typ, 32, wartosci.size(),
                            wartosci.data());
    }

    // The length in 32-bit values of property `nazwa` of `o`; 0 when it is unset.
    std::uint32_t dlugoscWlasnosci(xcb_window_t o, const char* nazwa) {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, o, atom(nazwa), XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        std::uint32_t n = r ? r->bytes_after / 4 : 0;
        free(r);
        return n;
    }

    // Waits until the server has handled everything sent so far.
    void czekaj() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_window_t korzen = 0;

  private:
    xcb_connection_t* c_;
};

}  // namespace zimbrel::testy
