// The fields of each WSJT-X message the bridge reads or sends: Heartbeat,
// Status (the instance's dial frequency, mode and own station), Decode (one
// decoded line), Logged ADIF (a logged contact) and Close, which WSJT-X
// sends, and HighlightCallsign, which the bridge sends back to colour a
// callsign in the instance's Band Activity window.
// Works with: wsjtx_stream.h (the encoding, the header and the types).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wsjtx_stream.h"

namespace tarvex {

// Heartbeat (type 0): sent every 15 seconds; its version and revision
// change when another WSJT-X takes the instance's place.
struct WsjtxHeartbeat {
    WsjtxHeader header;
    std::uint32_t maxSchema = 0;
    std::string version, revision;
};
std::optional<WsjtxHeartbeat> ReadWsjtxHeartbeat(std::string_view bytes);

// Status (type 1). The fields that later versions add after the own grid
// (DX grid, watchdog, submode, ...) are passed over; a message of an older
// version that ends early leaves the fields it lacks empty.
struct WsjtxStatus {
    WsjtxHeader header;
    std::uint64_t dialHz = 0;
    std::string mode, dxCall, report, txMode;
    bool txEnabled = false, transmitting = false, decoding = false;
    std::uint32_t rxDf = 0, txDf = 0;
    std::string deCall, deGrid;  // the instance's own call and locator
};

// Nothing unless the bytes are a Status message with at least its dial
// frequency and mode.
std::optional<WsjtxStatus> ReadWsjtxStatus(std::string_view bytes);

// Decode (type 2): one line of the Band Activity window. `isNew` is false
// for a line sent again on request; `offAir` marks a line decoded from a
// played recording.
struct WsjtxDecode {
    WsjtxHeader header;
    bool isNew = true;
    std::uint32_t timeMs = 0;  // UTC milliseconds since midnight
    std::int32_t snr = 0;
    double deltaTime = 0;              // seconds
    std::uint32_t deltaFrequency = 0;  // Hz above the dial frequency
    std::string mode;                  // WSJT-X's mode mark: "~" FT8, "+" FT4, ...
    std::string message;               // the decoded text, as WSJT-X shows it
    bool lowConfidence = false, offAir = false;
};

// Nothing unless the bytes are a Decode message with at least its text.
std::optional<WsjtxDecode> ReadWsjtxDecode(std::string_view bytes);

// Logged ADIF (type 12): the ADIF text of a contact WSJT-X logged. Nothing
// unless the bytes are that message with its text.
struct WsjtxLoggedAdif {
    WsjtxHeader header;
    std::string_view adif;  // points into the bytes
};
std::optional<WsjtxLoggedAdif> ReadWsjtxLoggedAdif(std::string_view bytes);

// HighlightCallsign (type 13). WSJT-X keeps one highlight per callsign and
// applies it to the callsign wherever it appears (also as "<CALL>"); both
// colours invalid with `highlightLast` false removes it.
struct WsjtxHighlight {
    std::string id;    // the instance addressed, as its own messages name it
    std::string call;  // upper case, without brackets
    WsjtxColour background, foreground;
    bool highlightLast = false;
};

// The message's bytes, with the schema of the instance's own messages
// (kept within the 2 and 3 that WSJT-X 2.x reads).
std::string EncodeHighlightCallsign(const WsjtxHighlight& h, std::uint32_t schema);

}  // namespace tarvex
