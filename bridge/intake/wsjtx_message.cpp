#include "wsjtx_message.h"

#include <optional>

#include "adif_parser.h"
#include "contact_logs.h"

namespace tarvex {

namespace {

// Reads the big-endian numbers and byte strings of a message in order; any
// read past the end leaves it failed.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> Number() {
        if (bytes_.size() - pos_ < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_++]);
        return v;
    }

    // A byte string: its length as a number (0xffffffff for a null one),
    // then that many bytes.
    std::optional<std::string_view> Bytes() {
        const std::optional<std::uint32_t> n = Number();
        if (!n) return std::nullopt;
        if (*n == 0xffffffff) return std::string_view();
        if (bytes_.size() - pos_ < *n) return std::nullopt;
        const std::string_view s = bytes_.substr(pos_, *n);
        pos_ += *n;
        return s;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

Datagram ClassifyDatagram(std::string_view bytes) {
    Datagram d;
    Reader in(bytes);
    if (in.Number() == kWsjtxMagic) {
        const std::optional<std::uint32_t> schema = in.Number();
        const std::optional<std::uint32_t> type = in.Number();
        if (!schema || !type) {
            d.problem = "a WSJT-X message cut short";
            return d;
        }
        d.messageType = *type;
        if (*type != kWsjtxLoggedAdif) {
            d.kind = Datagram::Kind::WsjtxOther;
            return d;
        }
        const std::optional<std::string_view> id = in.Bytes();
        const std::optional<std::string_view> adif = id ? in.Bytes() : std::nullopt;
        if (!adif) {
            d.problem = "a WSJT-X \"Logged ADIF\" message cut short";
            return d;
        }
        d.kind = Datagram::Kind::LoggedAdif;
        d.text = DecodeDatagram(*adif);
        for (char& c : d.text)
            if (c == '\r' || c == '\n') c = ' ';
        return d;
    }
    d.text = DecodeDatagram(bytes);
    if (LooksLikeAdif(d.text)) {
        d.kind = Datagram::Kind::AdifText;
        return d;
    }
    d.problem = "neither an ADIF record nor a WSJT-X message";
    return d;
}

}  // namespace tarvex
