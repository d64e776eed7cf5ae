// The bridge's small status file in the contest folder: where it listens,
// what became of its last contact, how many contacts wait, and when it
// wrote that. The bridge keeps it fresh; the manager reads it and shows one
// line, which says when the bridge has stopped or no longer writes.
// Works with: text_file.h (the file is replaced whole), ini_file.h (its
// "Key=Value" form) and date_time.h (the UTC time it was written).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "date_time.h"

namespace contest {

// No archive pattern of either program takes this name.
inline constexpr const char* kBridgeStatusName = "Tarvex.status";

// The manager promises to say that a bridge has ended within 15 s of its
// end. A status older than kBridgeStatusStaleSeconds is no longer a running
// bridge's; the manager reads it every second, and the written time is cut
// to the whole second, so an ended bridge reads as such at most
// 12 + 0.5 + 1 s after its last write. A running bridge writes at least every
// kBridgeStatusRefreshSeconds, which leaves some 9 s for a worker held up by
// the database before a live bridge could read as ended.
inline constexpr int kBridgeStatusStaleSeconds = 12;
// A status that says nothing new is written again after this long.
inline constexpr int kBridgeStatusRefreshSeconds = 2;

struct BridgeStatus {
    enum class Outcome { Logged, Rework, AlreadyLogged, NotLogged };
    struct Contact {
        std::string time;      // UTC "hh:nn"; may be empty
        std::string callSign;  // may be empty
        std::string band;      // "6 m"; may be empty
        Outcome outcome = Outcome::Logged;
        bool operator==(const Contact&) const = default;
    };

    std::optional<int> port;  // the port it listens on; none when not listening
    std::optional<Contact> last;
    int waiting = 0;       // contacts waiting for the database
    bool stopped = false;  // the bridge's last word as it ended
    TDateTime writtenUtc = 0;

    bool operator==(const BridgeStatus&) const = default;
};

// "logged", "re-work", "already logged", "not logged".
std::string_view OutcomeText(BridgeStatus::Outcome outcome);

// The file's text, lines ended by CR LF; a line break inside a value is a
// blank.
std::string BridgeStatusText(const BridgeStatus& status);
// A status read back from its text; none when the text has no readable
// written time. Values that cannot be read count as absent (a port, a
// contact's outcome) or 0 (the number waiting).
std::optional<BridgeStatus> ParseBridgeStatus(std::string_view text);

// Replaces the folder's status file whole (never half written). Throws
// std::runtime_error naming the file when it cannot be written.
void WriteBridgeStatus(const std::filesystem::path& contestFolder, const BridgeStatus& status);
// Writes the status unless the file already says the same and was written
// less than kBridgeStatusRefreshSeconds before status.writtenUtc, so that a
// caller may offer it at every tick; true when it wrote.
bool RefreshBridgeStatus(const std::filesystem::path& contestFolder, const BridgeStatus& status);
// The folder's status; none when there is no file or it cannot be read.
std::optional<BridgeStatus> ReadBridgeStatus(const std::filesystem::path& contestFolder);

// Whether the status is a running bridge's at utcNow: neither its last
// word as it ended nor more than kBridgeStatusStaleSeconds old.
bool BridgeRunning(const std::optional<BridgeStatus>& status, TDateTime utcNow);

struct BridgeLine {
    std::string text;
    bool warning = false;  // not running, not listening, or contacts waiting
};

// The manager's line for a status at utcNow: "Bridge: listening on 2333 -
// last 00:13 VK3DDD 6 m logged - 0 waiting" ("Bridge: not listening - ..."
// without a port); "Bridge: not running since 00:20" when the bridge said it
// stopped or its status is more than kBridgeStatusStaleSeconds old (the date
// too when it is not utcNow's); "Bridge: not running" without a status.
BridgeLine BridgeStatusLine(const std::optional<BridgeStatus>& status, TDateTime utcNow);

}  // namespace contest
