#include "platform/okna.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/platforma/ekran_bez_serwera.h"
#include "tests/platforma/klient_x.h"
#include "tests/platforma/serwer_x.h"

namespace zimbrel::platforma {
namespace {

using testy::KlientX;

const OknoNaEkranie* znajdz(const std::vector<OknoNaEkranie>& okna, xcb_window_t id) {
    for (const auto& o : okna) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

class OknaTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(serwer.ekran().empty()) << "Xvfb did not start"; }
    testy::SerwerX serwer;
};

TEST_F(OknaTest, ListsViewableWindowsWithOwnerAndWidth) {
    KlientX x(serwer.ekran());
    ASSERT_TRUE(x.dziala());
    xcb_window_t gry = x.okno(437, 4242, true);
    xcb_window_t ukryte = x.okno(500, 4243, false);
    xcb_window_t bezPid = x.okno(120, std::nullopt, true);
    xcb_window_t pulpit = x.okno(1280, 4244, true);
    x.ustaw(pulpit, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
    xcb_window_t niewidzialne = x.okno(900, 4246, true, 0, XCB_WINDOW_CLASS_INPUT_ONLY);
    // A window manager's frame around a client that carries WM_STATE and the owner.
    xcb_window_t ramka = x.okno(520, std::nullopt, true);
    xcb_window_t wnetrze = x.okno(510, std::nullopt, true, ramka);
    xcb_window_t klient = x.okno(480, 4245, true, wnetrze);
    x.ustaw(klient, "WM_STATE", x.atom("WM_STATE"), {1, 0});
    // A frame whose client is withdrawn shows nothing of it.
    xcb_window_t pustaRamka = x.okno(700, std::nullopt, true);
    xcb_window_t schowany = x.okno(690, 4247, false, pustaRamka);
    x.ustaw(schowany, "WM_STATE", x.atom("WM_STATE"), {0, 0});
    x.czekaj();

    auto okna = oknaNaEkranie(serwer.ekran());
    const OknoNaEkranie* g = znajdz(okna, gry);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->wlasciciel, 4242);
    EXPECT_EQ(g->szerokosc, 437);
    const OknoNaEkranie* b = znajdz(okna, bezPid);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->wlasciciel.has_value());
    const OknoNaEkranie* k = znajdz(okna, klient);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->wlasciciel, 4245);
    EXPECT_EQ(k->szerokosc, 480);
    for (xcb_window_t brak : {ukryte, pulpit, niewidzialne, ramka, wnetrze, pustaRamka, schowany}) {
        EXPECT_EQ(znajdz(okna, brak), nullptr) << brak;
    }
    EXPECT_EQ(okna.size(), 3u);
    // Front first: the later window lies above the earlier one.
    EXPECT_LT(b - okna.data(), g - okna.data());
}

// A display whose server has gone could be taken by another test's server at once; the display
// without a server is one held for the test.
TEST_F(OknaTest, EmptyWithoutServer) {
    testy::EkranBezSerwera bez;
    ASSERT_FALSE(bez.ekran().empty());
    const std::string& ekran = bez.ekran();
    EXPECT_TRUE(oknaNaEkranie(ekran).empty());
    EXPECT_FALSE(aktywujOknoProcesu(1, ekran));

    std::string dawny = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    EXPECT_TRUE(oknaNaEkranie().empty());
    EXPECT_FALSE(aktywujOknoProcesu(1));
    if (!dawny.empty()) ::setenv("DISPLAY", dawny.c_str(), 1);
}

TEST_F(OknaTest, ActivationGoesToWindowManagerThatSupportsIt) {
    KlientX x(serwer.ekran());
    ASSERT_TRUE(x.dziala());
    xcb_window_t tylne = x.okno(640, 4242, true);
    xcb_window_t przednie = x.okno(640, 4242, true);
    x.czekaj();
    // No window manager announces the request yet.
    EXPECT_FALSE(aktywujOknoProcesu(4242, serwer.ekran()));

    // Now this client plays the window manager.
    xcb_atom_t aktywne = x.atom("_NET_ACTIVE_WINDOW");
    x.ustaw(x.korzen, "_NET_SUPPORTED", XCB_ATOM_ATOM, {x.atom("_NET_WM_PID"), aktywne});
    std::uint32_t maska = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c(), x.korzen, XCB_CW_EVENT_MASK, &maska);
    x.czekaj();
    EXPECT_FALSE(aktywujOknoProcesu(4299, serwer.ekran()));  // no window of that process
    ASSERT_TRUE(aktywujOknoProcesu(4242, serwer.ekran()));

    std::optional<xcb_client_message_event_t> prosba;
    auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!prosba && std::chrono::steady_clock::now() < koniec) {
        xcb_generic_event_t* z = xcb_poll_for_event(x.c());
        if (!z) {
            x.czekaj();
            continue;
        }
        if ((z->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(z);
            if (m->type == aktywne) prosba = *m;
        }
        free(z);
    }
    ASSERT_TRUE(prosba.has_value());
    EXPECT_EQ(prosba->window, przednie);
    EXPECT_NE(prosba->window, tylne);
    EXPECT_EQ(prosba->format, 32);
    EXPECT_EQ(prosba->data.data32[0], 2u);
}

// Without a window manager the process's windows are raised above the others, keeping their
// own order; a process without a viewable window is reported.
TEST_F(OknaTest, BringingForwardRaisesTheProcessWindows) {
    KlientX x(serwer.ekran());
    ASSERT_TRUE(x.dziala());
    xcb_window_t tylne = x.okno(300, 4242, true);
    xcb_window_t przednie = x.okno(400, 4242, true);
    xcb_window_t inne = x.okno(500, 77, true);
    x.okno(600, 4242, false);
    x.czekaj();
    ASSERT_EQ(oknaNaEkranie(serwer.ekran()).front().id, inne);

    EXPECT_FALSE(wysunOknaProcesu(4299, serwer.ekran()));
    ASSERT_TRUE(wysunOknaProcesu(4242, serwer.ekran()));
    auto okna = oknaNaEkranie(serwer.ekran());
    ASSERT_EQ(okna.size(), 3u);
    EXPECT_EQ(okna[0].id, przednie);
    EXPECT_EQ(okna[1].id, tylne);
    EXPECT_EQ(okna[2].id, inne);
}

}  // namespace
}  // namespace zimbrel::platforma
