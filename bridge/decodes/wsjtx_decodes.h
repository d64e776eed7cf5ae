// The WSJT-X messages around decoding: Status (the instance's dial
// frequency, mode and own station), Decode (one decoded line) and Close,
// which WSJT-X sends, and HighlightCallsign, which the bridge sends back to
// colour a callsign in the instance's Band Activity window.
// Works with: wsjtx_stream.h (the encoding), wsjtx_message.h (the magic
// number every message starts with).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wsjtx_stream.h"

namespace tarvex {

inline constexpr std::uint32_t kWsjtxStatus = 1;
inline constexpr std::uint32_t kWsjtxDecode = 2;
inline constexpr std::uint32_t kWsjtxClose = 6;
inline constexpr std::uint32_t kWsjtxHighlightCallsign = 13;

// What starts every message: the magic number, the schema (2 or 3 from
// WSJT-X 2.x), the type and the id of the sending instance ("WSJT-X", or
// "WSJT-X - <rig name>" for a second instance).
struct WsjtxHeader {
    std::uint32_t schema = 0;
    std::uint32_t type = 0;
    std::string id;
};

// Reads the header; nothing when the bytes do not start with the magic
// number or stop inside the header.
std::optional<WsjtxHeader> ReadWsjtxHeader(WsjtxReader& in);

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
