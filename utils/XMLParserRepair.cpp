// Before a file that is not well formed is repaired by libxml2's recovery: a bare "&" (one that
// begins no well-formed reference) becomes "&amp;", so it reads as the literal "&" its writer
// meant. Recovery would drop the text after it without a word. The text is the document's
// characters in UTF-8 (DecodeDocument), never its raw bytes.
//
// Recovery also drops every entity reference in content after the first error, "&amp;" too, but
// keeps character references: the text it reads has those instead, wherever they can stand.
//
// An entity's replacement text can hold a bare "&" too ("&#38;" in its literal): there it
// becomes "&#38;", which reads as "&" in content and in attribute values alike.

#include <algorithm>
#include <cstring>

#include "utils/Utf8.h"
#include "utils/XMLParserStore.h"

namespace ESKAUtils {
namespace xmlparser {

namespace {

// The code point of the UTF-8 character at `text[at]`, with `length` set to its bytes; 0, which
// is no name character, where the bytes there are no character.
unsigned long CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned long cp = 0;
    length = utf8::Decode(p + at, p + text.size(), cp);
    if (length != 0) return cp;
    length = 1;
    return 0;
}

// XML 1.0's NameStartChar and NameChar, as libxml2 reads names.
bool IsNameStart(unsigned long c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(unsigned long c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether `text[at]`, an '&', begins a well-formed reference: "&name;", or "&#digits;" or
// "&#xhex;" naming a character XML allows.
bool BeginsReference(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    const std::size_t end = text.size();
    if (i < end && text[i] == '#') {
        ++i;
        const bool hex = i < end && text[i] == 'x';
        if (hex) ++i;
        const std::size_t digits = i;
        unsigned long value = 0;
        for (int digit; i < end && (digit = DigitValue(text[i], hex)) >= 0; ++i) {
            if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        }
        return i > digits && i < end && text[i] == ';' && utf8::IsXMLChar(value);
    }
    std::size_t length = 0;
    if (i >= end || !IsNameStart(CodePointAt(text, i, length))) return false;
    for (i += length; i < end && IsNameChar(CodePointAt(text, i, length)); i += length) {
    }
    return i < end && text[i] == ';';
}

bool StartsWith(std::string_view text, std::size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Position just past `terminator` from `at`, or the end of the text.
std::size_t PastTerminator(std::string_view text, std::size_t at, const char* terminator) {
    std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + std::strlen(terminator);
}

std::size_t EndOfInternalSubset(std::string_view text, std::size_t at);

// Position just past a markup declaration ("<!ENTITY ...>" and the like) that starts at `at`:
// its quoted literals may hold '>'. A document type declaration's internal subset, when it may
// hold one, is read by its tokens.
std::size_t PastDeclaration(std::string_view text, std::size_t at, bool mayHoldSubset = false) {
    char quote = 0;
    for (std::size_t i = at + 2; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '[' && mayHoldSubset) {
            return PastTerminator(text, EndOfInternalSubset(text, i + 1), ">");
        }
    }
    return text.size();
}

// Position of the ']' that closes an internal subset whose content starts at `at`, read token by
// token: a comment or processing instruction is skipped whole, whatever quotes or brackets it
// holds, and quotes count only inside a markup declaration.
std::size_t EndOfInternalSubset(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i < text.size()) {
        if (StartsWith(text, i, "<!--")) {
            i = PastTerminator(text, i + 4, "-->");
        } else if (StartsWith(text, i, "<?")) {
            i = PastTerminator(text, i + 2, "?>");
        } else if (StartsWith(text, i, "<!")) {
            i = PastDeclaration(text, i);
        } else if (text[i] == ']') {
            return i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// A reference to one of the five predefined entities at `text[at]`: the character reference
// that stands for the same character, or null.
const char* PredefinedAsCharacter(std::string_view text, std::size_t at, std::size_t& length) {
    static const struct {
        const char* reference;
        const char* character;
    } kPredefined[] = {{"&amp;", "&#38;"},
                       {"&lt;", "&#60;"},
                       {"&gt;", "&#62;"},
                       {"&quot;", "&#34;"},
                       {"&apos;", "&#39;"}};
    for (const auto& entry : kPredefined) {
        if (StartsWith(text, at, entry.reference)) {
            length = std::strlen(entry.reference);
            return entry.character;
        }
    }
    return nullptr;
}

// Strict: bare '&'s become "&amp;". Recovery: also predefined references in content become
// character references, and bare '&'s there "&#38;". Entity: bare '&'s of an entity's
// replacement text become "&#38;", nothing else changes.
enum class Form { Strict, Recovery, Entity };

bool Rewrite(std::string_view text, Form form, std::string& out,
             std::vector<std::size_t>* escaped) {
    if (text.find('&') == std::string_view::npos) return false;
    std::string result;
    result.reserve(text.size() + 64);
    std::vector<std::size_t> positions;
    bool changed = false;
    std::size_t i = 0;
    auto copyTo = [&](std::size_t end) {
        result.append(text.data() + i, end - i);
        i = end;
    };
    auto ampersand = [&](bool inAttribute) {
        const bool recoveryContent = form == Form::Recovery && !inAttribute;
        if (BeginsReference(text, i)) {
            std::size_t length = 0;
            const char* character =
                recoveryContent ? PredefinedAsCharacter(text, i, length) : nullptr;
            if (character == nullptr) {
                result += '&';
                ++i;
                return;
            }
            result += character;
            i += length;
        } else {
            result += recoveryContent || form == Form::Entity ? "&#38;" : "&amp;";
            positions.push_back(i);
            ++i;
        }
        changed = true;
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '&') {
            ampersand(false);
        } else if (c != '<') {
            copyTo(std::min(text.find_first_of("&<", i), text.size()));
        } else if (StartsWith(text, i, "<!--")) {
            copyTo(PastTerminator(text, i + 4, "-->"));
        } else if (StartsWith(text, i, "<![CDATA[")) {
            copyTo(PastTerminator(text, i + 9, "]]>"));
        } else if (StartsWith(text, i, "<?")) {
            copyTo(PastTerminator(text, i + 2, "?>"));
        } else if (StartsWith(text, i, "<!DOCTYPE")) {
            copyTo(PastDeclaration(text, i, true));
        } else if (StartsWith(text, i, "<!")) {
            copyTo(PastDeclaration(text, i));
        } else {
            // A tag: references count only inside its quoted attribute values.
            char quote = 0;
            result += c;
            ++i;
            while (i < text.size()) {
                c = text[i];
                if (quote != 0 && c == '&') {
                    ampersand(true);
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
    if (escaped != nullptr) *escaped = std::move(positions);
    return true;
}

}  // namespace

bool KeepBareAmpersands(std::string_view text, std::string& out,
                        std::vector<std::size_t>* escaped) {
    return Rewrite(text, Form::Strict, out, escaped);
}

bool KeepReferencesForRecovery(std::string_view text, std::string& out) {
    return Rewrite(text, Form::Recovery, out, nullptr);
}

bool KeepBareAmpersandsInEntity(std::string_view replacement, std::string& out) {
    return Rewrite(replacement, Form::Entity, out, nullptr);
}

}  // namespace xmlparser
}  // namespace ESKAUtils
