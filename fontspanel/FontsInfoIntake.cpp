// Font info from the sync engine into the font model.
//
// The font-info text is parsed once and read by walking the libxml2 nodes that XMLParser hands
// out. Where the reading takes a node's markup and parses it again on its own (the fontsInfo
// element of a response, each font's properties), the node is walked in place instead when
// that gives the same result: its subtree holds no namespace, no entity reference and no
// processing instruction. Otherwise the markup really is parsed again.
//
// The handlers read the host's text where it lies, and the parse is only ever read, never built
// on (XMLParser::initWithXMLStringForReading). With the XML layer's fast paths on, the fontsInfo
// element is found by a walk that stops at it, and a plain subtree is written out for the log
// line without libxml2's serialiser, which also proves it reads the same in place.
#include <libxml/tree.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/Logging.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";

bool IsElement(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The element's name as written, with its prefix.
bool TagIs(const xmlNode* node, const char* name) {
    if (node->type != XML_ELEMENT_NODE) return false;
    const char* local = reinterpret_cast<const char*>(node->name);
    if (node->ns == nullptr || node->ns->prefix == nullptr) return std::strcmp(local, name) == 0;
    const char* prefix = reinterpret_cast<const char*>(node->ns->prefix);
    const std::size_t prefixLength = std::strlen(prefix);
    return std::strncmp(name, prefix, prefixLength) == 0 && name[prefixLength] == ':' &&
           std::strcmp(name + prefixLength + 1, local) == 0;
}

// The string value of an element: all the text inside it.
std::string StringValue(const xmlNode* node) {
    const xmlNode* child = node->children;
    if (child == nullptr) return std::string();
    if (child->next == nullptr && child->type == XML_TEXT_NODE)
        return child->content != nullptr ? reinterpret_cast<const char*>(child->content) : "";
    xmlChar* content = xmlNodeGetContent(node);
    std::string value = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return value;
}

// The first child element with the name as written, or null.
const xmlNode* FirstChild(const xmlNode* parent, const char* name) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (TagIs(child, name)) return child;
    return nullptr;
}

std::string ChildValue(const xmlNode* parent, const char* name) {
    const xmlNode* child = FirstChild(parent, name);
    return child != nullptr ? StringValue(child) : std::string();
}

// Visits the elements of the subtree of `top` (itself included) in document order, with their
// depth below `top`. Only elements are entered.
template <typename Visit>
void WalkElements(xmlNode* top, Visit visit) {
    xmlNode* node = top;
    int depth = 0;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            visit(node, depth);
            if (node->children != nullptr) {
                node = node->children;
                ++depth;
                continue;
            }
        }
        while (node != top && node->next == nullptr) {
            node = node->parent;
            --depth;
        }
        if (node == top) break;
        node = node->next;
    }
}

// True when the subtree reads the same in place as after its markup is parsed again alone.
bool ReadsSameInPlace(xmlNode* top) {
    bool plain = true;
    WalkElements(top, [&plain](xmlNode* node, int) {
        if (node->ns != nullptr || node->nsDef != nullptr) plain = false;
        for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next)
            if (attr->ns != nullptr) plain = false;
        for (xmlNode* child = node->children; child != nullptr; child = child->next)
            if (child->type == XML_ENTITY_REF_NODE || child->type == XML_ENTITY_NODE ||
                child->type == XML_XINCLUDE_START || child->type == XML_XINCLUDE_END)
                plain = false;
    });
    return plain;
}

// The first element in document order that "//response/fontsInfo" matches, or null; the walk
// stops there (in an engine's answer, after the few elements before fontsInfo).
xmlNode* FirstResponseFontsInfo(xmlNode* top) {
    xmlNode* node = top;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            if (IsElement(node, "fontsInfo") && IsElement(node->parent, "response")) return node;
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        while (node != top && node->next == nullptr) node = node->parent;
        if (node == top) break;
        node = node->next;
    }
    return nullptr;
}

// The node "//response/fontsInfo" gives first, with the query's own lines when there is none.
xmlNode* FindFontsInfo(ESKAUtils::XMLParser& parser) {
    void* root = nullptr;
    if (ESKAUtils::XMLParser::fastPathsEnabled() && parser.isInitialized() &&
        parser.getRootNode(root)) {
        if (xmlNode* found = FirstResponseFontsInfo(static_cast<xmlNode*>(root))) return found;
    }
    return static_cast<xmlNode*>(parser.getNodeForXQuery("//response/fontsInfo"));
}

bool IsStatusWord(const std::string& text) {
    return text == kFontStatusActivated || text == kFontStatusDeactivated ||
           text == kFontStatusDownloading || text == kFontStatusDownloadFailed ||
           text == kFontStatusConflict;
}

// One parse of font info into the model.
class FontInfoReader {
public:
    // `parser` holds the document being read; `plain`: the whole subtree read is known to
    // read the same in place.
    FontInfoReader(ESKAUtils::XMLParser& parser, const std::string& appletLocale, bool plain)
        : parser(parser),
          plain(plain),
          appletLocale(appletLocale),
          locale(appletLocale),
          list(FontsFamilyList::GetInstance()) {
        const std::string::size_type underscore = locale.find('_');
        if (underscore != std::string::npos) language = locale.substr(0, underscore);
        if (locale == "zh_TW") locale = "zh-Hant";
        if (locale == "zh_CN") locale = "zh-Hans";
    }

    // Families changed one font at a time drop their removed fonts once, at the end.
    ~FontInfoReader() {
        for (FontFamily* family : batched) family->endBatch();
    }

    // Reads every `font` element whose parent is a `container` element inside `top`.
    int readFonts(xmlNode* top, const char* container, int result) {
        WalkElements(top, [&](xmlNode* node, int depth) {
            if (depth == 0 || !IsElement(node, "font") || !IsElement(node->parent, container))
                return;
            result = readFont(node, result);
        });
        return result;
    }

private:
    int readFont(xmlNode* fontNode, int result) {
        UserFontInfo font;
        std::string familyName;
        std::string familyURL;
        for (xmlNode* child = fontNode->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            if (TagIs(child, "id")) {
                font.fontID = StringValue(child);
            } else if (TagIs(child, "status")) {
                std::string status = StringValue(child);
                if (status == kFontStatusDownloadFailed) result = kParseDownloadFailed;
                if (status == kFontStatusConflict) result = kParseConflict;
                if (IsStatusWord(status)) font.status = std::move(status);
            } else if (TagIs(child, "conflictingFontName")) {
                font.conflictingFontName = StringValue(child);
            } else if (TagIs(child, "properties")) {
                readProperties(child, font, familyName, familyURL);
            }
        }
        file(font, familyName, familyURL);
        return result == kParseNothing ? kParseOk : result;
    }

    void readProperties(xmlNode* properties, UserFontInfo& font, std::string& familyName,
                        std::string& familyURL) {
        FP_LOG(10, kComponent, "", "Current OS Locale: %s", appletLocale.c_str());
        std::string localizedFullName;
        std::string localizedFamilyName;
        auto match = [&](const std::string& ianaTag, std::string fullName, std::string family) {
            if (ianaTag != locale && ianaTag != language) return;
            localizedFullName = std::move(fullName);
            localizedFamilyName = std::move(family);
        };
        if (plain || ReadsSameInPlace(properties)) {
            WalkElements(properties, [&](xmlNode* node, int depth) {
                if (depth < 3 || !IsElement(node, "locale") ||
                    !IsElement(node->parent, "locales") ||
                    !IsElement(node->parent->parent, "i18n") ||
                    !IsElement(node->parent->parent->parent, "properties"))
                    return;
                match(ChildValue(node, "ianaTag"), ChildValue(node, "fullName"),
                      ChildValue(node, "familyName"));
            });
        } else {
            readLocalesFromMarkup(properties, match);
        }

        std::string values[5];
        bool seen[5] = {false, false, false, false, false};
        static const char* const kNames[5] = {"familyName", "variationName", "sortOrder",
                                              "familyURL", "fullName"};
        for (const xmlNode* child = properties->children; child != nullptr; child = child->next) {
            for (int i = 0; i < 5; ++i) {
                if (!seen[i] && TagIs(child, kNames[i])) {
                    values[i] = StringValue(child);
                    seen[i] = true;
                    break;
                }
            }
        }
        familyName = values[0];
        font.variationName = values[1];
        font.sortOrder = values[2];
        familyURL = values[3];
        font.fullName = values[4];
        if (!localizedFullName.empty()) font.fullName = localizedFullName;
        if (!localizedFamilyName.empty()) familyName = localizedFamilyName;
    }

    // The properties markup parsed again on its own, as the format has it.
    template <typename Match>
    void readLocalesFromMarkup(xmlNode* properties, Match& match) {
        std::string markup;
        if (!parser.getXMLStringOfNode(properties, markup)) return;
        ESKAUtils::XMLParser again;
        if (!again.initWithXMLString(markup)) return;
        int count = 0;
        void* locales = again.getNodeListForXQuery("//properties/i18n/locales/locale", &count);
        for (int i = 0; i < count; ++i) {
            // Children by element only, as in place: a comment or processing instruction of
            // the same name is no child.
            const auto* locale =
                static_cast<const xmlNode*>(again.getNodeAtIndexFromNodeList(locales, i));
            if (locale == nullptr) continue;
            match(ChildValue(locale, "ianaTag"), ChildValue(locale, "fullName"),
                  ChildValue(locale, "familyName"));
        }
    }

    // Files the font under its family: the stored family when one matches the name without
    // regard to case (its name and URL win), else a new one.
    void file(const UserFontInfo& font, const std::string& familyName,
              const std::string& familyURL) {
        auto& families = list->fontFamilyMap;
        auto it = families.find(familyName);
        if (it != families.end() && !EqualsIgnoringAsciiCase(it->second.familyName, it->first)) {
            // A family stored under another key than its name: changed as a copy, stored
            // under its own name.
            if (it->second.inBatch()) it->second.endBatch();
            FontFamily working = it->second;
            apply(working, font);
            list->addFontFamilyInfo(&working);
            return;
        }
        if (it == families.end()) {
            it = families.emplace(familyName, FontFamily()).first;
            it->second.familyName = familyName;
            it->second.familyURL = familyURL;
        }
        FontFamily& family = it->second;
        if (!family.inBatch()) {
            family.beginBatch();
            batched.push_back(&family);
        }
        apply(family, font);
    }

    static void apply(FontFamily& family, const UserFontInfo& font) {
        family.isUpdated = true;
        if (font.status != kFontStatusDeactivated)
            family.addFont(font);
        else
            family.removeFont(font.fontID, -1, true);
        if (family.liveFontCount() == 0) family.setFontFamilyStatus(kFamilyEmpty);
    }

    ESKAUtils::XMLParser& parser;
    const bool plain;
    const std::string appletLocale;
    std::string locale;
    std::string language;
    FontsFamilyList* list;
    std::vector<FontFamily*> batched;
};

// Reads the fonts of a response's fontsInfo element or of a push, inside `top`.
int ReadFonts(ESKAUtils::XMLParser& parser, xmlNode* top, FontsMessageType type, bool plain) {
    const std::string& locale = FontsAppMessageManager::GetInstance()->appletLocale;
    if (type == kFontsInfoResponse)
        return FontInfoReader(parser, locale, plain).readFonts(top, "fontsInfo", kParseOk);
    if (type == kFontsInfoPush)
        return FontInfoReader(parser, locale, plain).readFonts(top, "push", kParseNothing);
    return kParseNothing;
}

int ParseFontsFamily(std::string_view xml, FontsMessageType type) {
    if (xml.empty()) return kParseNothing;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLStringForReading(xml)) return kParseNothing;
    void* root = nullptr;
    if (!parser.getRootNode(root) || root == nullptr) return kParseNothing;
    return ReadFonts(parser, static_cast<xmlNode*>(root), type, false);
}

}  // namespace

namespace FontsPanel {

int parseFontsFamily(const std::string& xml, FontsMessageType type) {
    return ParseFontsFamily(xml, type);
}

void removeFontsInfoOnSignOut() {
    FontsAppMessageManager* controller = FontsAppMessageManager::GetInstance();
    ESKAUtils::CriticalSectionGuard guard(controller->messengerLock);
    FontsFamilyList::GetInstance()->cleanUpFontFamilyMap();
}

}  // namespace FontsPanel

namespace {

// HandleMessageFromQuillcast's work, with the parse given as a function; `xml` is a string or
// a BorrowedText.
template <typename Text, typename Parse>
void HandleFontInfo(FontsAppMessageManager& controller, const Text& xml, FontsMessageType type,
                    Parse parse) {
    {
        ESKAUtils::CriticalSectionGuard guard(controller.messengerLock);
        FP_LOG(30, kComponent, "", "Quillcast Message Received: %s", xml.c_str());
        const int result = parse();
        FP_LOG(30, kComponent, "", "Parsed Quillcast Message with return code: %d", result);
        // A message that read nothing never takes back the render that an earlier message of
        // the same pending update asked for.
        const bool renderAsked =
            controller.uiUpdatePending.load() &&
            (controller.lastParseResult.load() != kParseNothing || controller.renderKept.load());
        controller.lastParseResult.store(result);
        controller.renderKept.store(result == kParseNothing && renderAsked);
        controller.uiUpdatePending.store(true);
        const bool counts = type == kFontsInfoPush || (type == kFontsInfoResponse &&
                                                       !controller.suppressErrorPinOnNextResponse);
        // The error pin follows this message's own result.
        if (!controller.panelVisible && result == kParseDownloadFailed &&
            !controller.isSyncOff.load() && counts) {
            FP_LOG(10, kComponent, "", "Setting Error Pin on Menu Bar");
            if (!controller.errorPinShown.load()) FontsPanel::setPinStatus(true);
        }
        if (type == kFontsInfoResponse) controller.suppressErrorPinOnNextResponse = false;
        controller.waitingForSyncEngine.store(false);
    }
    // The update thread may have consumed the handler's signal before this parse finished.
    if (controller.globalMessageHandler != nullptr)
        controller.globalMessageHandler->raiseUpdateAgain();
}

// The push handler's work without the update signal.
void ReadPush(FontsAppMessageManager& controller, BorrowedText xml) {
    FP_LOG(30, kComponent, "", "FontsInfoPush Message Received from QuillCast");
    HandleFontInfo(controller, xml, kFontsInfoPush,
                   [xml] { return ParseFontsFamily(xml.view(), kFontsInfoPush); });
}

// The response handler's work without the update signal.
void ReadResponse(FontsAppMessageManager& controller, BorrowedText xml) {
    FP_LOG(30, kComponent, "", "FontsInfoResponse Message Received from QuillCast");
    controller.fontsInfoResponseReceived = true;
    ESKAUtils::XMLParser parser;
    parser.initWithXMLStringForReading(xml.view());
    std::string text;
    xmlNode* fontsInfo = FindFontsInfo(parser);
    const bool plain = fontsInfo != nullptr && ESKAUtils::XMLParser::fastPathsEnabled() &&
                       parser.getPlainXMLStringOfNode(fontsInfo, text, xml.size());
    if (fontsInfo != nullptr && !plain) parser.getXMLStringOfNode(fontsInfo, text);
    if (text.empty() || !(plain || ReadsSameInPlace(fontsInfo))) {
        controller.HandleMessageFromQuillcast(text, kFontsInfoResponse);
        return;
    }
    // The element's markup would parse to the same tree: read it where it stands.
    HandleFontInfo(controller, text, kFontsInfoResponse, [&parser, fontsInfo, plain] {
        return ReadFonts(parser, fontsInfo, kFontsInfoResponse, plain);
    });
}

}  // namespace

ProcessMessageOutput FontsAppMessageManager::FontsInfoResponseHandler(BorrowedText xmlData) {
    globalMessageHandler->updateRequired();
    ReadResponse(*this, xmlData);
    return ProcessMessageOutput("Success");
}

ProcessMessageOutput FontsAppMessageManager::FontsInfoPushHandler(BorrowedText xmlData) {
    globalMessageHandler->updateRequired();
    ReadPush(*this, xmlData);
    return ProcessMessageOutput("Success");
}

void FontsAppMessageManager::FontsInfoPush(const std::string& xml) {
    ReadPush(*this, xml);
}

void FontsAppMessageManager::FontsInfoResponse(const std::string& xml) {
    ReadResponse(*this, xml);
}

void FontsAppMessageManager::HandleMessageFromQuillcast(const std::string& xml,
                                                        FontsMessageType type) {
    HandleFontInfo(*this, xml, type, [&xml, type] { return ParseFontsFamily(xml, type); });
}
