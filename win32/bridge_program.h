// The bridge program on Windows, on the same road as the Qt one: the
// receiver thread hands each datagram, with its sender's port, straight to
// the form's intake (which journals it on a thread of its own and then posts
// it to the window's thread); the window runs the model. Started in this
// order and stopped the other way round: the receiver is stopped before the
// receipt writer, both before the window and the form go, so nothing reaches
// a window or a form that has gone.
// Works with: tarvex::TForm1, FormWindow, UdpReceiver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge_form.h"
#include "form_window.h"
#include "platform.h"
#include "udp_receiver.h"

namespace contest::win32 {

class BridgeProgram {
public:
    // parameters: the command line without the program's name. Opens the
    // second endpoint and runs the form's start-up (which binds the
    // listener).
    BridgeProgram(contest::Platform& platform, const std::vector<std::string>& parameters,
                  bool headless);
    ~BridgeProgram();
    BridgeProgram(const BridgeProgram&) = delete;
    BridgeProgram& operator=(const BridgeProgram&) = delete;

    void Show() { window_.Show(); }
    int Run() { return window_.Run(); }

    tarvex::TForm1& form() { return form_; }
    FormWindow& window() { return window_; }

private:
    // The one entry of a received datagram into the form, on the receiver
    // thread.
    void receive(std::string bytes, std::uint16_t senderPort, std::string senderAddress);

    UdpReceiver udp_;
    tarvex::TForm1 form_;
    FormWindow window_;
};

}  // namespace contest::win32
