// Small text routines shared by both programs: trimming, case, the number
// conversions whose failures are the users' error messages, field splitting.
// Works on plain byte strings; everything the programs exchange is ASCII.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace contest {

// A step that fails throws this (or another std::exception); the text is
// what the user sees.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Blanks and control characters (every byte up to and including ' ') removed.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);

bool Contains(std::string_view s, std::string_view part);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Whole-number reading: leading blanks and one sign allowed, then decimal
// digits up to the end. Anything else throws
// "'<text>' is not a valid integer value".
std::int64_t StrToInt64(std::string_view s);
int StrToInt(std::string_view s);
bool TryStrToInt64(std::string_view s, std::int64_t& out);

// True for a text of one or more decimal digits and nothing else.
bool AllDigits(std::string_view s);

// Field n (from 1) of s split at sep; empty when absent, when n is 0, or
// when s is empty.
std::string ExtractField(std::string_view s, char sep, int n);

// Lines of a text split at CR LF (or a lone LF); nothing after the last
// line end counts as a line unless it is not empty.
std::vector<std::string> SplitLines(std::string_view text);

// The text as one line: CR, LF, tab and every other control character
// (bytes below 32, and 127) become blanks; nothing else changes. Every
// value written into a line of a file whose lines each carry one value
// (export headers, key:value files), and every name made into a file
// name, goes through it.
std::string SingleLine(std::string_view text);

// The path part of a path text: up to and including its last separator
// (IsPathSeparator of the platform seam), empty when it has none.
std::string PathPart(std::string_view path);

// The text with the platform's separator added when it does not end in one.
std::string WithTrailingSeparator(std::string_view path);

}  // namespace contest
