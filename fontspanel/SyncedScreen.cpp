// The synced screen: one block per changed family, the count of fonts still syncing, and the
// notification icon that follows them.
//
// The payload is written straight into the message's text, byte for byte what the XML layer's
// builder and serialiser make of the same values: libxml2's pretty printing and escaping, and the
// layer's refusal of a text that XML cannot hold. A tree of nine nodes a family, serialised and
// freed, cost three times as much, all of it under messengerLock, which every message of the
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

// ---- Text as the serialiser writes it ----

// What a byte of a text becomes.
enum ByteKind : unsigned char { kCopied, kReferenced, kRefused, kLeadByte };

// The serialiser writes text content with "<", ">", "&" and the carriage return as references.
// An encoded text has first been through encode, which the serialiser then escapes again.
struct TextEscape {
    std::array<ByteKind, 256> kind{};
    std::array<const char*, 128> reference{};
};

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
    auto set = [&e](unsigned char c, const char* reference) {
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

// Length of the UTF-8 character at `p` when it is one XML 1.0 allows, else 0; the rules of the
// XML layer's check (no overlong forms, surrogates, U+FFFE, U+FFFF or values past U+10FFFF).
std::size_t XMLCharLength(const unsigned char* p, const unsigned char* end) {
    const unsigned int c = *p;
    std::size_t extra;
    unsigned int cp;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) <= extra) return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE)) return 0;
    if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return extra + 1;
}

// Appends `text` escaped; false, with part of it appended, when XML cannot hold it.
bool AppendText(std::string& out, std::string_view text, const TextEscape& escape) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;
    while (p < end) {
        const unsigned char c = *p;
        switch (escape.kind[c]) {
            case kCopied:
                ++p;
                break;
            case kReferenced:
                out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
                out.append(escape.reference[c]);
                run = ++p;
                break;
            case kRefused:
                return false;
            case kLeadByte: {
                const std::size_t length = XMLCharLength(p, end);
                if (length == 0) return false;
                p += length;
                break;
            }
        }
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    return true;
}

std::string Escaped(const char* text) {
    std::string out;
    AppendText(out, text, kPlainText);
    return out;
}

// The span texts as they stand in the payload.
const std::string kItemSyncingText = Escaped(kItemSyncing);
const std::string kItemSyncedText = Escaped(kItemSynced);
const std::string kOthersSyncingText = Escaped(kOthersSyncing);
const std::string kOthersSyncedText = Escaped(kOthersSynced);
const std::string kSpanEndText = Escaped(kSpanEnd);

// ---- The payload's text ----

// Writes the document the builder would make from "<data></data>", serialised pretty-printed:
// the root, one level of fontFamily elements and text elements under them or under the root.
// Indentation and the form of an empty element follow the serialiser's settings on this thread
// (libxml2 keeps them per thread, and the host may have changed them).
class PayloadWriter {
public:
    explicit PayloadWriter(std::string& out) : out_(out) {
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
        out_.append("<data>\n");
    }

    void openFamily() {
        out_.append(indent_[0]);
        out_.append("<fontFamily>\n");
    }
    void closeFamily() {
        out_.append(indent_[0]);
        out_.append("</fontFamily>\n");
    }
    void close() { out_.append("</data>\n"); }

    // A text element: start, then text and raw pieces, then finish.
    void start(const char* name, int level = 2) {
        elementStart_ = out_.size();
        out_.append(indent_[level - 1]);
        out_ += '<';
        out_.append(name);
        out_ += '>';
        contentStart_ = out_.size();
        refused_ = false;
    }
    // Markup that is already escaped.
    void raw(const std::string& escaped) { out_.append(escaped); }
    void raw(const char* escaped) { out_.append(escaped); }
    void text(std::string_view value, const TextEscape& escape) {
        if (!refused_ && !AppendText(out_, value, escape)) refused_ = true;
    }
    // The decimal count in place of every placeholder of `value`, as myReplace puts it.
    void textWithCount(std::string_view value, int count) {
        char digits[16];
        const std::size_t digitCount = static_cast<std::size_t>(
            std::to_chars(digits, digits + sizeof digits, count).ptr - digits);
        const std::string_view placeholder(kCountPlaceholder);
        std::size_t from = 0;
        for (std::size_t at = value.find(placeholder); at != std::string_view::npos;
             at = value.find(placeholder, from)) {
            text(value.substr(from, at - from), kPlainText);
            if (!refused_) out_.append(digits, digitCount);
            from = at + placeholder.size();
        }
        text(value.substr(from), kPlainText);
    }
    // The element holds a text refused before.
    void refuse() { refused_ = true; }
    std::size_t contentStart() const { return contentStart_; }
    std::size_t size() const { return out_.size(); }
    // Appends the element's content again, from `from` for `length` bytes of what was written.
    void repeat(std::size_t from, std::size_t length) {
        out_.reserve(out_.size() + length);
        out_.append(out_.data() + from, length);
    }
    // Ends the element; false when it was refused and so left out, as the builder leaves it.
    bool finish(const char* name) {
        if (refused_) {
            out_.resize(elementStart_);
            LogRefusal(name);
            return false;
        }
        if (out_.size() == contentStart_) {
            out_.pop_back();
            if (emptyTags_) {
                out_.append("/>\n");
            } else {
                out_.append("></");
                out_.append(name);
                out_.append(">\n");
            }
            return true;
        }
        out_.append("</");
        out_.append(name);
        out_.append(">\n");
        return true;
    }
    void element(const char* name, std::string_view value, const TextEscape& escape,
                 int level = 2) {
        start(name, level);
        text(value, escape);
        finish(name);
    }

private:
    // The lines of the XML layer's builder when it refuses a text.
    static void LogRefusal(const char* name) {
        const char* const component = "XMLParser";
        ESKA_LOG(nullptr, 20, component, "Error in createNodeWithNameAndValue, invalid text for %s",
                 name);
        ESKA_LOG(nullptr, 20, component,
                 "Error in createNodeWithNameAndValue, XML Not initialized.");
        ESKA_LOG(nullptr, 20, component, "createNodeWithNameAndValue fails inside addChildToNode!");
    }

    std::string& out_;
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
    std::vector<const std::string*> statuses;
    std::vector<std::uint32_t> byName;
};

// Families up to this size look the first font of a variation name up by a scan.
constexpr std::size_t kScanLimit = 16;

// The status each font shows: that of the first font with its variation name.
void FirstStatuses(const std::vector<UserFontInfo>& fonts, RenderScratch& scratch) {
    const std::size_t n = fonts.size();
    auto& statuses = scratch.statuses;
    statuses.assign(n, nullptr);
    if (n <= kScanLimit) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t first = 0;
            while (fonts[first].variationName != fonts[i].variationName) ++first;
            statuses[i] = &fonts[first].status;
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
    const std::string* first = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const UserFontInfo& font = fonts[byName[i]];
        if (i == 0 || font.variationName != fonts[byName[i - 1]].variationName)
            first = &font.status;
        statuses[byName[i]] = first;
    }
}

// The three span lists of a family, ordered by sort order (fonts of equal order keep their
// order), written as their elements.
void WriteFonts(PayloadWriter& writer, const std::vector<UserFontInfo>& fonts,
                std::string_view othersText, RenderScratch& scratch) {
    const std::size_t n = fonts.size();
    auto& items = scratch.items;
    items.clear();
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(
            {StringUtils::NativeStringToInt(fonts[i].sortOrder), static_cast<std::uint32_t>(i)});
    // Position breaks ties, which keeps the sort stable without a buffer of its own.
    std::sort(items.begin(), items.end(),
              [](const RenderScratch::Item& a, const RenderScratch::Item& b) {
                  return a.key != b.key ? a.key < b.key : a.index < b.index;
              });
    FirstStatuses(fonts, scratch);
    auto syncing = [&](std::size_t k) {
        return *scratch.statuses[items[k].index] == kFontStatusDownloading;
    };
    auto name = [&](std::size_t k) -> const std::string& {
        return fonts[items[k].index].variationName;
    };

    writer.start("fontChildrenShortList");
    const std::size_t shortStart = writer.contentStart();
    const std::size_t shortCount = std::min(n, kShortListLength);
    for (std::size_t k = 0; k < shortCount; ++k) {
        writer.raw(syncing(k) ? kItemSyncingText : kItemSyncedText);
        writer.text(name(k), kEncodedText);
        if (k < kShortListLength - 1 && k + 1 < n) writer.raw(kSeparator);
        writer.raw(kSpanEndText);
    }
    const std::size_t shortLength = writer.size() - shortStart;
    const bool shortKept = writer.finish("fontChildrenShortList");

    // Beyond four fonts: the short list again, a separator span in the fourth item's class,
    // then the rest.
    bool othersSyncing = false;
    writer.start("fontChildrenLongList");
    if (n > kShortListLength) {
        if (shortKept)
            writer.repeat(shortStart, shortLength);
        else
            writer.refuse();  // it holds the short list's texts
        writer.raw(syncing(kShortListLength - 1) ? kItemSyncingText : kItemSyncedText);
        writer.raw(kSeparator);
        writer.raw(kSpanEndText);
        for (std::size_t k = kShortListLength; k < n; ++k) {
            const bool itemSyncing = syncing(k);
            writer.raw(itemSyncing ? kItemSyncingText : kItemSyncedText);
            writer.text(name(k), kEncodedText);
            if (k + 1 < n) writer.raw(kSeparator);
            writer.raw(kSpanEndText);
            if (itemSyncing) othersSyncing = true;
        }
    }
    writer.finish("fontChildrenLongList");

    writer.start("fontChildrenOthers");
    if (n > kShortListLength && !othersText.empty()) {
        writer.raw(othersSyncing ? kOthersSyncingText : kOthersSyncedText);
        writer.textWithCount(othersText, static_cast<int>(n - kShortListLength));
        writer.raw(kSpanEndText);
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
    // The text is written where sendMessage reads it: it is the size of every changed family's
    // block.
    MessageObject message;
    PayloadWriter writer(message.xmlData);
    // The list's count of fonts syncing, summed on the way rather than by a second walk.
    FontsFamilyList* list = FontsFamilyList::GetInstance();
    const bool countOnTheWay = &families == &list->fontFamilyMap;
    int syncing = 0;

    bool rendered = false;
    RenderScratch scratch;
    for (auto& entry : families) {
        FontFamily& family = entry.second;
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
    if (!rendered) return;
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
}
