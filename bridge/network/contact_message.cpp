#include "contact_message.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "crc32.h"

namespace tarvex::network {

namespace {

constexpr std::string_view kVersion = "1";
constexpr std::size_t kMaxStationName = 12;
constexpr std::size_t kMaxOriginDigits = 18;

void AppendTag(std::string& out, std::string_view name, std::string_view value) {
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += value;
}

// One "<name:length>value" at pos; nothing when the text there is no such tag.
struct Tag {
    std::string name;
    std::string value;
};
std::optional<Tag> ReadTag(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '<') return std::nullopt;
    const std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view head = text.substr(pos + 1, close - pos - 1);
    const std::size_t colon = head.find(':');
    Tag tag;
    if (colon == std::string_view::npos) {
        tag.name = std::string(head);
        pos = close + 1;
        return tag;
    }
    tag.name = std::string(head.substr(0, colon));
    const std::string_view digits = head.substr(colon + 1);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t length = std::stoul(std::string(digits));
    if (close + 1 + length > text.size()) return std::nullopt;
    tag.value = std::string(text.substr(close + 1, length));
    pos = close + 1 + length;
    return tag;
}

// "<eight hex digits>-<row id>".
bool IsOriginId(std::string_view s) {
    if (s.size() < 10 || s.size() > 9 + kMaxOriginDigits || s[8] != '-') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool digit = c >= '0' && c <= '9';
        if (i < 8 ? !(digit || (c >= 'a' && c <= 'f')) : i > 8 && !digit) return false;
    }
    return true;
}

DecodedMessage Refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

const std::vector<std::string_view>& CarriedColumns() {
    static const std::vector<std::string_view> columns = {
        "sql_A",       "sql_zDTime",   "sql_bDTime",   "sql_Mode",    "sql_Band",    "sql_iBand",
        "sql_Freq",    "sql_callSign", "sql_homeSign", "sql_Status",  "sql_rptSent", "sql_nmbSent",
        "sql_rptRcvd", "sql_nmbRcvd",  "sql_Country",  "sql_Contnt",  "sql_Multpl",  "sql_Points",
        "sql_WLctr",   "sql_nPref",    "sql_nCtry",    "sql_Name",    "sql_ALctr",   "sql_ALctr4",
        "sql_nALctr",  "sql_WLctr4",   "sql_nWLctr",   "sql_Heading", "sql_Host",    "sql_Radio",
        "sql_Imp",     "sql_Seq",      "sql_SeqNET",   "sql_Edited",  "sql_pcMode",  "sql_txPower"};
    return columns;
}

bool IsStationName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxStationName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

std::string ContestKey(const contest::TContestInfo& contest) {
    return contest.Contest + "|" + contest.Date + "|" + contest.CallSign;
}

namespace {
std::string KeyHex(std::string_view contestKey) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(contest::Crc32(contestKey)));
    return hex;
}
}  // namespace

std::string StreamName(std::string_view contestKey) {
    return "TARVEX_" + KeyHex(contestKey);
}

std::string SubjectPrefix(std::string_view contestKey) {
    return "tarvex." + KeyHex(contestKey) + ".";
}

std::string ContactMessage::Value(std::string_view column) const {
    for (const auto& [name, value] : columns)
        if (name == column) return value;
    return {};
}

std::string EncodeContactMessage(const ContactMessage& m) {
    std::string out;
    AppendTag(out, "contact", kVersion);
    AppendTag(out, "station", m.station);
    AppendTag(out, "origin", m.originId);
    AppendTag(out, "contest", m.contest);
    for (const auto& [name, value] : m.columns) AppendTag(out, name, value);
    out += "<eor>";
    return out;
}

DecodedMessage DecodeContactMessage(std::string_view bytes, std::string_view contestKey) {
    if (bytes.size() > kMaxMessageBytes)
        return Refused("too long (" + std::to_string(bytes.size()) + " bytes)");
    const std::vector<std::string_view>& carried = CarriedColumns();
    ContactMessage m;
    std::set<std::string> seen;
    std::size_t pos = 0;
    bool ended = false;
    bool first = true;
    while (pos < bytes.size()) {
        std::optional<Tag> tag = ReadTag(bytes, pos);
        if (!tag) return Refused("garbled");
        if (first && (tag->name != "contact" || tag->value != kVersion))
            return Refused("garbled (not a contact)");
        first = false;
        if (tag->name == "eor") {
            ended = true;
            break;
        }
        if (!seen.insert(tag->name).second) return Refused("garbled (" + tag->name + " twice)");
        if (tag->name == "contact") continue;
        if (tag->name == "station")
            m.station = tag->value;
        else if (tag->name == "origin")
            m.originId = tag->value;
        else if (tag->name == "contest")
            m.contest = tag->value;
        else if (std::find(carried.begin(), carried.end(), tag->name) != carried.end())
            m.columns.emplace_back(tag->name, tag->value);
        else
            return Refused("garbled (unknown field)");
    }
    if (!ended || pos != bytes.size()) return Refused("garbled");
    if (!IsStationName(m.station)) return Refused("the station name is none");
    if (!IsOriginId(m.originId)) return Refused("garbled (no row id)");
    if (m.contest != contestKey) return Refused("another contest");
    if (m.Value("sql_callSign").empty() || m.Value("sql_zDTime").empty())
        return Refused("no call or time");
    return {std::move(m), {}};
}

}  // namespace tarvex::network
