#include "bridge_window.h"

#include <iostream>
#include <string_view>

namespace tarvex::shell {

BridgeWindow::BridgeWindow(TForm1& form, bool headless) {
    ui_.setupUi(&window_);
    shell_ = std::make_unique<contest::shell::ShellWindow>(form, window_, "Tarvex", headless);
}

BridgeProgram::BridgeProgram(const std::vector<std::string>& parameters, bool headless)
    : udp_([this](const QByteArray& bytes, quint16 senderPort) {
          form_.guard([&] {
              form_.IdUDPServer1UDPRead(std::string_view(bytes.constData(), bytes.size()),
                                        senderPort);
          });
      }),
      form_(platform_, udp_),
      window_(form_, headless) {
    if (headless) form_.Trace = [](const std::string& line) { std::cout << line << std::endl; };
    form_.guard([&] { udp_.OpenSecondEndpoint(2334); });
    form_.guard([&] { form_.FormCreate(parameters); });
}

}  // namespace tarvex::shell
