// A file's characters as libxml2 takes them from its bytes: the first bytes (a byte-order mark,
// or the pattern of "<?" in a wide encoding), then the encoding its XML declaration names,
// decoded to UTF-8 with libxml2's own encoding handlers. The repairing read rewrites these
// characters: in a stateful or multi-byte encoding a byte that looks like '&' may be half of
// another character.

#include <libxml/encoding.h>
#include <strings.h>
#ifdef LIBXML_ICONV_ENABLED
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>

#include "utils/Utf8.h"
#include "utils/XMLParserStore.h"

namespace ESKAUtils {
namespace xmlparser {

namespace {

struct HandlerClose {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
using HandlerPtr = std::unique_ptr<xmlCharEncodingHandler, HandlerClose>;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsEncodingNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool SameName(const std::string& name, const char* other) {
    return strcasecmp(name.c_str(), other) == 0;
}

bool NamesUtf8(const std::string& name) {
    return SameName(name, "UTF-8") || SameName(name, "UTF8");
}

bool NamesUtf16(const std::string& name) {
    return SameName(name, "UTF-16") || SameName(name, "UTF16");
}

// The encoding an XML declaration at the start of `text` names, read the way libxml2 reads it:
// "<?xml", a blank, an optional version, then `encoding = "Name"`. `end` is set just past the
// name's closing quote, where libxml2 switches to the encoding. False when there is none.
bool DeclaredEncoding(std::string_view text, std::string& name, std::size_t& end) {
    if (text.size() < 6 || text.compare(0, 5, "<?xml") != 0 || !IsBlank(text[5])) return false;
    std::size_t i = 5;
    auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i])) ++i;
    };
    // `= "value"` from i; false when it is not there.
    auto quoted = [&](std::size_t& begin, std::size_t& finish) {
        skipBlanks();
        if (i >= text.size() || text[i] != '=') return false;
        ++i;
        skipBlanks();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
        const char quote = text[i++];
        begin = i;
        finish = text.find(quote, i);
        if (finish == std::string_view::npos) return false;
        i = finish + 1;
        return true;
    };
    skipBlanks();
    std::size_t begin = 0;
    std::size_t finish = 0;
    if (text.compare(i, 7, "version") == 0) {
        i += 7;
        if (!quoted(begin, finish)) return false;
    }
    skipBlanks();
    if (text.compare(i, 8, "encoding") != 0) return false;
    i += 8;
    if (!quoted(begin, finish) || begin == finish || !IsLetter(text[begin])) return false;
    for (std::size_t k = begin; k < finish; ++k) {
        if (!IsEncodingNameChar(text[k])) return false;
    }
    name.assign(text.substr(begin, finish - begin));
    end = finish + 1;
    return true;
}

// Whether `text` is UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned long cp;
        const std::size_t length = utf8::Decode(p, end, cp);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

// Appends `in` decoded by the handler to `out`. Handlers that libxml2 builds in convert through
// their own function, the others through iconv; nothing is reported to libxml2's global error
// channel. False on a byte sequence the encoding does not have, or one cut off at the end.
bool Convert(xmlCharEncodingHandler* handler, std::string_view in, std::string& out) {
    constexpr int kChunk = 1 << 16;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    if (handler->input != nullptr) {
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        std::size_t left = in.size();
        while (left > 0) {
            int inLength = static_cast<int>(left < kChunk ? left : kChunk);
            int outLength = kChunk;
            const int result = handler->input(buffer.get(), &outLength, p, &inLength);
            if (result < 0 || inLength < 0 || outLength < 0) return false;
            if (inLength == 0 && outLength == 0) return false;
            out.append(reinterpret_cast<const char*>(buffer.get()),
                       static_cast<std::size_t>(outLength));
            p += inLength;
            left -= static_cast<std::size_t>(inLength);
        }
        return true;
    }
#ifdef LIBXML_ICONV_ENABLED
    if (handler->iconv_in != nullptr) {
        char* const start = reinterpret_cast<char*>(buffer.get());
        char* p = const_cast<char*>(in.data());
        std::size_t left = in.size();
        while (left > 0) {
            char* to = start;
            std::size_t room = kChunk;
            const std::size_t result = iconv(handler->iconv_in, &p, &left, &to, &room);
            const int error = errno;
            out.append(start, static_cast<std::size_t>(to - start));
            if (result == static_cast<std::size_t>(-1) && error != E2BIG) return false;
        }
        // The end of the text: a stateful decoder writes what it still holds.
        char* to = start;
        std::size_t room = kChunk;
        if (iconv(handler->iconv_in, nullptr, nullptr, &to, &room) == static_cast<std::size_t>(-1))
            return false;
        out.append(start, static_cast<std::size_t>(to - start));
        return true;
    }
#endif
    // Only ICU can read this encoding here; the caller keeps the bytes as they are.
    return false;
}

bool StartsWith(std::string_view text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool DecodeDocument(std::string_view bytes, std::string& text) {
    const xmlCharEncoding found =
        bytes.size() >= 4
            ? xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), 4)
            : XML_CHAR_ENCODING_NONE;
    std::string decoded;
    std::string name;
    std::size_t end = 0;
    switch (found) {
        case XML_CHAR_ENCODING_NONE:
        case XML_CHAR_ENCODING_UTF8: {
            std::string_view rest = bytes;
            if (found == XML_CHAR_ENCODING_UTF8 && StartsWith(rest, "\xEF\xBB\xBF"))
                rest.remove_prefix(3);
            if (!DeclaredEncoding(rest, name, end) || NamesUtf8(name)) {
                decoded.assign(rest);
                break;
            }
            // libxml2 refuses a UTF-16 label on bytes that are not UTF-16.
            if (NamesUtf16(name)) return false;
            HandlerPtr handler(xmlFindCharEncodingHandler(name.c_str()));
            if (!handler) return false;
            decoded.assign(rest.substr(0, end));
            if (!Convert(handler.get(), rest.substr(end), decoded)) return false;
            break;
        }
        case XML_CHAR_ENCODING_UTF16LE:
        case XML_CHAR_ENCODING_UTF16BE:
        case XML_CHAR_ENCODING_UCS4LE:
        case XML_CHAR_ENCODING_UCS4BE: {
            HandlerPtr handler(xmlGetCharEncodingHandler(found));
            if (!handler) return false;
            const bool utf16 =
                found == XML_CHAR_ENCODING_UTF16LE || found == XML_CHAR_ENCODING_UTF16BE;
            std::string_view rest = bytes;
            if ((found == XML_CHAR_ENCODING_UTF16LE && StartsWith(rest, "\xFF\xFE")) ||
                (found == XML_CHAR_ENCODING_UTF16BE && StartsWith(rest, "\xFE\xFF")))
                rest.remove_prefix(2);
            if (!Convert(handler.get(), rest, decoded)) return false;
            // libxml2 keeps the decoder it chose from the first bytes only when the declaration
            // names UTF-16 or that same decoder; otherwise it switches in mid-text.
            if (DeclaredEncoding(decoded, name, end) && !(utf16 && NamesUtf16(name))) {
                xmlCharEncodingHandler* named = xmlFindCharEncodingHandler(name.c_str());
                const bool same = named == handler.get();
                if (named != nullptr && !same) xmlCharEncCloseFunc(named);
                if (!same) return false;
            }
            break;
        }
        default:
            // EBCDIC and the unusual orders of UCS-4: left to libxml2 alone.
            return false;
    }
    if (!IsUtf8(decoded)) return false;
    text = std::move(decoded);
    return true;
}

}  // namespace xmlparser
}  // namespace ESKAUtils
