#include "wsjtx_stream.h"

#include <bit>

namespace tarvex {

bool WsjtxReader::Take(std::size_t n) {
    if (failed_ || bytes_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint64_t WsjtxReader::BigEndian(std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_++]);
    return v;
}

std::optional<std::uint8_t> WsjtxReader::U8() {
    if (!Take(1)) return std::nullopt;
    return static_cast<std::uint8_t>(BigEndian(1));
}

std::optional<std::uint32_t> WsjtxReader::U32() {
    if (!Take(4)) return std::nullopt;
    return static_cast<std::uint32_t>(BigEndian(4));
}

std::optional<std::int32_t> WsjtxReader::I32() {
    if (!Take(4)) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(BigEndian(4)));
}

std::optional<std::uint64_t> WsjtxReader::U64() {
    if (!Take(8)) return std::nullopt;
    return BigEndian(8);
}

std::optional<bool> WsjtxReader::Bool() {
    const std::optional<std::uint8_t> b = U8();
    if (!b) return std::nullopt;
    return *b != 0;
}

std::optional<double> WsjtxReader::Double() {
    const std::optional<std::uint64_t> bits = U64();
    if (!bits) return std::nullopt;
    return std::bit_cast<double>(*bits);
}

std::optional<std::string_view> WsjtxReader::Utf8() {
    const std::optional<std::uint32_t> n = U32();
    if (!n) return std::nullopt;
    if (*n == 0xffffffff) return std::string_view();
    if (!Take(*n)) return std::nullopt;
    const std::string_view s = bytes_.substr(pos_, *n);
    pos_ += *n;
    return s;
}

void WsjtxWriter::Append(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xff);
}

void WsjtxWriter::Utf8(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes_.append(s);
}

void WsjtxWriter::Colour(const WsjtxColour& c) {
    U8(static_cast<std::uint8_t>(c.kind));
    U16(c.alpha);
    U16(c.red);
    U16(c.green);
    U16(c.blue);
    U16(c.pad);
}

std::optional<WsjtxHeader> ReadWsjtxHeader(WsjtxReader& in) {
    if (in.U32() != kWsjtxMagic) return std::nullopt;
    WsjtxHeader h;
    const std::optional<std::uint32_t> schema = in.U32();
    const std::optional<std::uint32_t> type = in.U32();
    const std::optional<std::string_view> id = in.Utf8();
    if (!id) return std::nullopt;
    h.schema = *schema;
    h.type = *type;
    h.id = std::string(*id);
    return h;
}

}  // namespace tarvex
