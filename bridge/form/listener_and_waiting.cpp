// The window's side of the listener (the port box, the echo, stray
// datagrams) and of what waits: the status block's standing warnings and
// the timer that tries again.
#include <stdexcept>

#include "bridge_form.h"
#include "contact_messages.h"
#include "text.h"

namespace tarvex {

using contest::Colour;

namespace {

// The listener is tried again every this many ticks of Timer5.
constexpr int kListenRetryTicks = 3;

std::uint16_t PortNumber(const std::string& text) {
    std::int64_t p = 0;
    if (!contest::TryStrToInt64(contest::Trim(text), p) || p < 1 || p > 65535)
        throw contest::ConversionError("'" + text +
                                       "' is not a UDP port number (a whole number from 1 to "
                                       "65535, such as 2333)");
    return static_cast<std::uint16_t>(p);
}

}  // namespace

// ---- The listener, the echo, what waits ----

void TForm1::BindListener() {
    std::uint16_t port = 0;
    std::string reason;
    bool number = true;  // the box holds a port number
    try {
        port = PortNumber(Edit3.text());
        udp_.BindListener(port);
    } catch (const contest::ConversionError& e) {
        reason = e.what();
        number = false;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (reason.empty()) {
        heldPort_ = port;
        listenProblem_.clear();
        Label4.setCaption("Listens UDP port " + std::to_string(port));
        Status.listener = {true, std::to_string(port), Status.listener.addresses, ""};
        Form1.setTitle(WindowTitle(Status.listener));
        showWarnings();
        return;
    }
    if (heldPort_ != 0)
        throw std::runtime_error("Cannot listen on port " + Edit3.text() + ": " + reason +
                                 ". Still listening on port " + std::to_string(heldPort_) + ".");
    // Listening nowhere: the labels say so and the port is tried again; a
    // failure is reported once, not at every try.
    const std::string problem = number ? "Not listening on port " + Edit3.text() + ": " + reason
                                       : "Not listening: " + reason;
    const bool isNew = problem != listenProblem_;
    listenProblem_ = problem;
    Label4.setCaption("Not listening");
    Status.listener = {false, Edit3.text(), Status.listener.addresses, reason};
    Form1.setTitle(WindowTitle(Status.listener));
    showWarnings();
    Timer5.start();
    if (isNew)
        throw std::runtime_error(problem + (number ? ". The bridge tries again every few seconds."
                                                   : ". Type a port number in the UDP box."));
}

void TForm1::tryListening() {
    try {
        BindListener();
    } catch (const std::exception&) {
        // Reported when it first failed; the warning stands meanwhile.
    }
    if (heldPort_ != 0)
        trace("Listening for WSJT-X on 127.0.0.1 and [::1] port " + std::to_string(heldPort_));
}

void TForm1::sendEcho(std::string_view bytes) {
    if (!EchoEnabled()) return;
    try {
        udp_.SendEcho(static_cast<std::uint16_t>(PortNumber(Edit3.text()) + 1), bytes);
    } catch (const std::exception& e) {
        trace(std::string("Echo not sent: ") + e.what());
    }
}

void TForm1::strayDatagram(std::uint16_t port, const std::string& problem) {
    const contest::TDateTime now = platform_.UtcNow();
    if (lastStrayReport_ >= 0 && now - lastStrayReport_ < 1.0 / (24 * 60)) return;
    lastStrayReport_ = now;
    ReportError(StrayDatagramMessage(port, problem));
}

void TForm1::ShowIntakeState(const IntakeState& state) {
    intakeState_ = state;
    // The database lamp: red while it cannot be used or contacts wait on it.
    if (!state.databaseProblem.empty() || !state.cause.empty())
        Shape3.setColour(Colour::Red);
    else if (Shape3.colour() == Colour::Red)
        Shape3.setColour(Colour::White);
    if (state.TryAgain()) Timer5.start();
    showWarnings();
}

void TForm1::Timer5Timer() {
    ++retryTicks_;
    if (heldPort_ == 0 && retryTicks_ % kListenRetryTicks == 0) tryListening();
    const bool waits = intakeState_.TryAgain();
    if (waits) intake.Retry();
    if (heldPort_ != 0 && !waits) Timer5.stop();
}

void TForm1::showWarnings() {
    const IntakeState& s = intakeState_;
    // Contacts waiting for the database are counted on the status line; with
    // a fault in the way it names the fault and the first of them.
    Status.waiting = static_cast<int>(s.waiting);
    Status.waitingCause = !s.cause.empty() ? s.cause : s.databaseProblem;
    Status.waitingContacts = s.firstWaiting;
    Status.alerts.clear();
    if (!s.databaseProblem.empty() && s.waiting == 0)
        Status.alerts.push_back("The contest database cannot be used (" + s.databaseProblem + ")");
    if (!s.journalProblem.empty())
        Status.alerts.push_back(s.journalProblem + (s.unsaved == 0
                                                        ? ""
                                                        : "; " + std::to_string(s.unsaved) +
                                                              " contacts are kept in memory only"));
    if (drops_ > 0)
        Status.alerts.push_back(std::to_string(drops_) +
                                " datagrams were dropped by the system before the bridge could "
                                "read them");
    ShowStatusLine();

    // The same in the lines that stand until the trouble is gone.
    std::vector<std::string> lines;
    if (heldPort_ == 0 && !listenProblem_.empty()) lines.push_back(listenProblem_);
    if (!Status.waitingCause.empty() && s.waiting > 0) lines.push_back(WaitingLine(Status));
    lines.insert(lines.end(), Status.alerts.begin(), Status.alerts.end());
    warnings_.clear();
    for (const std::string& l : lines) warnings_ += (warnings_.empty() ? "" : "\n") + l;
}

}  // namespace tarvex
