#include "base_form.h"

#include "date_time.h"

namespace contest {

BaseForm::BaseForm(Platform& platform, SlotOwner slotOwner, Timings timings)
    : Timer1(*this, "Timer1", timings.clockMs, true),
      Timer2(*this, "Timer2", timings.idleCloseMs, false),
      Timer3(*this, "Timer3", 100, timings.slotFromStart),
      platform_(platform),
      slotOwner_(slotOwner) {
    ZConn.AfterConnect = [this] { Shape3.setColour(Colour::Green); };
    ZConn.AfterDisconnect = [this] { Shape3.setColour(Colour::White); };
    Timer1.onTimer([this] { Timer1Timer(); });
    Timer2.onTimer([this] { Timer2Timer(); });
    Timer3.onTimer([this] { Timer3Timer(); });
    Form1.onClose([this] { windowClosing(); });
}

void BaseForm::Activate() {
    guard([this] { FormActivate(); });
    Form1.resized(Form1.place());
}

void BaseForm::Timer2Timer() {
    if (++IdleTicks < 5) return;
    ZConn.Disconnect();
    Timer2.stop();
    IdleTicks = 0;
    IdleClosed();
}

void BaseForm::Timer3Timer() {
    DbSlotOpen = SlotIsOpen(slotOwner_, platform_.LocalNow());
}

void BaseForm::ShowUtcClock() {
    Edit38.set(FormatClockText(platform_.UtcNow()));
}

void BaseForm::PollArchiver() {
    if (const auto outcome = archiver_.Poll(platform_))
        outcome->failed ? ReportError(outcome->message) : Inform(outcome->message);
}

void BaseForm::terminate(const std::string& caption, const std::string& text, int status) {
    closed_ = true;
    if (Terminate) Terminate(caption, text, status);
}

void BaseForm::windowClosing() {
    if (closed_) return;  // once, and not after the program has ended itself
    closed_ = true;
    FormClose();
}

}  // namespace contest
