#include "export_support.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "text.h"

namespace morvel {

namespace {

// Positions of the values in a manager log line (fields counted from 1).
enum LogField {
    kCallSign = 2,
    kFreq = 3,
    kMode = 4,
    kBand = 5,
    kIBand = 6,
    kHeading = 7,
    kPoints = 8,
    kWLctr = 9,
    kZDTime = 11,
    kRptSent = 12,
    kNmbSent = 13,
    kRptRcvd = 14,
    kNmbRcvd = 15,
    kFieldsRead = 15,
};

// Splits a line at "," once; fields past the end are empty.
std::array<std::string_view, kFieldsRead + 1> SplitFields(std::string_view line) {
    std::array<std::string_view, kFieldsRead + 1> f{};
    std::size_t start = 0;
    for (int n = 1; n <= kFieldsRead && start <= line.size(); ++n) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            f[n] = line.substr(start);
            break;
        }
        f[n] = line.substr(start, comma - start);
        start = comma + 1;
    }
    return f;
}

std::string ErrnoText() {
    return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

}  // namespace

std::vector<LogContact> ParseLogContacts(std::string_view logText) {
    std::vector<LogContact> contacts;
    contacts.reserve(logText.size() / 80 + 1);
    for (const std::string& line : contest::SplitLines(logText)) {
        if (line.empty()) continue;

        const auto f = SplitFields(line);
        LogContact& c = contacts.emplace_back();
        c.callSign = f[kCallSign];
        c.Freq = f[kFreq];
        c.Mode = f[kMode];
        c.Band = f[kBand];
        c.iBand = f[kIBand];
        c.Heading = f[kHeading];
        c.Points = f[kPoints];
        c.WLctr = f[kWLctr];
        c.zDTime = f[kZDTime];
        c.rptSent = f[kRptSent];
        c.nmbSent = f[kNmbSent];
        c.rptRcvd = f[kRptRcvd];
        c.nmbRcvd = f[kNmbRcvd];
        c.number = static_cast<int>(contacts.size());
        // Only the empty log's own line: a stored row always gives sixteen
        // fields, so a row whose values are all empty is a bad contact.
        c.placeholder = line == ",,,,,";
    }
    if (contacts.empty()) contacts.emplace_back().placeholder = true;
    return contacts;
}

std::int64_t ContactNumber(const LogContact& contact, const std::string& value,
                           std::string_view what) {
    std::int64_t n = 0;
    if (contest::TryStrToInt64(value, n)) return n;
    if (contact.placeholder)
        throw contest::ConversionError("The log holds no contacts: there is nothing to export.");
    throw contest::ConversionError("Contact " + std::to_string(contact.number) + " (" +
                                   contact.callSign + " at " + contact.zDTime +
                                   "): " + std::string(what) + " '" + value +
                                   "' is not a valid integer value");
}

std::string DistanceText(std::string_view heading) {
    const std::size_t slash = heading.find('/');
    if (slash == std::string_view::npos) return {};
    return contest::Trim(heading.substr(0, slash));
}

std::string FileNameCall(std::string_view callSign) {
    std::string s = contest::UpperCase(callSign);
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
    std::filesystem::path temp = file;
    temp += ".tmp";
    const std::string name = file.string();

    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        throw std::runtime_error("Cannot create file \"" + name + "\"" + ErrnoText());

    std::error_code ignored;
    try {
        errno = 0;
        write(out);
        out.flush();
        if (!out) throw std::runtime_error("the text could not be written in full");
        out.close();
        if (out.fail()) throw std::runtime_error("the file could not be closed");
    } catch (const std::exception& e) {
        const std::string reason = errno != 0 ? std::strerror(errno) : e.what();
        out.close();
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("I/O error writing file \"" + name + "\": " + reason);
    }

    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("Cannot replace file \"" + name + "\": " + ec.message());
    }
}

}  // namespace morvel
