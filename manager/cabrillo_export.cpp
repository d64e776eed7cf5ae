#include "cabrillo_export.h"

#include <cstdio>

#include "platform.h"
#include "text.h"
#include "version.h"

namespace morvel {

namespace {

struct BandRow {
    std::int64_t from, to;  // band numbers, inclusive
    std::string_view token;
};

constexpr BandRow kBandTokens[] = {
    {1, 1, "160M"},
    {3, 4, "80M"},
    {5, 6, "60M"},
    {7, 8, "40M"},
    {10, 11, "30M"},
    {14, 15, "20M"},
    {18, 19, "17M"},
    {21, 22, "15M"},
    {24, 25, "12M"},
    {28, 30, "10M"},
    {50, 54, "6M"},
    {70, 72, "4M"},
    {144, 148, "2M"},
    {420, 450, "432"},
    {1200, 1300, "1.2G"},
    {2300, 2500, "2.4G"},
    {3300, 3600, "3.4G"},
    {5600, 5800, "5.7G"},
    {10000, 10500, "10G"},
    {23000, 26000, "24G"},
    {45000, 48000, "47G"},
    {74000, 80000, "75G"},
    {120000, 130000, "122G"},
};

// Mode kinds of the header, in the order of CabrilloCounts::kinds. A contact
// counts for a kind when its key occurs in the list.
struct ModeKind {
    std::string_view name, list;
};
constexpr ModeKind kModeKinds[] = {
    {"SSB", " SSB LSB USB"}, {"CW", " CW CW-N "}, {"DIGI", " DIG DG FT8 PSK Q6 FS JT "},
    {"FM", " FM "},          {"RTTY", " RTTY "},
};

// Mode mapping of the QSO lines, applied step after step. "DIG" is the
// mode the bridge stores for every digital family (FT8, FT4, MSK144...).
struct ModeStep {
    std::string_view list, mode;
};
constexpr ModeStep kModeMapping[] = {
    {" SSB LSB USB DV ", "PH"},
    {" FT PSK Q65 JT MS DIG ", "DG"},
    {" RT  ", "RY"},
};

// The first two characters of a mode in upper case. An empty key (empty
// mode) occurs in no list.
std::string ModeKey(std::string_view mode) {
    return contest::UpperCase(mode.substr(0, 2));
}

bool KeyIn(const std::string& key, std::string_view list) {
    return !key.empty() && list.find(key) != std::string_view::npos;
}

// The value followed by blanks up to n characters, and by one blank at
// least: a longer value widens its column for this line only, so that no
// value runs into the next column.
void AppendWidening(std::string& line, std::string_view value, std::size_t n) {
    line.append(value);
    line.append(value.size() < n ? n - value.size() : 1, ' ');
}

std::string ShortDate(contest::TDateTime today) {
    const contest::DateTimeParts p = contest::DecodeDateTime(today);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", p.day % 100, p.month % 100, p.year % 100);
    return text;
}

std::string CallSignLine(std::string_view callSign) {
    std::string s = contest::UpperCase(callSign);
    for (char& c : s)
        if (c == '/') c = '-';
    return s;
}

}  // namespace

std::string_view BandToken(std::int64_t bandNumber) {
    for (const BandRow& row : kBandTokens)
        if (bandNumber >= row.from && bandNumber <= row.to) return row.token;
    return {};
}

CabrilloCounts CountCabrilloHeader(const std::vector<contest::LogRow>& rows) {
    RequireContacts(rows);
    CabrilloCounts counts;
    int number = 0;
    for (const contest::LogRow& c : rows) {
        ++number;
        const std::int64_t band = ContactNumber(c, number, c.iBand, "band number");
        if (band < 31) ++counts.low;
        if (band > 30) ++counts.high;
        const std::string key = ModeKey(c.Mode);
        for (std::size_t k = 0; k < std::size(kModeKinds); ++k)
            if (KeyIn(key, kModeKinds[k].list)) ++counts.kinds[k];
        counts.claimedScore += ContactNumber(c, number, c.Points, "points");
    }
    return counts;
}

std::string ModeCategory(const CabrilloCounts& counts) {
    int kindsWithContacts = 0;
    std::string_view name;
    for (std::size_t k = 0; k < std::size(kModeKinds); ++k) {
        if (counts.kinds[k] == 0) continue;
        ++kindsWithContacts;
        name = kModeKinds[k].name;
    }
    if (kindsWithContacts > 1) return "MIXED";
    return std::string(name);
}

std::string CabrilloMode(std::string_view mode) {
    std::string result(mode);
    for (const ModeStep& step : kModeMapping)
        if (KeyIn(ModeKey(result), step.list)) result = step.mode;
    return result;
}

std::string CabrilloQsoLine(const contest::LogRow& c, int number, const ReportFields& fields) {
    std::string line;
    line.reserve(96);
    line += "QSO: ";

    std::string_view frequency = c.Freq;
    if (ContactNumber(c, number, c.Freq, "frequency") > 29900 && fields.convVhf) {
        const std::int64_t band = ContactNumber(c, number, c.iBand, "band number");
        frequency = c.iBand;
        if (band > 30 && !BandToken(band).empty()) frequency = BandToken(band);
    }
    AppendWidening(line, frequency, 8);
    AppendWidening(line, CabrilloMode(c.Mode), 5);

    const std::string_view time = c.timeText;
    line.append(time.substr(0, 10)).append("  ");
    if (time.size() > 11) line.append(time.substr(11, 2));
    if (time.size() > 14) line.append(time.substr(14, 2));
    line += "  ";

    line.append(fields.callSign).append("   ");
    line.append(c.rptSent).append("  ");
    line.append(c.nmbSent).append("  ");
    AppendWidening(line, c.callSign, 10);
    line.append(c.rptRcvd).append("  ");
    line.append(c.nmbRcvd).append("  ");
    if (c.WLctr.size() >= 2) line.append(c.WLctr).append("   ").append(DistanceText(c.Heading));
    // One line of blank-separated columns, whatever a value holds.
    return contest::SingleLine(line);
}

// The soapbox's lines as they stand in the log, at most four: a line break
// in a line starts a line of its own.
std::vector<std::string> SoapboxLines(const std::vector<std::string>& soapbox) {
    std::vector<std::string> lines;
    for (const std::string& text : soapbox) {
        std::vector<std::string> split = contest::SplitLines(text);
        if (split.empty()) split.emplace_back();  // an empty line stays one
        for (const std::string& line : split)
            if (lines.size() < 4) lines.push_back(contest::SingleLine(line));
    }
    return lines;
}

void BuildCabrilloLines(const std::vector<contest::LogRow>& rows, const ReportFields& fields,
                        std::vector<std::string>& lines) {
    const CabrilloCounts counts = CountCabrilloHeader(rows);
    // Each header line carries one value: a line break in a box is a blank.
    const ReportFields f = OneLineEach(fields);

    lines.clear();
    lines.reserve(rows.size() + 40);
    lines.push_back("START-OF-LOG: 3.0");
    lines.push_back("");
    lines.push_back("LOCATION:");
    lines.push_back("CONTEST: " + contest::UpperCase(f.contest));
    lines.push_back("CATEGORY-OPERATOR: SINGLE-OP");
    lines.push_back(contest::Contains(f.callSign, "/P") ? "CATEGORY-STATION: PORTABLE"
                                                        : "CATEGORY-STATION: FIXED");
    lines.push_back("CATEGORY-POWER: LOW");
    if (counts.low > 0 && counts.high > 0) lines.push_back("CATEGORY-BAND: ALL ");
    lines.push_back("CATEGORY-TRANSMITTER: ONE ");
    lines.push_back("CATEGORY-OVERLAY: ");
    lines.push_back("CATEGORY-ASSISTED: ");
    lines.push_back("CATEGORY-MODE: " + ModeCategory(counts));
    lines.push_back("");
    lines.push_back("CALLSIGN: " + CallSignLine(f.callSign));
    lines.push_back("CLAIMED-SCORE: " + std::to_string(counts.claimedScore));
    lines.push_back("GRID-LOCATOR: " + f.grid);
    lines.push_back("");
    lines.push_back("NAME: " + f.name);
    for (const std::string& address : f.address) lines.push_back("ADDRESS: " + address);
    lines.push_back("EMAIL: " + f.email);
    lines.push_back("CREATED-BY: Havrel Morvel (Ver " + contest::GetVersionText() + ")");
    for (const std::string& soapbox : SoapboxLines(fields.soapbox))
        lines.push_back("SOAPBOX: " + soapbox);
    lines.push_back("");
    lines.push_back("X-DECLARATION: By submitting this log, I/we declare that");
    lines.push_back("X-DECLARATION: the station was operated in accordance with");
    lines.push_back("X-DECLARATION: the rules and spirit of the contest. I/We agree ");
    lines.push_back("X-DECLARATION: to accept Contest Managers decision as final.");
    lines.push_back("X-Signature:Signed:\t\t_____" + f.name + "____" + ShortDate(f.today));
    lines.push_back("");
    lines.push_back(
        "X-COMMENT: right-most columns are other station grid and distance in KM for VHF+ QSOs");
    lines.push_back("");
    for (std::size_t i = 0; i < rows.size(); ++i)
        lines.push_back(CabrilloQsoLine(rows[i], static_cast<int>(i + 1), f));
    lines.push_back("");
    lines.push_back("END-OF-LOG:");
}

std::filesystem::path CabrilloFilePath(const std::filesystem::path& folder,
                                       std::string_view callSign) {
    return folder / contest::PathFromText(FileNameCall(callSign) + "_LogToSubmit.log");
}

std::filesystem::path ExportCabrillo(const std::vector<contest::LogRow>& rows,
                                     const ReportFields& fields,
                                     const std::filesystem::path& folder,
                                     std::vector<std::string>& lines) {
    BuildCabrilloLines(rows, fields, lines);
    return SaveExport(lines,
                      fields.callSign.empty() ? std::filesystem::path()
                                              : CabrilloFilePath(folder, fields.callSign),
                      folder, fields);
}

}  // namespace morvel
