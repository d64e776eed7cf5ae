// WSJT-X's binary messages built byte by byte, as its message client sends
// them: magic number, schema, type and id, then the fields of the type.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// A big-endian 32-bit number.
inline std::string WsjtxNumber(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xff);
    return s;
}

// A byte string: its length, then its bytes.
inline std::string WsjtxBytes(std::string_view bytes) {
    return WsjtxNumber(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes);
}

// A big-endian 64-bit number.
inline std::string WsjtxNumber64(std::uint64_t v) {
    return WsjtxNumber(static_cast<std::uint32_t>(v >> 32)) +
           WsjtxNumber(static_cast<std::uint32_t>(v & 0xffffffff));
}

// A bool as one byte; a double as its IEEE 754 bits.
inline std::string WsjtxBool(bool v) {
    return std::string(1, v ? '\x01' : '\x00');
}
inline std::string WsjtxDouble(double v) {
    return WsjtxNumber64(std::bit_cast<std::uint64_t>(v));
}

// A message of the type from the instance `id`, with the given fields.
inline std::string WsjtxMessageFrom(std::string_view id, std::uint32_t type,
                                    std::string_view fields = {}, std::uint32_t schema = 2) {
    return WsjtxNumber(0xadbccbda) + WsjtxNumber(schema) + WsjtxNumber(type) + WsjtxBytes(id) +
           std::string(fields);
}

// Status (type 1) with every field WSJT-X 2.6 sends: dial frequency, mode,
// DX call, report, Tx mode, Tx enabled, transmitting, decoding, Rx and Tx
// audio offsets, own call and locator, DX grid, watchdog, submode, fast
// mode, special operation, frequency tolerance, T/R period, configuration
// name and Tx message. `fields` cuts it after that many fields (0: all).
inline std::string WsjtxStatusDatagram(std::string_view id, std::uint64_t dialHz,
                                       std::string_view deCall, std::string_view deGrid,
                                       std::string_view mode = "FT8", std::uint32_t schema = 2,
                                       std::size_t fields = 0) {
    const std::string parts[] = {
        WsjtxNumber64(dialHz), WsjtxBytes(mode),        WsjtxBytes(""),     WsjtxBytes("-10"),
        WsjtxBytes(mode),      WsjtxBool(false),        WsjtxBool(false),   WsjtxBool(true),
        WsjtxNumber(1500),     WsjtxNumber(1500),       WsjtxBytes(deCall), WsjtxBytes(deGrid),
        WsjtxBytes(""),        WsjtxBool(false),        WsjtxBytes(""),     WsjtxBool(false),
        std::string(1, '\0'),  WsjtxNumber(0xffffffff), WsjtxNumber(15),    WsjtxBytes("Default"),
        WsjtxBytes("")};
    std::string body;
    std::size_t n = 0;
    for (const std::string& part : parts)
        if (fields == 0 || n++ < fields) body += part;
    return WsjtxMessageFrom(id, 1, body, schema);
}

// Decode (type 2): new, time, snr, delta time, delta frequency, mode mark,
// message, low confidence, off air.
inline std::string WsjtxDecodeDatagram(std::string_view id, std::string_view message,
                                       bool lowConfidence = false, bool offAir = false,
                                       bool isNew = true, std::uint32_t schema = 2) {
    return WsjtxMessageFrom(id, 2,
                            WsjtxBool(isNew) + WsjtxNumber(3723000) +
                                WsjtxNumber(static_cast<std::uint32_t>(-12)) + WsjtxDouble(0.2) +
                                WsjtxNumber(1234) + WsjtxBytes("~") + WsjtxBytes(message) +
                                WsjtxBool(lowConfidence) + WsjtxBool(offAir),
                            schema);
}

// A message of the type with the id "WSJT-X" and the given fields after it.
inline std::string WsjtxMessage(std::uint32_t type, std::string_view fields = {},
                                std::uint32_t schema = 3) {
    return WsjtxNumber(0xadbccbda) + WsjtxNumber(schema) + WsjtxNumber(type) +
           WsjtxBytes("WSJT-X") + std::string(fields);
}

// "Logged ADIF" (type 12): the record with the header WSJT-X puts before it.
inline std::string WsjtxLoggedAdif(std::string_view record) {
    return WsjtxMessage(12, WsjtxBytes("\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n" +
                                       std::string(record) + " <EOR>"));
}

// A heartbeat (type 0): maximum schema, version, revision.
inline std::string WsjtxHeartbeat() {
    return WsjtxMessage(0, WsjtxNumber(3) + WsjtxBytes("2.6.1") + WsjtxBytes("abc123"));
}

// Bytes from hex digits; blanks are for reading.
inline std::string HexBytes(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        if (c == ' ') continue;
        const int v = c <= '9' ? c - '0' : c - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// HighlightCallsign as WSJT-X's own client reads it: magic, schema 2, type
// 13, the id "WSJT-X", the call, background and foreground (a colour-kind
// byte, then alpha, red, green, blue and a pad of 16 bits each, in hex),
// "highlight last" false.
inline std::string WsjtxHighlight(const std::string& call, const std::string& background,
                                  const std::string& foreground) {
    return HexBytes("adbccbda 00000002 0000000d 00000006") + "WSJT-X" +
           HexBytes("0000000" + std::string(1, "0123456789abcdef"[call.size()])) + call +
           HexBytes(background) + HexBytes(foreground) + HexBytes("00");
}

// The colours the bridge sends, as the hex of WsjtxHighlight; a test takes
// them whole with "using namespace testing_support::highlight_colours".
namespace highlight_colours {
inline const std::string kInvalid = "00 ffff 0000 0000 0000 0000";
inline const std::string kGreyBack = "01 ffff e0e0 e0e0 e0e0 0000";
inline const std::string kGreyFore = "01 ffff 7070 7070 7070 0000";
inline const std::string kBlueBack = "01 ffff bfbf dfdf ffff 0000";
inline const std::string kBlack = "01 ffff 0000 0000 0000 0000";
inline const std::string kStrongBlue = "01 ffff 0000 5050 b4b4 0000";
inline const std::string kWhite = "01 ffff ffff ffff ffff 0000";
}  // namespace highlight_colours

}  // namespace testing_support
