#pragma once
// The synced screen's payload built the plain way: a document of the XML layer with one element
// per value, serialised by the layer. The panel writes the text itself, and the tests and the
// font-info fuzz target hold it to this one byte for byte, refusals included.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace screenref {

const std::string kSynced = "<span class=\"fontFamilyItemSynced\">";
const std::string kSyncing = "<span class=\"fontFamilyItemSyncing\">";
const std::string kOthersSynced =
    "<span class=\"fontFamilyItemSynced\" style=\"text-decoration:underline\">";
const std::string kOthersSyncing =
    "<span class=\"fontFamilyItemSyncing\" style=\"text-decoration:underline\">";
const std::string kEnd = "</span>";

struct Lists {
    std::string shortList, longList, others;
};

inline Lists ListsOf(FontsAppMessageManager& c, const std::vector<UserFontInfo>& fonts) {
    struct Item {
        int key;
        const UserFontInfo* font;
    };
    std::vector<Item> items;
    std::map<std::string, std::string> firstStatus;
    for (const UserFontInfo& font : fonts) {
        items.push_back({StringUtils::NativeStringToInt(font.sortOrder), &font});
        firstStatus.emplace(font.variationName, font.status);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    auto syncing = [&](std::size_t k) {
        return firstStatus[items[k].font->variationName] == "downloading";
    };
    const std::size_t n = items.size();
    Lists lists;
    bool othersSyncing = false;
    for (std::size_t k = 0; k < n; ++k) {
        std::string name = items[k].font->variationName;
        c.encode(name);
        const std::string& opening = syncing(k) ? kSyncing : kSynced;
        if (k < 4) {
            lists.shortList += opening + name + (k < 3 && k + 1 < n ? ", " : "") + kEnd;
            continue;
        }
        if (k == 4) {
            lists.longList = lists.shortList + (syncing(3) ? kSyncing : kSynced) + ", " + kEnd;
            lists.others = c.locOthers;
            FontsPanel::myReplace(lists.others, "@#num@#",
                                  StringUtils::IntToNativeString(static_cast<int>(n - 4)));
        }
        lists.longList += opening + name + (k + 1 < n ? ", " : "") + kEnd;
        if (syncing(k)) othersSyncing = true;
    }
    if (!lists.others.empty())
        lists.others = (othersSyncing ? kOthersSyncing : kOthersSynced) + lists.others + kEnd;
    return lists;
}

inline const char* StateOf(const FontFamily& family) {
    if (family.downloadingFontsCount > 0) return "downloading";
    if (!family.unSynchedFontids.empty()) {
        for (const auto& entry : family.unSynchedFontids)
            if (entry.second == "conflict") return "conflict";
        return "downloadFailed";
    }
    return family.status == kFamilyEmpty ? "deactivated" : "activated";
}

// The text the panel sends for the families marked changed, with the controller's texts and the
// list's count of fonts syncing; nothing when no family is marked. Changes nothing.
inline std::optional<std::string> Render(FontsAppMessageManager& c,
                                         const FontsFamilyList::FamilyMap& families) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<data></data>")) return std::nullopt;
    void* root = nullptr;
    parser.getRootNode(root);
    bool rendered = false;
    for (const auto& entry : families) {
        const FontFamily& family = entry.second;
        if (!family.isUpdated) continue;
        void* node = nullptr;
        parser.addChildToNode("fontFamily", "", root, node);
        std::string name = family.familyName;
        c.encode(name);
        parser.addChildToNode("fontFamilyName", name, node);
        parser.addChildToNode("fontFamilyURL", family.familyURL, node);
        parser.addChildToNode("syncedOneFont", family.syncedOneFont ? "true" : "false", node);
        const Lists lists = ListsOf(c, family.fonts);
        parser.addChildToNode("fontChildrenShortList", lists.shortList, node);
        parser.addChildToNode("fontChildrenLongList", lists.longList, node);
        parser.addChildToNode("fontChildrenOthers", lists.others, node);
        parser.addChildToNode("state", StateOf(family), node);
        rendered = true;
    }
    if (!rendered) return std::nullopt;
    const int syncing = FontsFamilyList::GetInstance()->getActiveFontsSyncCount();
    std::string text;
    if (syncing > 0) {
        text = syncing == 1 ? c.locFontSyncingOneFont : c.locFontSyncing;
        FontsPanel::myReplace(text, "@#num@#", StringUtils::IntToNativeString(syncing));
    }
    parser.addChildToNode("syncingFonts", text, root);
    std::string xml;
    if (!parser.getXMLString(xml)) return std::nullopt;
    return xml;
}

}  // namespace screenref
