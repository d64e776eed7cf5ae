#include "log_view.h"

#include "text.h"

namespace morvel {

using contest::ExtractField;

const char* const kLogViewHeading =
    "Date              Time           Freq        Mode     RSout  NrOut     Call                  "
    "RSIn   NrIn          Grid       Dist KM";

namespace {

// Fields of a manager log line.
enum Field {
    kCallSign = 2,
    kFreq = 3,
    kMode = 4,
    kPoints = 8,
    kWLctr = 9,
    kTime = 11,
    kRptSent = 12,
    kNmbSent = 13,
    kRptRcvd = 14,
    kNmbRcvd = 15,
    kHeading = 16,
};

// The value followed by blanks up to the width; a longer value stays whole.
void AppendLeft(std::string& line, std::string_view value, std::size_t width) {
    line += value;
    if (value.size() < width) line.append(width - value.size(), ' ');
}

// Blanks up to the width, then the value; a longer value stays whole.
void AppendRight(std::string& line, std::string_view value, std::size_t width) {
    if (value.size() < width) line.append(width - value.size(), ' ');
    line += value;
}

// A whole number, where the empty text counts as 0.
long long WholeNumber(const std::string& text) {
    return text.empty() ? 0 : contest::StrToInt64(text);
}

std::string Substring(const std::string& s, std::size_t pos, std::size_t n) {
    return pos < s.size() ? s.substr(pos, n) : std::string();
}

}  // namespace

std::string LogViewLine(std::string_view logLine) {
    const auto field = [logLine](int n) { return ExtractField(logLine, ',', n); };
    const std::string time = field(kTime);  // "yyyy-mm-dd hh:nn:ss"
    const std::string freq = field(kFreq);
    const std::string heading = field(kHeading);
    const std::size_t slash = heading.find('/');

    std::string line;
    line.reserve(96);
    line += Substring(time, 0, 10) + " ";
    line += Substring(time, 11, 2) + Substring(time, 14, 2) + " ";
    AppendRight(line, freq, 9);
    line += "  ";
    AppendLeft(line, field(kMode), 6);
    AppendLeft(line, field(kRptSent), 4);
    AppendLeft(line, field(kNmbSent), 6);
    AppendLeft(line, field(kCallSign), 11);
    AppendLeft(line, field(kRptRcvd), 4);
    AppendLeft(line, field(kNmbRcvd), 6);
    if (WholeNumber(freq) > kGridColumnAboveKHz) AppendLeft(line, field(kWLctr), 6);
    line += " ";
    AppendLeft(line,
               slash == std::string::npos ? std::string_view()
                                          : std::string_view(heading).substr(0, slash),
               8);
    return line;
}

LogView BuildLogView(std::string_view logText) {
    LogView view;
    if (logText == ",,,,,") return view;  // the log has no contact
    std::size_t start = 0;
    while (start < logText.size()) {
        std::size_t end = logText.find("\r\n", start);
        if (end == std::string_view::npos) break;  // nothing after the last line end counts
        const std::string_view logLine = logText.substr(start, end - start);
        start = end + 2;
        try {
            std::string line = LogViewLine(logLine);
            view.points += WholeNumber(ExtractField(logLine, ',', kPoints));
            view.lines.push_back(std::move(line));
            ++view.contacts;
        } catch (const contest::ConversionError& e) {
            view.error = "The log view stops at contact " + std::to_string(view.contacts + 1) +
                         " (" + ExtractField(logLine, ',', kCallSign) + " at " +
                         ExtractField(logLine, ',', kTime) + "): " + e.what();
            break;
        }
    }
    return view;
}

}  // namespace morvel
