// Before a file that is not well formed is repaired by libxml2's recovery: a bare "&" (one that
// begins no well-formed reference) becomes "&amp;", so it reads as the literal "&" its writer
// meant. Recovery would drop the text after it without a word.

#include <cstring>

#include "utils/XMLParserStore.h"

namespace ESKAUtils {
namespace xmlparser {

namespace {

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsDigit(unsigned char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether `text[at]`, an '&', begins "&name;", "&#digits;" or "&#xhex;".
bool BeginsReference(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    const std::size_t end = text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (i < end && text[i] == '#') {
        ++i;
        bool hex = i < end && text[i] == 'x';
        if (hex) ++i;
        std::size_t digits = i;
        while (i < end && IsDigit(byte(i), hex)) ++i;
        return i > digits && i < end && text[i] == ';';
    }
    if (i >= end || !IsNameStart(byte(i))) return false;
    while (i < end && IsNameChar(byte(i))) ++i;
    return i < end && text[i] == ';';
}

// A text whose first bytes show an encoding in which '&' and '<' are not single bytes.
bool IsWideEncoding(std::string_view text) {
    if (text.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(text[0]);
    const auto b1 = static_cast<unsigned char>(text[1]);
    return (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || b0 == 0 || b1 == 0;
}

bool StartsWith(std::string_view text, std::size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Position just past `terminator` from `at`, or the end of the text.
std::size_t PastTerminator(std::string_view text, std::size_t at, const char* terminator) {
    std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + std::strlen(terminator);
}

// Position just past a document type declaration starting at `at`: its internal subset and
// quoted literals may hold '>'.
std::size_t PastDoctype(std::string_view text, std::size_t at) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

}  // namespace

bool KeepBareAmpersands(std::string_view text, std::string& out) {
    if (IsWideEncoding(text) || text.find('&') == std::string_view::npos) return false;
    std::string result;
    result.reserve(text.size() + 64);
    bool changed = false;
    std::size_t i = 0;
    auto copyTo = [&](std::size_t end) {
        result.append(text.data() + i, end - i);
        i = end;
    };
    auto ampersand = [&] {
        if (BeginsReference(text, i)) {
            result += '&';
        } else {
            result += "&amp;";
            changed = true;
        }
        ++i;
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '&') {
            ampersand();
        } else if (c != '<') {
            result += c;
            ++i;
        } else if (StartsWith(text, i, "<!--")) {
            copyTo(PastTerminator(text, i + 4, "-->"));
        } else if (StartsWith(text, i, "<![CDATA[")) {
            copyTo(PastTerminator(text, i + 9, "]]>"));
        } else if (StartsWith(text, i, "<?")) {
            copyTo(PastTerminator(text, i + 2, "?>"));
        } else if (StartsWith(text, i, "<!")) {
            copyTo(PastDoctype(text, i));
        } else {
            // A tag: references count only inside its quoted attribute values.
            char quote = 0;
            result += c;
            ++i;
            while (i < text.size()) {
                c = text[i];
                if (quote != 0 && c == '&') {
                    ampersand();
                    continue;
                }
                result += c;
                ++i;
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
        }
    }
    if (!changed) return false;
    out = std::move(result);
    return true;
}

}  // namespace xmlparser
}  // namespace ESKAUtils
