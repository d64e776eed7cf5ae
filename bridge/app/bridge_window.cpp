#include "bridge_window.h"

#include <iostream>
#include <string_view>

namespace tarvex::shell {

BridgeWindow::BridgeWindow(TForm1& form, bool headless) {
    ui_.setupUi(&window_);
    shell_ = std::make_unique<contest::shell::ShellWindow>(form, window_, "Tarvex", headless);
}

BridgeProgram::BridgeProgram(const std::vector<std::string>& parameters, bool headless)
    // The receiver thread hands each read straight to the receipt writer,
    // which stores it on disk and posts it to this thread for processing.
    : udp_([this](std::vector<ListenSocket::Read> datagrams) {
          std::vector<Arrival> arrivals;
          arrivals.reserve(datagrams.size());
          for (ListenSocket::Read& d : datagrams)
              arrivals.push_back({std::move(d.bytes), d.senderPort});
          form_.Receipts.Push(std::move(arrivals));
      }),
      form_(platform_, udp_),
      window_(form_, headless) {
    QWidget* context = &window_.window();
    form_.Post = [this, context](std::function<void()> task) {
        QMetaObject::invokeMethod(
            context, [this, task = std::move(task)] { form_.guard(task); }, Qt::QueuedConnection);
    };
    if (headless) form_.Trace = [](const std::string& line) { std::cout << line << std::endl; };
    form_.guard([&] { form_.FormCreate(parameters); });
}

BridgeProgram::~BridgeProgram() {
    // Nothing may reach the form once it goes: first the socket reader, then
    // the writer that posts to the window.
    udp_.Stop();
    form_.Receipts.Stop();
}

}  // namespace tarvex::shell
