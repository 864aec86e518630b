// The synced screen: one block per changed family, the count of fonts still syncing, and the
// notification icon that follows them.
//
// The payload is written straight into the message's text, byte for byte what the XML layer's
// builder and serialiser make of the same values: libxml2's pretty printing and escaping, and the
// layer's refusal of a text that XML cannot hold. A tree of nine nodes a family, serialised and
// freed, cost several times as much, all of it under messengerLock, which every message of the
// host's waits for.
#include <libxml/globals.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "hostclients/ContainerClient.h"
#include "utils/ESKALog.h"
#include "utils/StringUtils.h"
#include "utils/Utf8.h"

namespace {

const char* const kComponent = "FONTS_PANEL";
const char* const kItemSyncing = "<span class=\"fontFamilyItemSyncing\">";
const char* const kItemSynced = "<span class=\"fontFamilyItemSynced\">";
const char* const kOthersSyncing =
    "<span class=\"fontFamilyItemSyncing\" style=\"text-decoration:underline\">";
const char* const kOthersSynced =
    "<span class=\"fontFamilyItemSynced\" style=\"text-decoration:underline\">";
const char* const kSeparator = ", ";
const char* const kSpanEnd = "</span>";
const char* const kCountPlaceholder = "@#num@#";

// Fonts shown in the short list.
constexpr std::size_t kShortListLength = 4;

constexpr std::size_t kCacheLine = 64;
// Of a family's fonts, at most this much (nine fonts) is fetched ahead: a larger family takes
// long enough for the rest to come as it is read.
constexpr std::size_t kFetchedFontBytes = 2048;

// ---- Text as the serialiser writes it ----

// What a byte of a text becomes.
enum ByteKind : unsigned char { kCopied, kReferenced, kRefused, kLeadByte };

// The serialiser writes text content with "<", ">", "&" and the carriage return as references.
// An encoded text has first been through encode, which the serialiser then escapes again.
struct TextEscape {
    std::array<ByteKind, 256> kind{};
    std::array<std::string_view, 128> reference{};
};

// The most bytes one byte of text becomes ("&amp;quot;").
constexpr std::size_t kMostPerByte = 10;

constexpr TextEscape MakeEscape(bool encoded) {
    TextEscape e;
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80)
            e.kind[c] = kLeadByte;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            e.kind[c] = kRefused;  // XML 1.0 has no such character
        else
            e.kind[c] = kCopied;
    }
    auto set = [&e](unsigned char c, std::string_view reference) {
        e.kind[c] = kReferenced;
        e.reference[c] = reference;
    };
    set('\r', "&#13;");
    if (encoded) {
        set('&', "&amp;amp;");
        set('"', "&amp;quot;");
        set('\'', "&amp;apos;");
        set('<', "&amp;lt;");
        set('>', "&amp;gt;");
    } else {
        set('&', "&amp;");
        set('<', "&lt;");
        set('>', "&gt;");
    }
    return e;
}

constexpr TextEscape kPlainText = MakeEscape(false);
constexpr TextEscape kEncodedText = MakeEscape(true);

// Length of the UTF-8 character at `p` when it is one XML 1.0 allows, else 0: the XML layer's
// check.
std::size_t XMLCharLength(const unsigned char* p, const unsigned char* end) {
    unsigned long cp;
    const std::size_t length = ESKAUtils::utf8::Decode(p, end, cp);
    return length != 0 && ESKAUtils::utf8::IsXMLChar(cp) ? length : 0;
}

// Writes `text` escaped at `out`, which has room for kMostPerByte bytes a byte of it; the end of
// what was written, or null when XML cannot hold the text.
char* WriteText(char* out, std::string_view text, const TextEscape& escape) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        switch (escape.kind[c]) {
            case kCopied:
                *out++ = static_cast<char>(c);
                ++p;
                break;
            case kReferenced: {
                const std::string_view reference = escape.reference[c];
                std::memcpy(out, reference.data(), reference.size());
                out += reference.size();
                ++p;
                break;
            }
            case kRefused:
                return nullptr;
            case kLeadByte: {
                const std::size_t length = XMLCharLength(p, end);
                if (length == 0) return nullptr;
                std::memcpy(out, p, length);
                out += length;
                p += length;
                break;
            }
        }
    }
    return out;
}

std::string Escaped(std::string_view text) {
    std::string out(text.size() * kMostPerByte, '\0');
    out.resize(static_cast<std::size_t>(WriteText(&out[0], text, kPlainText) - out.data()));
    return out;
}

// The span texts as they stand in the payload.
const std::string kItemSyncingText = Escaped(kItemSyncing);
const std::string kItemSyncedText = Escaped(kItemSynced);
const std::string kOthersSyncingText = Escaped(kOthersSyncing);
const std::string kOthersSyncedText = Escaped(kOthersSynced);
const std::string kSpanEndText = Escaped(kSpanEnd);
const std::string kSeparatorSpanEndText = Escaped(std::string(kSeparator) + kSpanEnd);

// ---- The payload's text ----

constexpr std::size_t kSinkStep = 16 * 1024;
// A text's memory is kept for the next render while the text fills at least a quarter of it.
constexpr std::size_t kKeptSlack = 4;

// The message's text while it is written: the string stands a little longer than what was
// written, so that a write is a bounds check and a copy; it is cut to what was written at the
// end.
class TextSink {
public:
    explicit TextSink(std::string& text) : text_(text) { text_.clear(); }
    void done() { text_.resize(used_); }

    // Room for n bytes at the end; valid until the next call.
    char* room(std::size_t n) {
        if (n > text_.size() - used_) grow(n);
        return &text_[used_];
    }
    void wrote(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void put(std::string_view bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    // Appends n bytes already written, from `from`.
    void repeat(std::size_t from, std::size_t n) {
        char* to = room(n);
        std::memcpy(to, text_.data() + from, n);
        used_ += n;
    }
    std::size_t size() const { return used_; }
    void cut(std::size_t size) { used_ = size; }

private:
    // A little ahead only: resize zeroes what it adds, and the string's capacity grows by
    // doubling on its own.
    void grow(std::size_t n) { text_.resize(used_ + n + kSinkStep); }

    std::string& text_;
    std::size_t used_ = 0;
};

// Writes the document the builder would make from "<data></data>", serialised pretty-printed:
// the root, one level of fontFamily elements and text elements under them or under the root.
// Indentation and the form of an empty element follow the serialiser's settings on this thread
// (libxml2 keeps them per thread, and the host may have changed them).
class PayloadWriter {
public:
    explicit PayloadWriter(std::string& out) : sink_(out) {
        const char* unit = xmlIndentTreeOutput != 0 ? xmlTreeIndentString : nullptr;
        const std::size_t length = unit != nullptr ? std::strlen(unit) : 0;
        if (length > 0) {
            // The serialiser repeats its unit at most 60 / length times, however deep.
            const std::size_t most = 60 / length;
            for (std::size_t level = 1; level <= 2; ++level)
                for (std::size_t i = 0; i < std::min(level, most); ++i)
                    indent_[level - 1].append(unit, length);
        }
        emptyTags_ = xmlSaveNoEmptyTags == 0;
        sink_.put("<data>\n");
    }

    void openFamily() {
        sink_.put(indent_[0]);
        sink_.put("<fontFamily>\n");
    }
    void closeFamily() {
        sink_.put(indent_[0]);
        sink_.put("</fontFamily>\n");
    }
    // Ends the document; the text holds it.
    void close() {
        sink_.put("</data>\n");
        sink_.done();
    }

    // A text element: start, then text and markup, then finish.
    void start(std::string_view name, int level = 2) {
        elementStart_ = sink_.size();
        sink_.put(indent_[level - 1]);
        sink_.put('<');
        sink_.put(name);
        sink_.put('>');
        contentStart_ = sink_.size();
        refused_ = false;
    }
    // Markup, already escaped.
    void markup(std::string_view escaped) { sink_.put(escaped); }
    void text(std::string_view value, const TextEscape& escape) {
        if (refused_) return;
        char* end = WriteText(sink_.room(value.size() * kMostPerByte), value, escape);
        if (end != nullptr)
            sink_.wrote(end);
        else
            refused_ = true;
    }
    // The decimal count in place of every placeholder of `value`, as myReplace puts it.
    void textWithCount(std::string_view value, int count) {
        char digits[16];
        const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, count).ptr;
        const std::string_view number(digits, static_cast<std::size_t>(digitsEnd - digits));
        const std::string_view placeholder(kCountPlaceholder);
        std::size_t from = 0;
        for (std::size_t at = value.find(placeholder); at != std::string_view::npos;
             at = value.find(placeholder, from)) {
            text(value.substr(from, at - from), kPlainText);
            if (!refused_) sink_.put(number);
            from = at + placeholder.size();
        }
        text(value.substr(from), kPlainText);
    }
    // The element holds a text refused before.
    void refuse() { refused_ = true; }
    std::size_t contentStart() const { return contentStart_; }
    std::size_t size() const { return sink_.size(); }
    // The element's content so far, again: `length` bytes written from `from`.
    void repeat(std::size_t from, std::size_t length) {
        if (!refused_) sink_.repeat(from, length);
    }
    // Ends the element; false when it was refused and so left out, as the builder leaves it.
    bool finish(std::string_view name) {
        if (refused_) {
            sink_.cut(elementStart_);
            LogRefusal(name);
            return false;
        }
        if (sink_.size() == contentStart_) {
            sink_.cut(contentStart_ - 1);  // the start tag's ">"
            if (emptyTags_) {
                sink_.put("/>\n");
                return true;
            }
            sink_.put("></");
        } else {
            sink_.put("</");
        }
        sink_.put(name);
        sink_.put(">\n");
        return true;
    }
    void element(std::string_view name, std::string_view value, const TextEscape& escape) {
        start(name);
        text(value, escape);
        finish(name);
    }

private:
    // The lines of the XML layer's builder when it refuses a text.
    static void LogRefusal(std::string_view name) {
        const char* const component = "XMLParser";
        const std::string element(name);
        ESKA_LOG(nullptr, 20, component, "Error in createNodeWithNameAndValue, invalid text for %s",
                 element.c_str());
        ESKA_LOG(nullptr, 20, component,
                 "Error in createNodeWithNameAndValue, XML Not initialized.");
        ESKA_LOG(nullptr, 20, component, "createNodeWithNameAndValue fails inside addChildToNode!");
    }

    TextSink sink_;
    std::string indent_[2];
    bool emptyTags_ = true;
    std::size_t elementStart_ = 0;
    std::size_t contentStart_ = 0;
    bool refused_ = false;
};

// ---- One family's fonts ----

// Working storage reused from one family to the next, so that a render allocates nothing per
// family.
struct RenderScratch {
    struct Item {
        int key;
        std::uint32_t index;
    };
    std::vector<Item> items;
    std::vector<char> syncing;  // by font
    std::vector<std::uint32_t> byName;
};

// Families up to this size look the first font of a variation name up by a scan.
constexpr std::size_t kScanLimit = 16;

constexpr std::string_view kDownloading("downloading");

// NativeStringToInt, without its call into the C library for a short run of digits.
int SortKey(const std::string& text) {
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return StringUtils::NativeStringToInt(text);
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return StringUtils::NativeStringToInt(text);
}

// Whether each font shows as syncing: by the status of the first font with its variation name.
void MarkSyncing(const std::vector<UserFontInfo>& fonts, RenderScratch& scratch) {
    const std::size_t n = fonts.size();
    auto& syncing = scratch.syncing;
    syncing.resize(n);
    auto downloading = [&fonts](std::size_t i) -> char {
        return std::string_view(fonts[i].status) == kDownloading;
    };
    if (n <= kScanLimit) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t first = 0;
            while (fonts[first].variationName != fonts[i].variationName) ++first;
            syncing[i] = first == i ? downloading(i) : syncing[first];
        }
        return;
    }
    // By name, then position: each run of one name starts with its first font.
    auto& byName = scratch.byName;
    byName.resize(n);
    for (std::size_t i = 0; i < n; ++i) byName[i] = static_cast<std::uint32_t>(i);
    std::sort(byName.begin(), byName.end(), [&fonts](std::uint32_t a, std::uint32_t b) {
        const int order = fonts[a].variationName.compare(fonts[b].variationName);
        return order != 0 ? order < 0 : a < b;
    });
    char first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || fonts[byName[i]].variationName != fonts[byName[i - 1]].variationName)
            first = downloading(byName[i]);
        syncing[byName[i]] = first;
    }
}

// The three span lists of a family, ordered by sort order (fonts of equal order keep their
// order), written as their elements.
void WriteFonts(PayloadWriter& writer, const std::vector<UserFontInfo>& fonts,
                std::string_view othersText, RenderScratch& scratch) {
    const std::size_t n = fonts.size();
    auto& items = scratch.items;
    items.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = {SortKey(fonts[i].sortOrder), static_cast<std::uint32_t>(i)};
    // Position breaks ties, which keeps the sort stable without a buffer of its own.
    std::sort(items.begin(), items.end(),
              [](const RenderScratch::Item& a, const RenderScratch::Item& b) {
                  return a.key != b.key ? a.key < b.key : a.index < b.index;
              });
    MarkSyncing(fonts, scratch);
    auto syncing = [&](std::size_t k) { return scratch.syncing[items[k].index] != 0; };
    auto opening = [&](std::size_t k) -> const std::string& {
        return syncing(k) ? kItemSyncingText : kItemSyncedText;
    };
    auto name = [&](std::size_t k) -> const std::string& {
        return fonts[items[k].index].variationName;
    };

    writer.start("fontChildrenShortList");
    const std::size_t shortStart = writer.contentStart();
    const std::size_t shortCount = std::min(n, kShortListLength);
    for (std::size_t k = 0; k < shortCount; ++k) {
        writer.markup(opening(k));
        writer.text(name(k), kEncodedText);
        const bool separated = k < kShortListLength - 1 && k + 1 < n;
        writer.markup(separated ? kSeparatorSpanEndText : kSpanEndText);
    }
    const std::size_t shortLength = writer.size() - shortStart;
    const bool shortKept = writer.finish("fontChildrenShortList");

    // Beyond four fonts: the short list again, a separator span in the fourth item's class,
    // then the rest.
    bool othersSyncing = false;
    writer.start("fontChildrenLongList");
    if (n > kShortListLength) {
        if (!shortKept) writer.refuse();  // it holds the short list's texts
        writer.repeat(shortStart, shortLength);
        writer.markup(opening(kShortListLength - 1));
        writer.markup(kSeparatorSpanEndText);
        for (std::size_t k = kShortListLength; k < n; ++k) {
            writer.markup(opening(k));
            writer.text(name(k), kEncodedText);
            writer.markup(k + 1 < n ? kSeparatorSpanEndText : kSpanEndText);
            if (syncing(k)) othersSyncing = true;
        }
    }
    writer.finish("fontChildrenLongList");

    writer.start("fontChildrenOthers");
    if (n > kShortListLength && !othersText.empty()) {
        writer.markup(othersSyncing ? kOthersSyncingText : kOthersSyncedText);
        writer.textWithCount(othersText, static_cast<int>(n - kShortListLength));
        writer.markup(kSpanEndText);
    }
    writer.finish("fontChildrenOthers");
}

const char* FamilyState(const FontFamily& family) {
    if (family.downloadingFontsCount > 0) return kFontStatusDownloading;
    if (!family.unSynchedFontids.empty()) {
        for (const auto& entry : family.unSynchedFontids)
            if (entry.second == kFontStatusConflict) return kFontStatusConflict;
        return kFontStatusDownloadFailed;
    }
    if (family.status == kFamilyEmpty) return kFontStatusDeactivated;
    return kFontStatusActivated;
}

// Asks for what the renders of the next two families read: a large model is far bigger than the
// cache, and the walk would otherwise wait for every node and every family's fonts in turn.
// Always inlined: GCC takes a function of prefetches alone for one without effects and drops
// its calls.
[[gnu::always_inline]] inline void FetchAhead(FontsFamilyList::FamilyMap::const_iterator next,
                                              FontsFamilyList::FamilyMap::const_iterator end) {
    if (next == end) return;
    const auto after = std::next(next);
    if (after != end) __builtin_prefetch(&*after);
    const FontFamily& family = next->second;
    if (!family.isUpdated) return;
    const char* fonts = reinterpret_cast<const char*>(family.fonts.data());
    const std::size_t bytes = family.fonts.size() * sizeof(UserFontInfo);
    for (std::size_t offset = 0; offset < bytes && offset < kFetchedFontBytes; offset += kCacheLine)
        __builtin_prefetch(fonts + offset);
    __builtin_prefetch(family.familyURL.data());
}

}  // namespace

namespace FontsPanel {

void myReplace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    std::string::size_type position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        position = text.find(from, position + to.size());
    }
}

}  // namespace FontsPanel

bool FontsAppMessageManager::encode(std::string& text) {
    // Most names hold nothing to escape.
    if (text.find_first_of("&\"'<>") == std::string::npos) return true;
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '"':
                result += "&quot;";
                break;
            case '\'':
                result += "&apos;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            default:
                result += c;
                break;
        }
    }
    text.swap(result);
    return true;
}

void FontsAppMessageManager::updateFontsMainview(FontsFamilyList::FamilyMap& families) {
    if (GetInstance()->panelState.load() != Synced) return;
    // The text is written where sendMessage reads it, in the last text's memory: a text of many
    // families is larger than what the allocator serves from its heap, and new memory for it
    // cost as much as writing it.
    MessageObject message;
    message.xmlData.swap(syncedScreenText);
    PayloadWriter writer(message.xmlData);
    // The list's count of fonts syncing, summed on the way rather than by a second walk.
    FontsFamilyList* list = FontsFamilyList::GetInstance();
    const bool countOnTheWay = &families == &list->fontFamilyMap;
    int syncing = 0;

    bool rendered = false;
    RenderScratch scratch;
    const auto end = families.end();
    for (auto at = families.begin(), next = at; at != end; at = next) {
        next = std::next(at);
        FetchAhead(next, end);
        FontFamily& family = at->second;
        if (countOnTheWay) syncing += family.downloadingFontsCount;
        if (!family.isUpdated) continue;
        family.isUpdated = false;
        FP_LOG(30, kComponent, "", "Updating Font : %s , Font prevStatus = %d, currStatus = %d",
               family.familyName.c_str(), static_cast<int>(family.prevStatus),
               static_cast<int>(family.status));
        writer.openFamily();
        writer.start("fontFamilyName");
        writer.text(family.familyName, kEncodedText);
        writer.finish("fontFamilyName");
        writer.element("fontFamilyURL", family.familyURL, kPlainText);
        writer.element("syncedOneFont", family.syncedOneFont ? "true" : "false", kPlainText);
        WriteFonts(writer, family.fonts, locOthers, scratch);
        writer.element("state", FamilyState(family), kPlainText);
        writer.closeFamily();
        family.prevStatus = family.status;
        rendered = true;
    }
    if (!rendered) {
        message.xmlData.swap(syncedScreenText);
        return;
    }
    if (!countOnTheWay) syncing = list->getActiveFontsSyncCount();

    NotificationIconData icon;
    writer.start("syncingFonts", 1);
    if (syncing > 0) {
        writer.textWithCount(syncing == 1 ? locFontSyncingOneFont : locFontSyncing, syncing);
        icon.iconType = NotificationIconData::ICON_SYNC;
    } else {
        icon.iconType = NotificationIconData::ICON_NORMAL;
    }
    writer.finish("syncingFonts");
    writer.close();
    if (containerClient != nullptr) {
        containerClient->changeNotificationIcon(icon);
        lastIconSentWasSync = syncing > 0;
    }
    if (uiInitialized.load()) {
        // What sendSyncMessageToApplet sends, without copying the text.
        message.targetType = "Applet";
        message.targetID = "FontsPanel_UI";
        message.targetVersion = "1.0";
        message.message = "UPDATE_SYNCED_SCREEN";
        message.isAsync = false;
        sendMessage(message);
    }
    // Far more memory than this text needed goes with the message.
    if (message.xmlData.capacity() <= kKeptSlack * message.xmlData.size()) {
        syncedScreenText.swap(message.xmlData);
        syncedScreenText.clear();
    }
}
