#include "wsjtx_decodes.h"

#include <algorithm>

namespace tarvex {

namespace {

// Copies a field that was read; leaves the target as it is otherwise.
template <typename T, typename U>
bool Into(const std::optional<U>& v, T& target) {
    if (!v) return false;
    target = T(*v);
    return true;
}

}  // namespace

std::optional<WsjtxHeartbeat> ReadWsjtxHeartbeat(std::string_view bytes) {
    WsjtxReader in(bytes);
    WsjtxHeartbeat b;
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header || header->type != kWsjtxHeartbeat) return std::nullopt;
    b.header = *header;
    // An old version may stop after the header.
    static_cast<void>(Into(in.U32(), b.maxSchema) && Into(in.Utf8(), b.version) &&
                      Into(in.Utf8(), b.revision));
    return b;
}

std::optional<WsjtxLoggedAdif> ReadWsjtxLoggedAdif(std::string_view bytes) {
    WsjtxReader in(bytes);
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header || header->type != kWsjtxLoggedAdif) return std::nullopt;
    const std::optional<std::string_view> adif = in.Utf8();
    if (!adif) return std::nullopt;
    return WsjtxLoggedAdif{*header, *adif};
}

std::optional<WsjtxStatus> ReadWsjtxStatus(std::string_view bytes) {
    WsjtxReader in(bytes);
    WsjtxStatus s;
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header || header->type != kWsjtxStatus) return std::nullopt;
    s.header = *header;
    if (!Into(in.U64(), s.dialHz) || !Into(in.Utf8(), s.mode)) return std::nullopt;
    // The rest in order, as far as the message goes: a reader that failed
    // once reads nothing more.
    static_cast<void>(Into(in.Utf8(), s.dxCall) && Into(in.Utf8(), s.report) &&
                      Into(in.Utf8(), s.txMode) && Into(in.Bool(), s.txEnabled) &&
                      Into(in.Bool(), s.transmitting) && Into(in.Bool(), s.decoding) &&
                      Into(in.U32(), s.rxDf) && Into(in.U32(), s.txDf) &&
                      Into(in.Utf8(), s.deCall) && Into(in.Utf8(), s.deGrid));
    return s;
}

std::optional<WsjtxDecode> ReadWsjtxDecode(std::string_view bytes) {
    WsjtxReader in(bytes);
    WsjtxDecode d;
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header || header->type != kWsjtxDecode) return std::nullopt;
    d.header = *header;
    if (!(Into(in.Bool(), d.isNew) && Into(in.Time(), d.timeMs) && Into(in.I32(), d.snr) &&
          Into(in.Double(), d.deltaTime) && Into(in.U32(), d.deltaFrequency) &&
          Into(in.Utf8(), d.mode) && Into(in.Utf8(), d.message)))
        return std::nullopt;
    static_cast<void>(Into(in.Bool(), d.lowConfidence) && Into(in.Bool(), d.offAir));
    return d;
}

std::string EncodeHighlightCallsign(const WsjtxHighlight& h, std::uint32_t schema) {
    WsjtxWriter out;
    out.U32(kWsjtxMagic);
    out.U32(std::clamp<std::uint32_t>(schema, 2, 3));
    out.U32(kWsjtxHighlightCallsign);
    out.Utf8(h.id);
    out.Utf8(h.call);
    out.Colour(h.background);
    out.Colour(h.foreground);
    out.Bool(h.highlightLast);
    return out.Take();
}

}  // namespace tarvex
