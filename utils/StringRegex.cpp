#include "utils/StringRegex.h"

#include <boost/regex.hpp>
#include <exception>

#include "utils/StringConversions.h"

namespace StringUtils {

namespace {
boost::regex CompilePattern(const std::string& pattern, bool caseSensitive) {
    boost::regex::flag_type flags = boost::regex_constants::normal;
    if (!caseSensitive) {
        flags |= boost::regex_constants::icase;
    }
    return boost::regex(pattern, flags);
}
}  // namespace

bool MatchRegularExpression(const std::string& pattern, const std::string& text,
                            bool caseSensitive) {
    try {
        const std::string utf8Pattern = NativeToUTF8(pattern, nullptr);
        const std::string utf8Text = NativeToUTF8(text, nullptr);
        const boost::regex expression = CompilePattern(utf8Pattern, caseSensitive);
        return boost::regex_search(utf8Text, expression);
    } catch (...) {
        // Bad patterns, the engine's complexity and stack limits, and allocation failures.
        return false;
    }
}

std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                     const std::string& format, bool caseSensitive) {
    try {
        const std::string utf8Pattern = NativeToUTF8(pattern, nullptr);
        const std::string utf8Text = NativeToUTF8(text, nullptr);
        const std::string utf8Format = NativeToUTF8(format, nullptr);
        const boost::regex expression = CompilePattern(utf8Pattern, caseSensitive);
        return UTF8ToNative(boost::regex_replace(utf8Text, expression, utf8Format), nullptr);
    } catch (...) {
        return std::string();
    }
}

}  // namespace StringUtils
