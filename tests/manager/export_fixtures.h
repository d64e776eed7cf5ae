// Helpers for the submission writer tests: contacts as stored rows, and an
// output stream that fails after a set number of characters, as a full disk
// does half-way through a file.
#pragma once

#include <algorithm>
#include <streambuf>
#include <string>
#include <vector>

#include "log_row.h"

namespace morvel::testing {

struct Contact {
    std::string callSign, Freq, Mode, Band, iBand, Heading, Points, WLctr, zDTime, rptSent, nmbSent,
        rptRcvd, nmbRcvd;
};

// The stored row of a contact made by station VK2XY at QF56OD.
inline contest::LogRow Row(const Contact& c) {
    return contest::LogRow{"VK2XY",  c.callSign, c.Freq,    c.Mode,    c.Band,
                           c.iBand,  c.Heading,  c.Points,  c.WLctr,   "QF56OD",
                           c.zDTime, c.rptSent,  c.nmbSent, c.rptRcvd, c.nmbRcvd};
}

inline std::vector<contest::LogRow> Rows(const std::vector<Contact>& contacts) {
    std::vector<contest::LogRow> rows;
    for (const Contact& c : contacts) rows.push_back(Row(c));
    return rows;
}

// Takes characters until the limit, then refuses every further one.
class FailingBuf : public std::streambuf {
public:
    explicit FailingBuf(std::size_t limit) : limit_(limit) {}
    const std::string& written() const { return written_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (written_.size() >= limit_) return traits_type::eof();
        written_ += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::size_t k =
            std::min<std::size_t>(static_cast<std::size_t>(n), limit_ - written_.size());
        written_.append(s, k);
        return static_cast<std::streamsize>(k);
    }

private:
    std::size_t limit_;
    std::string written_;
};

}  // namespace morvel::testing
