// An output stream buffer that takes a set number of characters and then
// refuses every further one, as a full disk does half-way through a file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <streambuf>
#include <string>

namespace testing_support {

class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::size_t limit) : limit_(limit) {}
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

}  // namespace testing_support
