// The Windows shell against both programs' view models: every control is
// made from the form file and bound by name, changes go both ways, posted
// work and datagrams reach the window's thread in order, and error boxes
// never hold the window's thread; the statistics window opens beside the
// manager's; questions are answered on the window's thread.
#include "form_window.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bridge_form.h"
#include "bridge_layout.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "manager_form.h"
#include "manager_layout.h"
#include "stats_fixture.h"
#include "stats_layout.h"
#include "stats_pictures.h"
#include "temp_dir.h"
#include "udp_receiver.h"

namespace contest::win32 {
namespace {

std::string TextOf(HWND w) {
    wchar_t text[1024] = L"";
    GetWindowTextW(w, text, 1024);
    return Utf8(text);
}

// The control's own visibility (its window need not be on the screen).
bool Shown(HWND w) {
    return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

SIZE ClientSize(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return {r.right, r.bottom};
}

void ExpectEveryControlMade(const FormModel& form, const FormWindow& window) {
    for (const auto& [name, control] : form.controls()) {
        const auto kind = control->kind();
        if (kind == Control::Kind::Window || kind == Control::Kind::Timer ||
            kind == Control::Kind::FileDialog)
            continue;  // no control of their own
        EXPECT_NE(window.Control(name), nullptr) << name;
        EXPECT_EQ(Shown(window.Control(name)) || !control->visible(), true) << name;
    }
}

class BridgeShell : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    tarvex::TForm1 form{platform, udp};
    FormWindow window{form, kBridgeForm, "Tarvex", false};
};

TEST_F(BridgeShell, EveryControlIsMadeAtTheFormsSize) {
    ExpectEveryControlMade(form, window);
    const SIZE size = ClientSize(window.handle());
    EXPECT_EQ(size.cx, 625);
    EXPECT_EQ(size.cy, 552);  // grown for the not-logged list and the status line
    EXPECT_EQ(TextOf(window.handle()),
              "Tarvex : WSJT-X -> Pellix / Morvel Software Interface :  Havrel");
    EXPECT_EQ(TextOf(window.Control("Edit3")), "2333");
    EXPECT_EQ(TextOf(window.Control("RadioGroup1Item3")), "Anzac Day");
    EXPECT_EQ(SendMessageW(window.Control("RadioGroup1Item0"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(Shown(window.Control("Button4")));  // hidden without /DEBUG
    EXPECT_FALSE(IsWindowEnabled(window.Control("CheckBox5")));
}

TEST_F(BridgeShell, ModelChangesReachTheControlsAndTypedTextReachesTheModel) {
    form.Edit13.set("VK3AB");
    EXPECT_EQ(TextOf(window.Control("Edit13")), "VK3AB");
    form.Label2.setCaption("Contest");
    EXPECT_EQ(TextOf(window.Control("Label2")), "Contest");
    form.Button4.setVisible(true);
    EXPECT_TRUE(Shown(window.Control("Button4")));

    // Typed frequency: its handler runs at once and sets the band number.
    SetWindowTextW(window.Control("Edit10"), L"144174");
    EXPECT_EQ(form.Edit10.text(), "144174");
    EXPECT_EQ(TextOf(window.Control("Edit24")), "144");

    // A typed record waits for Enter (or leaving the box).
    const std::string before = form.Edit7.text();
    SetWindowTextW(window.Control("Edit7"), L"x");
    EXPECT_EQ(form.Edit7.text(), before);
    SendMessageW(window.Control("Edit7"), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(form.Edit7.text(), "x");

    // A click on a radio item is a click on the group.
    SendMessageW(window.Control("RadioGroup1Item2"), BM_CLICK, 0, 0);
    EXPECT_EQ(form.RadioGroup1.itemIndex(), 2);
    EXPECT_EQ(form.ScoringBasis, tarvex::TScoringBasis::sbJM);
    EXPECT_EQ(SendMessageW(window.Control("RadioGroup1Item0"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Text beyond ASCII goes both ways as UTF-8.
    form.Edit1.set("VK2\xC3\x9C");
    EXPECT_EQ(TextOf(window.Control("Edit1")), "VK2\xC3\x9C");
}

TEST_F(BridgeShell, PostedWorkRunsInOrderOnePieceAtATime) {
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) window.Post([&ran, i] { ran.push_back(i); });
    });
    poster.join();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ran.size() < 50 && std::chrono::steady_clock::now() < giveUp) window.ProcessPending();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// Error boxes run on threads of their own, at most ten at once; the rest go
// to standard error, and the window's thread never waits.
TEST_F(BridgeShell, ErrorBoxesNeverHoldTheWindowsThread) {
    for (int i = 0; i < 12; ++i) form.ReportError("error " + std::to_string(i));
    EXPECT_EQ(window.OpenBoxes(), 10);
}

TEST(ManagerShell, EveryControlIsMadeAndThePanelsCoverTheSetupView) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    morvel::TForm1 form{platform};
    FormWindow window{form, kManagerForm, "Morvel", false};
    ExpectEveryControlMade(form, window);
    const SIZE size = ClientSize(window.handle());
    EXPECT_EQ(size.cx, 640);
    EXPECT_EQ(size.cy, 426);
    EXPECT_EQ(TextOf(window.Control("ComboBox4")), "John Moyle Field Day");

    form.FormActivate();
    EXPECT_FALSE(Shown(window.Control("Panel2")));
    SendMessageW(window.Control("Button2"), BM_CLICK, 0, 0);  // the logging view
    EXPECT_TRUE(Shown(window.Control("Panel2")));
    EXPECT_TRUE(Shown(window.Control("Memo5")));
    // The panel lies above the setup view's controls.
    EXPECT_EQ(ChildWindowFromPointEx(window.handle(), POINT{30, 20}, CWP_SKIPINVISIBLE),
              window.Control("Panel2"));

    // A list item chosen is the box's text.
    const HWND list = window.Control("ComboBox4");
    SendMessageW(list, CB_SETCURSEL, 3, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(form.ComboBox4.text(), "Anzac Day");
}

std::string CellOf(HWND list, int row, int column) {
    wchar_t text[256] = L"";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return Utf8(text);
}

// Handles the window's messages until the condition holds, or 20 s pass.
template <class Condition>
bool PumpUntil(FormWindow& window, Condition done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        window.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The statistics window opens from the logging view on the contest's log,
// shows the log view's totals, names what the pointer rests on, and the
// user's close only hides it.
TEST(ManagerShell, StatisticsWindowShowsTheTotalsAndNamesThePointedContact) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    morvel::TForm1 form{platform};
    FormWindow window{form, kManagerForm, "Morvel", false};
    FormWindow stats{form.Statistics, kStatsForm, "Morvel", false, window.handle()};
    ExpectEveryControlMade(form.Statistics, stats);
    EXPECT_EQ(TextOf(stats.handle()), "Contest statistics");
    EXPECT_EQ(GetWindow(stats.handle(), GW_OWNER), window.handle());

    const std::filesystem::path folder = dir.path() / "Contests" / "Winter";
    std::filesystem::create_directories(folder);
    testing_support::MakeContest(folder / "Pellix.db3", "Spr/Sum/Win VHF-UHF");
    testing_support::StoreRows(folder / "Pellix.db3", testing_support::StatsFixture());
    form.FormActivate();
    form.DirectoryListBox1.select(folder.string());
    SendMessageW(window.Control("Button3"), BM_CLICK, 0, 0);
    ASSERT_EQ(TextOf(window.Control("Edit14")), "7");
    EXPECT_FALSE(IsWindowVisible(stats.handle()));
    SendMessageW(window.Control("Button10"), BM_CLICK, 0, 0);
    ASSERT_TRUE(IsWindowVisible(stats.handle()));

    EXPECT_EQ(TextOf(stats.Control("Rate10")), "2");
    EXPECT_EQ(TextOf(stats.Control("Rate60")), "3");
    EXPECT_EQ(TextOf(stats.Control("RateBest")), "4");
    const HWND table = stats.Control("BandGrid");
    ASSERT_EQ(SendMessageW(table, LVM_GETITEMCOUNT, 0, 0), 5);
    std::vector<std::string> total;
    for (int c = 0; c < 7; ++c) total.push_back(CellOf(table, 4, c));
    EXPECT_EQ(total, (std::vector<std::string>{"Total", "7", "21", "1", "VK5EE", "PF95", "840"}));
    EXPECT_EQ(total[2], TextOf(window.Control("Edit15")));

    // The pointer over VK5EE's dot names the contact, in the picture's units
    // whatever the control's size.
    const HWND map = stats.Control("ContactMap");
    const morvel::Point vk5ee = morvel::MapPosition(morvel::MapScaleFor(840), 840, 250);
    const contest::Drawing& drawing = form.Statistics.ContactMap.drawing();
    RECT r;
    GetClientRect(map, &r);
    const double k = std::min(r.right / drawing.width, r.bottom / drawing.height);
    const int x = static_cast<int>((r.right - drawing.width * k) / 2 + vk5ee.x * k);
    const int y = static_cast<int>((r.bottom - drawing.height * k) / 2 + vk5ee.y * k);
    SendMessageW(map, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    EXPECT_EQ(TextOf(stats.Control("PointedContact")).rfind("VK5EE", 0), 0u)
        << TextOf(stats.Control("PointedContact"));

    // The painted map shows the dot in the colour of 2 m.
    UpdateWindow(map);
    const HDC dc = GetDC(map);
    const contest::Rgb twoMetres = morvel::BandColour("2 m");
    EXPECT_EQ(GetPixel(dc, x, y), RGB(twoMetres.r, twoMetres.g, twoMetres.b));
    ReleaseDC(map, dc);

    // Closed by the user: hidden, and opened again by the button.
    SendMessageW(stats.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form.Statistics.StatsForm.visible());
    EXPECT_FALSE(IsWindowVisible(stats.handle()));
    EXPECT_TRUE(IsWindow(stats.handle()));
    SendMessageW(window.Control("Button10"), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(stats.handle()));
}

// A question waits in a box of its own thread; yes runs the model's answer
// on the window's thread, no runs nothing.
TEST_F(BridgeShell, QuestionsAnswerTheModelOnTheWindowsThread) {
    for (const int button : {IDYES, IDNO}) {
        int ran = 0;
        DWORD ranOn = 0;
        form.Ask("Delete the contest?", [&] {
            ++ran;
            ranOn = GetCurrentThreadId();
        });
        EXPECT_EQ(window.OpenBoxes(), 1);
        HWND box = nullptr;
        // The question's box is the one with a Yes button: boxes of other
        // tests may still be open.
        ASSERT_TRUE(PumpUntil(window, [&] {
            box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", L"Tarvex")) != nullptr)
                if (GetDlgItem(box, IDYES)) return true;
            return false;
        }));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil(window, [&] { return window.OpenBoxes() == 0; }));
        window.ProcessPending();
        EXPECT_EQ(ran, button == IDYES ? 1 : 0) << button;
        if (button == IDYES) {
            EXPECT_EQ(ranOn, GetCurrentThreadId());
        }
    }
}

// The status line's warning shows in red, and only while it is one.
TEST_F(BridgeShell, AWarningLabelIsRed) {
    const HWND label = window.Control("StatusLine");
    ASSERT_NE(label, nullptr);
    const HDC dc = GetDC(label);
    for (const bool warning : {true, false}) {
        form.StatusLine.setWarning(warning);
        SetTextColor(dc, RGB(0, 0, 0));
        SendMessageW(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(label));
        EXPECT_EQ(GetTextColor(dc) == RGB(192, 0, 0), warning) << warning;
    }
    ReleaseDC(label, dc);
}

// ---- the sockets ----

std::uint16_t TestPort() {
    return static_cast<std::uint16_t>(40000 + GetCurrentProcessId() % 20000);
}

TEST(UdpReceiverTest, EveryDatagramArrivesInOrder) {
    std::mutex m;
    std::vector<std::string> got;
    UdpReceiver receiver([&](std::string bytes) {
        const std::lock_guard<std::mutex> lock(m);
        got.push_back(std::move(bytes));
    });
    const std::uint16_t port = TestPort();
    receiver.BindListener(port);
    for (int i = 0; i < 300; ++i) receiver.SendEcho(port, "datagram " + std::to_string(i));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(m);
            if (got.size() >= 300 || std::chrono::steady_clock::now() > giveUp) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], "datagram " + std::to_string(i));
}

TEST(UdpReceiverTest, APortInUseIsReportedWithTheAddress) {
    UdpReceiver first([](std::string) {});
    UdpReceiver second([](std::string) {});
    const std::uint16_t port = static_cast<std::uint16_t>(TestPort() + 1);
    first.BindListener(port);
    try {
        second.BindListener(port);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Cannot listen on 127.0.0.1 port " + std::to_string(port) + ": ", 0),
                  0u)
            << e.what();
    }
}

}  // namespace
}  // namespace contest::win32
