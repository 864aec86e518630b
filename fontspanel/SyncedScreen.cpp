// The synced screen: one block per changed family, the count of fonts still syncing, and the
// notification icon that follows them.
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "hostclients/ContainerClient.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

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

// Fonts shown in the short list.
constexpr std::size_t kShortListLength = 4;

struct FamilyLists {
    std::string shortList;
    std::string longList;
    std::string others;
};

// Working storage reused from one family to the next, so that a render of many small families
// does not allocate per family.
struct RenderScratch {
    struct Item {
        int key;
        const UserFontInfo* font;
    };
    std::vector<Item> items;
    std::vector<const std::string*> statuses;
    std::unordered_map<std::string_view, const std::string*> firstStatusByName;
    std::string name;
};

// Families up to this size look the first font of a variation name up by a scan.
constexpr std::size_t kScanLimit = 16;

// The family's fonts as spans, ordered by sort order; fonts of equal order keep their order.
void RenderFonts(FontsAppMessageManager& controller, const std::vector<UserFontInfo>& fonts,
                 const std::string& othersText, RenderScratch& scratch, FamilyLists& lists) {
    lists.shortList.clear();
    lists.longList.clear();
    lists.others.clear();
    const std::size_t n = fonts.size();
    auto& items = scratch.items;
    items.clear();
    for (const UserFontInfo& font : fonts)
        items.push_back({StringUtils::NativeStringToInt(font.sortOrder), &font});
    // An item shows the status of the first font with its variation name.
    auto& statuses = scratch.statuses;
    statuses.assign(n, nullptr);
    if (n <= kScanLimit) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t first = 0;
            while (fonts[first].variationName != fonts[i].variationName) ++first;
            statuses[i] = &fonts[first].status;
        }
    } else {
        auto& byName = scratch.firstStatusByName;
        byName.clear();
        byName.reserve(n);
        for (const UserFontInfo& font : fonts) byName.emplace(font.variationName, &font.status);
        for (std::size_t i = 0; i < n; ++i) statuses[i] = byName[fonts[i].variationName];
    }
    std::stable_sort(
        items.begin(), items.end(),
        [](const RenderScratch::Item& a, const RenderScratch::Item& b) { return a.key < b.key; });

    bool othersSyncing = false;
    const char* fourthOpening = kItemSynced;
    for (std::size_t k = 0; k < n; ++k) {
        const UserFontInfo& font = *items[k].font;
        const bool syncing =
            *statuses[static_cast<std::size_t>(&font - fonts.data())] == kFontStatusDownloading;
        std::string& name = scratch.name;
        name = font.variationName;
        controller.encode(name);
        const char* opening = syncing ? kItemSyncing : kItemSynced;
        if (k < kShortListLength) {
            lists.shortList += opening;
            lists.shortList += name;
            if (k < kShortListLength - 1 && k + 1 < n) lists.shortList += kSeparator;
            lists.shortList += kSpanEnd;
            if (k == kShortListLength - 1) fourthOpening = opening;
            continue;
        }
        if (k == kShortListLength) {
            lists.longList = lists.shortList;
            lists.longList += fourthOpening;
            lists.longList += kSeparator;
            lists.longList += kSpanEnd;
            lists.others = othersText;
            FontsPanel::myReplace(lists.others, "@#num@#",
                                  StringUtils::IntToNativeString(static_cast<int>(n - 4)));
        }
        lists.longList += opening;
        lists.longList += name;
        if (k + 1 < n) lists.longList += kSeparator;
        lists.longList += kSpanEnd;
        if (syncing) othersSyncing = true;
    }
    if (!lists.others.empty())
        lists.others = (othersSyncing ? kOthersSyncing : kOthersSynced) + lists.others + kSpanEnd;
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
    // On the heap so that the document can go before its text is sent.
    auto document = std::make_unique<ESKAUtils::XMLParser>();
    ESKAUtils::XMLParser& parser = *document;
    if (!parser.initWithXMLString("<data></data>")) return;
    void* root = nullptr;
    parser.getRootNode(root);

    bool rendered = false;
    RenderScratch scratch;
    FamilyLists lists;
    std::string name;
    for (auto& entry : families) {
        FontFamily& family = entry.second;
        if (!family.isUpdated) continue;
        family.isUpdated = false;
        FP_LOG(30, kComponent, "", "Updating Font : %s , Font prevStatus = %d, currStatus = %d",
               family.familyName.c_str(), static_cast<int>(family.prevStatus),
               static_cast<int>(family.status));
        void* node = nullptr;
        parser.addChildToNode("fontFamily", "", root, node);
        name = family.familyName;
        encode(name);
        parser.addChildToNode("fontFamilyName", name, node);
        parser.addChildToNode("fontFamilyURL", family.familyURL, node);
        parser.addChildToNode("syncedOneFont", family.syncedOneFont ? "true" : "false", node);
        RenderFonts(*this, family.fonts, locOthers, scratch, lists);
        parser.addChildToNode("fontChildrenShortList", lists.shortList, node);
        parser.addChildToNode("fontChildrenLongList", lists.longList, node);
        parser.addChildToNode("fontChildrenOthers", lists.others, node);
        parser.addChildToNode("state", FamilyState(family), node);
        family.prevStatus = family.status;
        rendered = true;
    }
    if (!rendered) return;

    NotificationIconData icon;
    const int syncing = FontsFamilyList::GetInstance()->getActiveFontsSyncCount();
    if (syncing > 0) {
        std::string text = syncing == 1 ? locFontSyncingOneFont : locFontSyncing;
        FontsPanel::myReplace(text, "@#num@#", StringUtils::IntToNativeString(syncing));
        parser.addChildToNode("syncingFonts", text, root);
        icon.iconType = NotificationIconData::ICON_SYNC;
    } else {
        parser.addChildToNode("syncingFonts", "", root);
        icon.iconType = NotificationIconData::ICON_NORMAL;
    }
    if (containerClient != nullptr) {
        containerClient->changeNotificationIcon(icon);
        lastIconSentWasSync = syncing > 0;
    }
    if (uiInitialized.load()) {
        std::string xml;
        parser.getXMLString(xml);
        document.reset();
        sendSyncMessageToApplet("FontsPanel_UI", "1.0", "UPDATE_SYNCED_SCREEN", xml);
    }
}
