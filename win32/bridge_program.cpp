#include "bridge_program.h"

#include <cstdio>

#include "bridge_layout.h"

namespace contest::win32 {

BridgeProgram::BridgeProgram(contest::Platform& platform,
                             const std::vector<std::string>& parameters, bool headless)
    // The receiver calls receive() only once a listener is bound, which the
    // form's start-up does; the form exists by then.
    : udp_([this](std::string bytes, std::uint16_t senderPort, std::string senderAddress) {
          receive(std::move(bytes), senderPort, std::move(senderAddress));
      }),
      form_(platform, udp_),
      window_(form_, kBridgeForm, "Tarvex", headless) {
    // The intake's events reach the form on the window's thread; the
    // intake runs on threads of its own.
    form_.Post = [this](std::function<void()> task) { window_.Post(std::move(task)); };
    form_.StartIntakeThreads();
    if (headless)
        form_.Trace = [](const std::string& line) {
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        };
    form_.guard([&] { form_.FormCreate(parameters); });
}

BridgeProgram::~BridgeProgram() {
    // Nothing may reach the form once it goes: first the socket reader, then
    // the intake that posts to the window.
    udp_.Stop();
    form_.intake.Stop();
}

void BridgeProgram::receive(std::string bytes, std::uint16_t senderPort,
                            std::string senderAddress) {
    form_.Receive(std::move(bytes), senderPort, std::move(senderAddress));
}

}  // namespace contest::win32
