#include "logbook_adif.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "text.h"
#include "version.h"

namespace morvel {

namespace {

using contest::ConversionError;

// ADIF 3.1's Band enumeration, edges inclusive, in Hz so that whole kHz
// compare exactly (5m begins just above 54 MHz, where 6m ends).
struct AdifBand {
    std::string_view name;
    std::int64_t lowHz, highHz;
};
constexpr AdifBand kAdifBands[] = {
    {"2190m", 135'700, 137'800},
    {"630m", 472'000, 479'000},
    {"560m", 501'000, 504'000},
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'000'000},
    {"60m", 5'060'000, 5'450'000},
    {"40m", 7'000'000, 7'300'000},
    {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},
    {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},
    {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},
    {"8m", 40'000'000, 45'000'000},
    {"6m", 50'000'000, 54'000'000},
    {"5m", 54'000'001, 69'900'000},
    {"4m", 70'000'000, 71'000'000},
    {"2m", 144'000'000, 148'000'000},
    {"1.25m", 222'000'000, 225'000'000},
    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},
    {"23cm", 1'240'000'000, 1'300'000'000},
    {"13cm", 2'300'000'000, 2'450'000'000},
    {"9cm", 3'300'000'000, 3'500'000'000},
    {"6cm", 5'650'000'000, 5'925'000'000},
    {"3cm", 10'000'000'000, 10'500'000'000},
    {"1.25cm", 24'000'000'000, 24'250'000'000},
    {"6mm", 47'000'000'000, 47'200'000'000},
    {"4mm", 75'500'000'000, 81'000'000'000},
    {"2.5mm", 119'980'000'000, 123'000'000'000},
    {"2mm", 134'000'000'000, 149'000'000'000},
    {"1mm", 241'000'000'000, 250'000'000'000},
    {"submm", 300'000'000'000, 7'500'000'000'000},
};

// Mode names as WSJT-X and the log write them, and ADIF's MODE and SUBMODE
// for each. FT4, FST4, Q65 and JS8 are submodes of MFSK in ADIF; FT8, JT65,
// MSK144 and the other older WSJT modes are modes of their own.
struct ModeName {
    std::string_view name;
    AdifMode adif;
};
constexpr ModeName kModes[] = {
    {"FT8", {"FT8", ""}},         {"FT4", {"MFSK", "FT4"}},     {"FST4", {"MFSK", "FST4"}},
    {"FST4W", {"MFSK", "FST4W"}}, {"Q65", {"MFSK", "Q65"}},     {"JS8", {"MFSK", "JS8"}},
    {"MFSK", {"MFSK", ""}},       {"MSK144", {"MSK144", ""}},   {"JT65", {"JT65", ""}},
    {"JT65A", {"JT65", "JT65A"}}, {"JT65B", {"JT65", "JT65B"}}, {"JT65C", {"JT65", "JT65C"}},
    {"JT9", {"JT9", ""}},         {"JT4", {"JT4", ""}},         {"QRA64", {"QRA64", ""}},
    {"ISCAT", {"ISCAT", ""}},     {"FSK441", {"FSK441", ""}},   {"WSPR", {"WSPR", ""}},
    {"CW", {"CW", ""}},           {"SSB", {"SSB", ""}},         {"USB", {"SSB", "USB"}},
    {"LSB", {"SSB", "LSB"}},      {"AM", {"AM", ""}},           {"FM", {"FM", ""}},
    {"RTTY", {"RTTY", ""}},       {"PSK31", {"PSK", "PSK31"}},
};

// The contests of the contest list that ADIF's Contest_ID enumeration names.
struct ContestName {
    std::string_view name;
    std::string_view contestId;
};
constexpr ContestName kContests[] = {
    {"John Moyle Field Day", "WIA-JMMFD"},
    {"Remembrance Day", "WIA-REMEMBRANCE"},
    {"Spr/Sum/Win VHF-UHF", "WIA-VHF/UHF FD"},
};

constexpr std::string_view kProgramId = "Morvel";
constexpr std::string_view kAdifVersion = "3.1.4";

// "Contact 3 (VK3ABC at 2024-06-15 01:02:03)", as the other exports name a
// contact.
std::string ContactName(const contest::LogRow& row, int number) {
    return "Contact " + std::to_string(number) + " (" + row.callSign + " at " + row.timeText + ")";
}

bool PrintableAscii(std::string_view value) {
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

// A Maidenhead locator as ADIF's GridSquare takes it: 2, 4, 6 or 8
// characters, letter pair, digit pair, letter pair, digit pair.
bool AdifGridSquare(std::string_view grid) {
    if (grid.empty() || grid.size() % 2 != 0 || grid.size() > 8) return false;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const char c = contest::UpperCase(grid.substr(i, 1))[0];
        switch (i / 2) {
            case 0:
                if (c < 'A' || c > 'R') return false;
                break;
            case 2:
                if (c < 'A' || c > 'X') return false;
                break;
            default:
                if (c < '0' || c > '9') return false;
        }
    }
    return true;
}

// One record's items, checked as they are added.
class Record {
public:
    explicit Record(std::string where) : where_(std::move(where)) {}

    // An empty value is left out: ADIF reads a missing field as unknown.
    void add(std::string_view field, std::string_view value) {
        if (value.empty()) return;
        if (!PrintableAscii(value))
            throw ConversionError(where_ + ": the " + std::string(field) + " value '" +
                                  std::string(value) +
                                  "' holds a character outside ASCII, which an ADIF file cannot "
                                  "carry; correct it in the log or the box it comes from.");
        line_.append("<").append(field).append(":").append(std::to_string(value.size()));
        line_.append(">").append(value).append(" ");
    }

    // The items followed by the closing tag, "<EOR>" or "<EOH>".
    std::string finish(std::string_view endTag) && { return std::move(line_).append(endTag); }

private:
    std::string where_;
    std::string line_;
};

std::string RecordLine(const contest::LogRow& row, int number, const ReportFields& f,
                       std::string_view stationCall, std::string_view contestId) {
    const std::string where = ContactName(row, number);
    const std::int64_t kHz = ContactNumber(row, number, row.Freq, "frequency");
    if (kHz < 1) throw ConversionError(where + ": the frequency '" + row.Freq + "' is not above 0");

    // "yyyy-mm-dd hh:nn:ss" as ReadLogRows gives it.
    const std::string_view time = row.timeText;
    if (time.size() != 19)
        throw ConversionError(where + ": the time '" + row.timeText + "' is not a date and time");
    std::string date, timeOn;
    for (char c : time.substr(0, 10))
        if (c != '-') date += c;
    for (char c : time.substr(11))
        if (c != ':') timeOn += c;

    const std::string& logged = row.pcMode.empty() ? row.Mode : row.pcMode;
    const std::optional<AdifMode> mode = AdifModeOf(logged);
    if (!mode)
        throw ConversionError(
            where + ": the mode '" + logged +
            "' has no ADIF name; a contact logged as DIG before the bridge kept the WSJT-X mode "
            "cannot be written to a logbook ADIF.");

    Record r(where);
    r.add("CALL", row.callSign);
    r.add("QSO_DATE", date);
    r.add("TIME_ON", timeOn);
    r.add("FREQ", MegahertzText(kHz));
    r.add("BAND", AdifBandOf(kHz));
    r.add("MODE", mode->mode);
    r.add("SUBMODE", mode->submode);
    r.add("RST_SENT", row.rptSent);
    r.add("RST_RCVD", row.rptRcvd);
    r.add("STX_STRING", row.nmbSent);
    r.add("SRX_STRING", row.nmbRcvd);
    // A locator ADIF cannot read (the bridge keeps what it received) is left
    // out rather than making a reader refuse the whole record.
    if (AdifGridSquare(row.WLctr)) r.add("GRIDSQUARE", row.WLctr);
    const std::string& myGrid = row.ALctr.empty() ? f.grid : row.ALctr;
    if (AdifGridSquare(myGrid)) r.add("MY_GRIDSQUARE", myGrid);
    r.add("DISTANCE", DistanceText(row.Heading));
    r.add("STATION_CALLSIGN", stationCall);
    r.add("CONTEST_ID", contestId);
    return std::move(r).finish("<EOR>");
}

}  // namespace

std::optional<AdifMode> AdifModeOf(std::string_view modeName) {
    const std::string name = contest::UpperCase(contest::Trim(modeName));
    for (const ModeName& m : kModes)
        if (m.name == name) return m.adif;
    return std::nullopt;
}

std::string_view AdifBandOf(std::int64_t kHz) {
    const std::int64_t hz = kHz * 1000;
    for (const AdifBand& b : kAdifBands)
        if (hz >= b.lowHz && hz <= b.highHz) return b.name;
    return {};
}

std::string MegahertzText(std::int64_t kHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(kHz / 1000),
                  static_cast<long long>(kHz % 1000));
    return text;
}

std::string_view AdifContestIdOf(std::string_view contestName) {
    const std::string name = contest::UpperCase(contest::Trim(contestName));
    for (const ContestName& c : kContests)
        if (contest::UpperCase(c.name) == name) return c.contestId;
    return {};
}

void WriteLogbookAdif(std::ostream& out, const std::vector<contest::LogRow>& rows,
                      const ReportFields& fields) {
    const ReportFields f = OneLineEach(fields);
    RequireContacts(rows);
    const std::string stationCall = contest::UpperCase(contest::Trim(f.callSign));
    if (stationCall.empty())
        throw ConversionError(
            "The callsign box is empty: a logbook ADIF names the station's callsign in every "
            "contact.");
    const std::string_view contestId = AdifContestIdOf(f.contest);

    // The whole text first, so that a contact that cannot be written stops
    // the export before the stream holds anything.
    std::vector<std::string> lines;
    lines.reserve(rows.size() + 6);
    // Free text before the first tag; it must not hold "<".
    lines.push_back("Logbook ADIF written by Morvel: " + std::to_string(rows.size()) +
                    (rows.size() == 1 ? " contact" : " contacts"));
    Record header("The header");
    header.add("ADIF_VER", kAdifVersion);
    header.add("PROGRAMID", kProgramId);
    header.add("PROGRAMVERSION", contest::GetVersionText());
    lines.push_back(std::move(header).finish("<EOH>"));
    for (std::size_t i = 0; i < rows.size(); ++i)
        lines.push_back(RecordLine(rows[i], static_cast<int>(i + 1), f, stationCall, contestId));
    WriteLines(out, lines);
}

std::filesystem::path LogbookAdifFilePath(const std::filesystem::path& folder,
                                          std::string_view callSign) {
    return folder / (FileNameCall(contest::Trim(callSign)) + "_logbook.adi");
}

std::filesystem::path ExportLogbookAdif(const std::vector<contest::LogRow>& rows,
                                        const ReportFields& fields,
                                        const std::filesystem::path& folder,
                                        std::vector<std::string>& lines) {
    std::ostringstream text;
    WriteLogbookAdif(text, rows, fields);
    const std::filesystem::path file = LogbookAdifFilePath(folder, fields.callSign);
    SaveFileReplacing(file, [&text](std::ostream& out) { out << text.view(); });
    lines = contest::SplitLines(text.view());
    return file;
}

}  // namespace morvel
