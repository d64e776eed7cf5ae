#include "contact_messages.h"

#include <cstdint>

#include "band_plan.h"
#include "text.h"

namespace tarvex {

namespace {

void AddPart(std::string& text, std::string_view part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
}

// Call, frequency, band and mode, as far as the contact has them.
std::string WhatWasWorked(const TQsoRecord& q) {
    std::string text;
    AddPart(text, q.callSign);
    if (!q.FreqMhz.empty()) AddPart(text, q.FreqMhz + " MHz");
    if (!q.iBand.empty()) AddPart(text, contest::Trim(q.Band));  // the log writer pads it
    AddPart(text, q.ModeName);
    return text;
}

}  // namespace

std::string ContactName(const TQsoRecord& q) {
    std::string text = contest::FormatIsoDateTime(q.zDTime);
    AddPart(text, WhatWasWorked(q));
    return text;
}

std::string ContactMessage(const TQsoRecord& q, std::string_view what, bool logged) {
    return ContactName(q) + ": " + std::string(what) + (logged ? "; logged" : "; not logged");
}

std::string RefusalMessage(const AdifRecordError& error, const TQsoRecord& q,
                           contest::TDateTime receivedUtc) {
    std::string text = "Record received " + contest::FormatIsoDateTime(receivedUtc) + " UTC";
    TQsoRecord known = q;  // what the parser read before the fault
    if (known.callSign.empty()) known.callSign = error.call();
    const std::string worked = WhatWasWorked(known);
    if (!worked.empty()) text += ", " + worked;
    return text + ": " + error.what() + "; not logged";
}

std::string NoBandReason(const TQsoRecord& q) {
    if (q.Freq.empty()) return "the record has no frequency";
    const std::string band = SpokenBandName(q.Freq);
    return (band.empty() ? "the frequency" : band) + " is outside the band plan";
}

std::string StrayDatagramMessage(std::uint16_t senderPort, std::string_view problem) {
    return "A datagram from port " + std::to_string(senderPort) + " was ignored: it is " +
           std::string(problem) + ". (Such datagrams are reported at most once a minute.)";
}

void AddNotLogged(std::vector<std::string>& list, std::string entry, std::size_t limit) {
    list.insert(list.begin(), std::move(entry));
    if (list.size() > limit) list.resize(limit);
}

}  // namespace tarvex
