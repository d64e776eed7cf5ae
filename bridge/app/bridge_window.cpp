#include "bridge_window.h"

#include <iostream>
#include <string_view>

#ifdef TARVEX_HAS_NATS
#include "station_link.h"
#endif

namespace tarvex::shell {

BridgeWindow::BridgeWindow(TForm1& form, bool headless) {
    ui_.setupUi(&window_);
    shell_ = std::make_unique<contest::shell::ShellWindow>(form, window_, "Tarvex", headless);
}

BridgeProgram::BridgeProgram(const std::vector<std::string>& parameters, bool headless)
    // The receiver thread hands each read straight to the intake, which
    // journals it on its own thread and writes it on its worker.
    : udp_([this](std::vector<ListenSocket::Read> datagrams) {
          for (ListenSocket::Read& d : datagrams)
              form_.Receive(std::move(d.bytes), d.senderPort, std::move(d.senderAddress));
      }),
      form_(platform_, udp_),
      window_(form_, headless) {
    QWidget* context = &window_.window();
    form_.Post = [context](std::function<void()> task) {
        QMetaObject::invokeMethod(
            context, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
    };
#ifdef TARVEX_HAS_NATS
    form_.MakeNetworkLink = [](network::NetworkSettings settings, network::LinkHooks hooks) {
        return std::make_unique<network::StationLink>(std::move(settings), std::move(hooks));
    };
#endif
    form_.StartIntakeThreads();
    if (headless) form_.Trace = [](const std::string& line) { std::cout << line << std::endl; };
    form_.guard([&] { form_.FormCreate(parameters); });
}

BridgeProgram::~BridgeProgram() {
    // Nothing may reach the form once it goes: first the socket reader, then
    // the intake that posts to the window.
    udp_.Stop();
    form_.intake.Stop();
}

}  // namespace tarvex::shell
