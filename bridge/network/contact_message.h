// A contact as one computer of the station tells the others: its contLog
// row exactly as stored at its origin, the origin's station name and row id
// (which together make the message id the stream drops a re-send by), and
// the contest it belongs to. Encoding and the checks every incoming message
// passes before anything of it is written.
// Works with: the station log (which reads and writes the rows) and the
// station link (which carries the bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contest_db.h"

namespace tarvex::network {

// The longest message taken: a row is some 400 bytes.
inline constexpr std::size_t kMaxMessageBytes = 4096;

// The contLog columns a message carries, in table order (all but the row id,
// which each file gives its own).
const std::vector<std::string_view>& CarriedColumns();

// A station name: 1 to 12 letters, digits, "-" or "_" ("A", "6m", "2m-B").
bool IsStationName(std::string_view name);

// The contest a message belongs to, as one line: "name|date|call".
std::string ContestKey(const contest::TContestInfo& contest);
// The stream of the contest ("TARVEX_" and eight hex digits) and its subjects.
std::string StreamName(std::string_view contestKey);
std::string SubjectPrefix(std::string_view contestKey);  // "tarvex.<hex>."

struct ContactMessage {
    std::string station;   // where it was logged
    std::string originId;  // the origin file's tag and its row id there: "1a2b3c4d-17"
    std::string contest;   // ContestKey of its contest
    // Column and value; a column left out was NULL at the origin.
    std::vector<std::pair<std::string, std::string>> columns;

    std::string MessageId() const { return station + "-" + originId; }
    std::string Value(std::string_view column) const;  // empty when absent
};

std::string EncodeContactMessage(const ContactMessage& message);

// The message, or why it is no contact of this contest (in a few words, for
// the status block): garbled, too long, another contest, a station name
// that is none, no call or time.
struct DecodedMessage {
    std::optional<ContactMessage> message;
    std::string refusal;
};
DecodedMessage DecodeContactMessage(std::string_view bytes, std::string_view contestKey);

}  // namespace tarvex::network
