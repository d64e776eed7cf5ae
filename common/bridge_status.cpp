#include "bridge_status.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ini_file.h"
#include "text.h"
#include "text_file.h"

namespace contest {

namespace {

constexpr std::string_view kSection = "Bridge";
constexpr std::string_view kState = "State", kPort = "Port", kLastTime = "LastTime",
                           kLastCall = "LastCall", kLastBand = "LastBand",
                           kLastOutcome = "LastOutcome", kWaiting = "Waiting",
                           kWritten = "WrittenUtc";
constexpr std::string_view kRunning = "running", kStopped = "stopped";

constexpr std::array<std::pair<BridgeStatus::Outcome, std::string_view>, 4> kOutcomes{{
    {BridgeStatus::Outcome::Logged, "logged"},
    {BridgeStatus::Outcome::Rework, "re-work"},
    {BridgeStatus::Outcome::AlreadyLogged, "already logged"},
    {BridgeStatus::Outcome::NotLogged, "not logged"},
}};

constexpr double kSecondsPerDay = 86'400.0;

std::optional<BridgeStatus::Outcome> OutcomeOf(std::string_view text) {
    for (const auto& [outcome, name] : kOutcomes)
        if (name == text) return outcome;
    return std::nullopt;
}

std::filesystem::path StatusFile(const std::filesystem::path& contestFolder) {
    return contestFolder / kBridgeStatusName;
}

// Whole seconds from a to b.
std::int64_t SecondsBetween(TDateTime a, TDateTime b) {
    return std::llround((b - a) * kSecondsPerDay);
}

// The parts of a line that are not empty, joined by blanks.
std::string JoinWords(std::initializer_list<std::string_view> words) {
    std::string text;
    for (std::string_view w : words) {
        if (w.empty()) continue;
        if (!text.empty()) text += ' ';
        text.append(w);
    }
    return text;
}

}  // namespace

std::string_view OutcomeText(BridgeStatus::Outcome outcome) {
    for (const auto& [o, name] : kOutcomes)
        if (o == outcome) return name;
    return {};
}

std::string BridgeStatusText(const BridgeStatus& s) {
    std::string text;
    auto put = [&text](std::string_view key, std::string_view value) {
        text = SetIniValue(text, kSection, key, value);
    };
    put(kState, s.stopped ? kStopped : kRunning);
    put(kPort, s.port ? std::to_string(*s.port) : "");
    put(kLastTime, s.last ? s.last->time : "");
    put(kLastCall, s.last ? s.last->callSign : "");
    put(kLastBand, s.last ? s.last->band : "");
    put(kLastOutcome, s.last ? OutcomeText(s.last->outcome) : "");
    put(kWaiting, std::to_string(s.waiting));
    put(kWritten, FormatIsoDateTime(s.writtenUtc));
    return text;
}

std::optional<BridgeStatus> ParseBridgeStatus(std::string_view text) {
    auto get = [text](std::string_view key) {
        return FindIniValue(text, kSection, key).value_or("");
    };
    BridgeStatus s;
    try {
        s.writtenUtc = ParseIsoDateTime(get(kWritten));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    s.stopped = get(kState) == kStopped;
    std::int64_t n = 0;
    if (TryStrToInt64(get(kPort), n) && n > 0 && n <= 65535) s.port = static_cast<int>(n);
    if (TryStrToInt64(get(kWaiting), n) && n > 0 && n <= 1'000'000'000)
        s.waiting = static_cast<int>(n);
    if (const auto outcome = OutcomeOf(get(kLastOutcome)))
        s.last = BridgeStatus::Contact{get(kLastTime), get(kLastCall), get(kLastBand), *outcome};
    return s;
}

void WriteBridgeStatus(const std::filesystem::path& contestFolder, const BridgeStatus& status) {
    // Rewritten every few seconds: a crash of the machine may lose the last
    // one, which then reads as a bridge that stopped.
    WriteFileAtomically(StatusFile(contestFolder), BridgeStatusText(status), Durability::Unsynced);
}

bool RefreshBridgeStatus(const std::filesystem::path& contestFolder, const BridgeStatus& status) {
    if (std::optional<BridgeStatus> before = ReadBridgeStatus(contestFolder)) {
        const std::int64_t age = SecondsBetween(before->writtenUtc, status.writtenUtc);
        before->writtenUtc = status.writtenUtc;
        if (*before == status && age >= 0 && age < kBridgeStatusRefreshSeconds) return false;
    }
    WriteBridgeStatus(contestFolder, status);
    return true;
}

std::optional<BridgeStatus> ReadBridgeStatus(const std::filesystem::path& contestFolder) {
    const std::filesystem::path file = StatusFile(contestFolder);
    if (!IsFile(file)) return std::nullopt;
    try {
        return ParseBridgeStatus(ReadTextFile(file));
    } catch (const std::exception&) {
        return std::nullopt;  // gone or unreadable between the look and the read
    }
}

bool BridgeRunning(const std::optional<BridgeStatus>& status, TDateTime utcNow) {
    return status && !status->stopped &&
           SecondsBetween(status->writtenUtc, utcNow) <= kBridgeStatusStaleSeconds;
}

BridgeLine BridgeStatusLine(const std::optional<BridgeStatus>& status, TDateTime utcNow) {
    if (!status) return {"Bridge: not running", true};
    if (!BridgeRunning(status, utcNow)) {
        const std::string written = FormatIsoDateTime(status->writtenUtc);
        const bool sameDay = written.substr(0, 10) == FormatIsoDateTime(utcNow).substr(0, 10);
        return {"Bridge: not running since " +
                    (sameDay ? written.substr(11, 5) : written.substr(0, 16)),
                true};
    }
    BridgeLine line;
    line.text = status->port ? "Bridge: listening on " + std::to_string(*status->port)
                             : "Bridge: not listening";
    if (const auto& c = status->last)
        line.text +=
            " - last " + JoinWords({c->time, c->callSign, c->band, OutcomeText(c->outcome)});
    line.text += " - " + std::to_string(status->waiting) + " waiting";
    line.warning = !status->port || status->waiting > 0;
    return line;
}

}  // namespace contest
