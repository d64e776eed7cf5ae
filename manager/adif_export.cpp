#include "adif_export.h"

#include "platform.h"
#include "text.h"
#include "version.h"

namespace morvel {

namespace {

// "<tag:length>value ", the value made one line: a record is one line of
// the file.
void AppendItem(std::string& line, std::string_view tag, std::string_view value) {
    const std::string text = contest::SingleLine(value);
    line.append(tag).append(std::to_string(text.size())).append(">").append(text).append(" ");
}

std::string WithoutBlanks(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

}  // namespace

std::string AdifItem(std::string_view tag, std::string_view value) {
    std::string item;
    AppendItem(item, tag, value);
    return item;
}

std::string AdifRecordLine(const contest::LogRow& c, int number, const ReportFields& f) {
    std::string line;
    line.reserve(256);
    AppendItem(line, "<Call:", c.callSign);

    const std::string_view time = c.timeText;
    AppendItem(line, "<QSO_Date:", time.substr(0, 10));
    std::string timeOn;
    if (time.size() > 11)
        for (char ch : time.substr(11))
            if (ch != ':') timeOn += ch;
    AppendItem(line, "<Time_On:", timeOn);

    const bool vhf = ContactNumber(c, number, c.Freq, "frequency") > 29900 && f.convVhf;
    AppendItem(line, "<Freq:", vhf ? c.iBand : c.Freq);
    AppendItem(line, "<Mode:", c.Mode);
    AppendItem(line, "<RST_Sent:", c.rptSent);
    if (contest::Contains(f.myCall, "/P"))
        AppendItem(line, "<STX_STRING:", c.nmbSent + "P");
    else
        AppendItem(line, "<STX:", c.nmbSent);
    AppendItem(line, "<RST_Rcvd:", c.rptRcvd);
    if (contest::Contains(c.callSign, "/P"))
        AppendItem(line, "<SRX_STRING:", c.nmbRcvd + "P");
    else
        AppendItem(line, "<SRX:", c.nmbRcvd);
    AppendItem(line, "<Band:", WithoutBlanks(c.Band));
    AppendItem(line, "<My_Call:", contest::UpperCase(f.callSign));
    // The grid item is longer than ten characters exactly when the locator
    // holds two characters or more.
    if (c.WLctr.size() >= 2) {
        AppendItem(line, "<Grid:", c.WLctr);
        AppendItem(line, "<DISTANCE:", DistanceText(c.Heading));
    }
    line += " <EOR>";
    return contest::UpperCase(line);
}

void BuildAdifLines(const std::vector<contest::LogRow>& rows, const ReportFields& fields,
                    std::vector<std::string>& lines) {
    const ReportFields f = OneLineEach(fields);
    lines.clear();
    lines.reserve(rows.size() + 10);
    lines.push_back("ADIF Export from:  Morvel");
    lines.push_back("");
    lines.push_back("CONTEST_ID:");
    lines.push_back("CONTEST: " + contest::UpperCase(f.contest));
    lines.push_back("CALLSIGN: " + contest::UpperCase(f.callSign));
    lines.push_back("");
    lines.push_back("CREATED-BY: Havrel Morvel (Ver " + contest::GetVersionText() + ")");
    lines.push_back("");
    RequireContacts(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        lines.push_back(AdifRecordLine(rows[i], static_cast<int>(i + 1), f));
    lines.push_back("");
}

std::filesystem::path AdifFilePath(const std::filesystem::path& folder, std::string_view callSign) {
    return folder / contest::PathFromText(FileNameCall(callSign) + ".adi");
}

std::filesystem::path ExportAdif(const std::vector<contest::LogRow>& rows,
                                 const ReportFields& fields, const std::filesystem::path& folder,
                                 std::vector<std::string>& lines) {
    BuildAdifLines(rows, fields, lines);
    return SaveExport(
        lines,
        fields.callSign.empty() ? std::filesystem::path() : AdifFilePath(folder, fields.callSign),
        folder, fields);
}

}  // namespace morvel
