#include "export_support.h"

#include <optional>
#include <sstream>
#include <stdexcept>

#include "op_details.h"
#include "platform.h"
#include "text.h"
#include "text_file.h"

namespace morvel {

ReportFields OneLineEach(ReportFields f) {
    for (std::string* text : {&f.callSign, &f.myCall, &f.name, &f.email, &f.operators, &f.grid,
                              &f.startDate, &f.category, &f.contest, &f.mode, &f.dbFile})
        *text = contest::SingleLine(*text);
    for (std::string& line : f.address) line = contest::SingleLine(line);
    return f;
}

void RequireContacts(const std::vector<contest::LogRow>& rows) {
    if (rows.empty())
        throw contest::ConversionError("The log holds no contacts: there is nothing to export.");
}

std::int64_t ContactNumber(const contest::LogRow& row, int number, const std::string& value,
                           std::string_view what) {
    std::int64_t n = 0;
    if (contest::TryStrToInt64(value, n)) return n;
    throw contest::ConversionError("Contact " + std::to_string(number) + " (" + row.callSign +
                                   " at " + row.timeText + "): " + std::string(what) + " '" +
                                   value + "' is not a valid integer value");
}

std::string DistanceText(std::string_view heading) {
    const std::optional<int> km = contest::DistanceOf(heading);
    return km ? std::to_string(*km) : std::string();
}

std::string FileNameCall(std::string_view callSign) {
    std::string s = contest::UpperCase(contest::SingleLine(callSign));
    for (char& c : s)
        if (c == '/' || c == '\\') c = '-';
    return s;
}

void WriteLines(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
        if (!out) throw std::runtime_error("the text could not be written in full");
    }
    out.flush();
    if (!out) throw std::runtime_error("the text could not be written in full");
}

void SaveFileReplacing(const std::filesystem::path& file,
                       const std::function<void(std::ostream&)>& write) {
    std::ostringstream text;
    try {
        write(text);
    } catch (const std::exception& e) {
        throw std::runtime_error("I/O error writing file \"" + contest::TextOfPath(file) +
                                 "\": " + e.what());
    }
    if (!text)
        throw std::runtime_error("I/O error writing file \"" + contest::TextOfPath(file) +
                                 "\": the text could not be written in full");
    contest::WriteFileAtomically(file, text.view());
}

std::filesystem::path SaveExport(const std::vector<std::string>& lines,
                                 const std::filesystem::path& file,
                                 const std::filesystem::path& folder, const ReportFields& fields) {
    if (!file.empty())
        SaveFileReplacing(file, [&lines](std::ostream& out) { WriteLines(out, lines); });
    SaveOperatorDetails(folder, fields);
    return file;
}

}  // namespace morvel
