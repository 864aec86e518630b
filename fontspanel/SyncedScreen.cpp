// The synced screen: one block per changed family, the count of fonts still syncing, and the
// notification icon that follows them.
#include <algorithm>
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

// The family's fonts as spans, ordered by sort order; fonts of equal order keep their order.
FamilyLists RenderFonts(FontsAppMessageManager& controller, const std::vector<UserFontInfo>& fonts,
                        const std::string& othersText) {
    struct Item {
        int key;
        const UserFontInfo* font;
    };
    std::vector<Item> items;
    items.reserve(fonts.size());
    // An item shows the status of the first font with its variation name.
    std::unordered_map<std::string, const std::string*> statusByName;
    statusByName.reserve(fonts.size());
    for (const UserFontInfo& font : fonts) {
        items.push_back({StringUtils::NativeStringToInt(font.sortOrder), &font});
        statusByName.emplace(font.variationName, &font.status);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });

    FamilyLists lists;
    const std::size_t n = items.size();
    bool othersSyncing = false;
    const char* fourthOpening = kItemSynced;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& itemStatus = *statusByName[items[k].font->variationName];
        const bool syncing = itemStatus == kFontStatusDownloading;
        std::string name = items[k].font->variationName;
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
    return lists;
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
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '"': result += "&quot;"; break;
            case '\'': result += "&apos;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            default: result += c; break;
        }
    }
    text.swap(result);
    return true;
}

void FontsAppMessageManager::updateFontsMainview(FontsFamilyList::FamilyMap& families) {
    if (GetInstance()->panelState.load() != Synced) return;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<data></data>")) return;
    void* root = nullptr;
    parser.getRootNode(root);

    bool rendered = false;
    for (auto& entry : families) {
        FontFamily& family = entry.second;
        if (!family.isUpdated) continue;
        family.isUpdated = false;
        FP_LOG(30, kComponent, "", "Updating Font : %s , Font prevStatus = %d, currStatus = %d",
               family.familyName.c_str(), static_cast<int>(family.prevStatus),
               static_cast<int>(family.status));
        void* node = nullptr;
        parser.addChildToNode("fontFamily", "", root, node);
        std::string name = family.familyName;
        encode(name);
        parser.addChildToNode("fontFamilyName", name, node);
        parser.addChildToNode("fontFamilyURL", family.familyURL, node);
        parser.addChildToNode("syncedOneFont", family.syncedOneFont ? "true" : "false", node);
        const FamilyLists lists = RenderFonts(*this, family.fonts, locOthers);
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
        sendSyncMessageToApplet("FontsPanel_UI", "1.0", "UPDATE_SYNCED_SCREEN", xml);
    }
}
