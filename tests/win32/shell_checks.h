// What the Windows shell's tests share: a control's text and visibility, a
// table's cell, pumping a window's messages until something holds, and a
// UDP socket that sends as WSJT-X does, from a port it knows.
// Works with: FormWindow, Winsock.
#pragma once

// winsock2.h comes before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "form_window.h"

namespace contest::win32 {

inline std::string TextOf(HWND w) {
    wchar_t text[1024] = L"";
    GetWindowTextW(w, text, 1024);
    return Utf8(text);
}

// The control's own visibility (its window need not be on the screen).
inline bool Shown(HWND w) {
    return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline std::string CellOf(HWND list, int row, int column) {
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

// A port of the test process's own, away from the bridge's 2333.
inline std::uint16_t TestPort() {
    return static_cast<std::uint16_t>(40000 + GetCurrentProcessId() % 20000);
}

// A UDP socket of the test's own, as WSJT-X's: sends from a port it knows.
class Sender {
public:
    Sender() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        s_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int n = sizeof a;
        getsockname(s_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~Sender() {
        closesocket(s_);
        WSACleanup();
    }
    void Send(std::uint16_t to, const std::string& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(s_, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&a),
               sizeof a);
    }
    std::uint16_t port() const { return port_; }

private:
    SOCKET s_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

}  // namespace contest::win32
