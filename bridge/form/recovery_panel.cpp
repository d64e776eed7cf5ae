// The recovery panel: what WSJT-X's own log holds that the contest's log
// lacks, listed on the intake's worker and recovered through its road.
#include <algorithm>
#include <optional>

#include "bridge_form.h"
#include "text.h"
#include "text_file.h"

namespace tarvex {

// ---- Recovery from WSJT-X's own log ----

void TForm1::recoverPlan(RecoveryPlan plan, std::function<void(const std::string&)> done) {
    intake.Recover(std::move(plan), std::move(done));
}

void TForm1::RecoverFromSwitches() {
    const auto value = [this](std::string_view name) -> std::optional<std::string> {
        for (const std::string& p : Parameters)
            if (const std::size_t n = contest::SwitchLength(p, name))
                return n < p.size() ? contest::Trim(p.substr(n + 1)) : std::string();
        return std::nullopt;
    };
    const std::string named = value("RECOVER").value_or("");
    const std::filesystem::path file =
        named.empty() ? platform_.WsjtxLogFile() : contest::PathFromText(named);
    const contest::TDateTime now = platform_.UtcNow();
    // The contest's date is known once the database is open: the worker
    // has opened it before it plans.
    const std::optional<std::string> from = value("RECOVER-FROM");
    const std::optional<std::string> to = value("RECOVER-TO");
    const RecoveryRange contestRange = DefaultRecoveryRange(contestDate_, now);
    const RecoveryRange range = ParseRecoveryRange(from.value_or(RangeEndText(contestRange.from)),
                                                   to.value_or(RangeEndText(contestRange.to)));
    trace("Recovering contacts from " + contest::TextOfPath(file) + ", " +
          RangeEndText(range.from) + " to " + RangeEndText(range.to) + " UTC");
    intake.PlanRecovery(file, range, [this](RecoveryPlan plan, const std::string& error) {
        if (!error.empty()) throw contest::ConversionError(error);
        recoverPlan(std::move(plan), [this](const std::string& summary) {
            trace(summary);
            Inform(summary);
        });
    });
}

void TForm1::Button20Click() {
    Panel1.setVisible(true);
    if (Edit40.text().empty())
        Edit40.set(contest::TextOfPath(
            FirstWsjtxLog(contest::PathFromText(Settings.WsjtxLog), platform_.WsjtxLogFile())));
    const RecoveryRange range = DefaultRecoveryRange(contestDate_, platform_.UtcNow());
    Edit41.set(RangeEndText(range.from));
    // Now, to the second: a contact of this minute is in the range.
    Edit42.set(RangeEndText(range.to));
    Button22Click();
}

void TForm1::Button21Click() {
    // A folder that is there: a dialog started at a file or folder that is
    // not opens in the program's own working folder.
    OpenDialog1.Execute("WSJT-X's log",
                        contest::TextOfPath(WsjtxBrowseFolder(contest::PathFromText(Edit40.text()),
                                                              platform_.WsjtxLogFile())),
                        "ADIF logs (*.adi *.adif);;All files (*)");
}

void TForm1::OpenDialog1Choose(const std::string& file) {
    Edit40.set(file);
    Button22Click();
}

void TForm1::Button22Click() {
    recoveryPlan_ = {};
    showRecoveryPlan();
    const std::filesystem::path file = contest::PathFromText(Edit40.text());
    // The other logs WSJT-X keeps here (one per --rig-name), offered by name.
    std::vector<std::string> others;
    for (const std::filesystem::path& log : WsjtxLogFiles(platform_.WsjtxLogFile()))
        if (log != file && contest::IsFile(log)) others.push_back("  " + contest::TextOfPath(log));
    if (!others.empty())
        others.insert(others.begin(),
                      "Other WSJT-X logs on this computer (type one above, or "
                      "choose it with \"Browse...\"):");
    if (!contest::IsFile(file)) {
        std::vector<std::string> lines = {
            "There is no file " + Edit40.text() + ".",
            "Choose WSJT-X's log (\"wsjtx_log.adi\" in WSJT-X's data folder; File > "
            "Open log directory in WSJT-X shows it) with \"Browse...\"."};
        lines.insert(lines.end(), others.begin(), others.end());
        Memo4.setLines(lines);
        return;
    }
    // The log chosen is the one offered first next time.
    if (Settings.WsjtxLog != Edit40.text()) {
        Settings.WsjtxLog = Edit40.text();
        if (settingsLoaded_) saveSettings();
    }
    const RecoveryRange range = ParseRecoveryRange(Edit41.text(), Edit42.text());
    Memo4.setLines({"Reading " + Edit40.text() + " ..."});
    intake.PlanRecovery(
        file, range, [this, file, range, others](RecoveryPlan plan, const std::string& error) {
            if (!error.empty()) {
                Memo4.setLines({error});
                throw contest::ConversionError(error);
            }
            recoveryPlan_ = std::move(plan);
            recoveryFile_ = file;
            recoveryRange_ = range;
            std::vector<std::string> lines = RecoveryListLines(recoveryPlan_, range);
            lines.insert(lines.end(), others.begin(), others.end());
            Memo4.setLines(lines);
            showRecoveryPlan();
        });
}

void TForm1::showRecoveryPlan() {
    const std::size_t n = recoveryPlan_.missing.size();
    Button23.setCaption(
        n == 0 ? "Recover" : "Recover " + std::to_string(n) + (n == 1 ? " contact" : " contacts"));
    Button23.setEnabled(n > 0);
}

void TForm1::Button23Click() {
    if (recoveryPlan_.missing.empty()) return;
    // What the operator confirmed, less what has reached the log since it
    // was listed (received meanwhile, or recovered by an earlier click).
    RecoveryPlan plan = std::move(recoveryPlan_);
    recoveryPlan_ = {};
    showRecoveryPlan();
    intake.PlanRecovery(
        recoveryFile_, recoveryRange_,
        [this, plan = std::move(plan)](RecoveryPlan now, const std::string& error) mutable {
            if (!error.empty()) throw contest::ConversionError(error);
            std::erase_if(plan.missing, [&](const RecoveryItem& item) {
                const bool stillMissing =
                    std::any_of(now.missing.begin(), now.missing.end(),
                                [&](const RecoveryItem& m) { return m.record == item.record; });
                if (!stillMissing) ++plan.alreadyLogged;
                return !stillMissing;
            });
            recoverPlan(std::move(plan), [this](const std::string& summary) {
                Memo4.setLines(contest::SplitLines(summary));
                trace(summary);
            });
        });
}

void TForm1::Button24Click() {
    Panel1.setVisible(false);
    recoveryPlan_ = {};
    showRecoveryPlan();
}

}  // namespace tarvex
