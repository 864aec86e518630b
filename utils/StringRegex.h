#pragma once
// StringUtils: regular expressions (Perl syntax, Boost.Regex) and gzip decompression (zlib).
#include <string>

namespace StringUtils {

// True when `pattern` matches somewhere in `text`; false also when the pattern does not compile
// or the search exceeds the engine's limits.
bool MatchRegularExpression(const std::string& pattern, const std::string& text,
                            bool caseSensitive);

// `text` with every match of `pattern` replaced by `format` ("$&" the match, "$1" a group);
// "" when the pattern does not compile or the engine gives up.
std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                     const std::string& format, bool caseSensitive);

// The content of gzip data. An empty input gives "" and true. Data that is not gzip, corrupt or
// cut short gives false with `text` empty.
bool GunzipString(const std::string& compressed, std::string& text);

}  // namespace StringUtils
