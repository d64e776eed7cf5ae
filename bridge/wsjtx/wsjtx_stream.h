// The encoding of WSJT-X's binary protocol: Qt's data stream in big-endian
// byte order (schema 2 and 3 write the same bytes for every field here).
// A reader walks a message field by field and fails, for good, at the first
// field that runs past the end; a writer appends fields to a byte string.
// The header every message starts with and the message types live here too:
// wsjtx_decodes.h reads and writes each message's fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex {

// A colour as Qt streams it: its kind (0 invalid, 1 RGB), then alpha, red,
// green, blue and a pad, each 16 bits, a channel of 8 bits repeated in both
// bytes (0xAB becomes 0xABAB).
struct WsjtxColour {
    std::int8_t kind = 0;
    std::uint16_t alpha = 0xffff, red = 0, green = 0, blue = 0, pad = 0;

    // What an invalid colour streams as: kind 0, alpha all ones, the rest 0.
    static constexpr WsjtxColour Invalid() { return {}; }
    // An opaque RGB colour from 8-bit channels.
    static constexpr WsjtxColour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {1,
                0xffff,
                static_cast<std::uint16_t>(r * 0x101),
                static_cast<std::uint16_t>(g * 0x101),
                static_cast<std::uint16_t>(b * 0x101),
                0};
    }
    bool Valid() const { return kind != 0; }
    bool operator==(const WsjtxColour&) const = default;
};

// Every message starts with this number, then the schema number and the
// message type, each a big-endian 32-bit number, then the sender's id.
inline constexpr std::uint32_t kWsjtxMagic = 0xadbccbda;

// The message types the bridge reads or sends, as WSJT-X numbers them.
enum WsjtxType : std::uint32_t {
    kWsjtxHeartbeat = 0,
    kWsjtxStatus = 1,
    kWsjtxDecode = 2,
    kWsjtxClose = 6,
    kWsjtxLoggedAdif = 12,
    kWsjtxHighlightCallsign = 13,
};

class WsjtxReader {
public:
    explicit WsjtxReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint8_t> U8();
    std::optional<std::uint32_t> U32();
    std::optional<std::int32_t> I32();
    std::optional<std::uint64_t> U64();
    std::optional<bool> Bool();      // one byte, anything but 0 is true
    std::optional<double> Double();  // IEEE 754 double
    // A byte string: its length (0xffffffff for a null one, read as empty),
    // then that many bytes. The view points into the message.
    std::optional<std::string_view> Utf8();
    // A time of day: milliseconds since midnight (0xffffffff for a null time).
    std::optional<std::uint32_t> Time() { return U32(); }

    bool Failed() const { return failed_; }
    bool AtEnd() const { return !failed_ && pos_ == bytes_.size(); }

private:
    bool Take(std::size_t n);  // false (and failed) when fewer than n bytes are left
    std::uint64_t BigEndian(std::size_t n);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class WsjtxWriter {
public:
    void U8(std::uint8_t v) { Append(v, 1); }
    void U16(std::uint16_t v) { Append(v, 2); }
    void U32(std::uint32_t v) { Append(v, 4); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Utf8(std::string_view s);
    void Colour(const WsjtxColour& c);

    const std::string& Bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    void Append(std::uint64_t v, int n);
    std::string bytes_;
};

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

}  // namespace tarvex
