/*
 * Plays the sync process by turning one request message into the list of messages that answer it.
 * receive() is the center: it records the request, updates the stored sync status or font list,
 * and returns answers built by the static document functions for the caller to deliver. The
 * setters only store how later requests are treated, so a test calls them before the request they
 * should affect. One mutex guards these settings, the font list and the record of requests.
 */
#include "FakeSyncEngine.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <optional>

#include "HostXml.h"

namespace fakehost {
namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct BufferFree {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};

// Level 0 and format 0 add no indentation, so the markup keeps the whitespace it was parsed with.
// The bytes belong to the buffer and are copied before it is freed.
std::string Markup(xmlNode* node) {
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer) return {};
    xmlNodeDump(buffer.get(), node->doc, node, 0, 0);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

// Looks at direct children only and returns the first match, so an element of the same name deeper
// down is not mistaken for the font's own.
xmlNode* ChildNamed(xmlNode* parent, const char* name) {
    for (xmlNode* c = parent->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            return c;
    return nullptr;
}

// The text comes back as an allocated copy that the caller must release with xmlFree; null becomes
// an empty string.
std::string Content(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string s = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return s;
}

// Gives the font `fontId` of `fontsInfo` the status `status`; returns that font's markup, and
// rewrites `fontsInfo`, or nullopt when the engine does not hold that font.
std::optional<std::string> SetFontStatus(std::string& fontsInfo, const std::string& fontId,
                                         const std::string& status) {
    if (fontsInfo.empty()) return std::nullopt;
    xmlInitParser();
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(fontsInfo.data(), static_cast<int>(fontsInfo.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) return std::nullopt;
    // Only font elements directly below the root are considered, and the first one with a matching
    // id ends the search. The id text must be equal byte for byte, so an id padded with blanks
    // does not match.
    for (xmlNode* font = root->children; font != nullptr; font = font->next) {
        if (font->type != XML_ELEMENT_NODE ||
            std::strcmp(reinterpret_cast<const char*>(font->name), "font") != 0)
            continue;
        xmlNode* id = ChildNamed(font, "id");
        if (id == nullptr || Content(id) != fontId) continue;
        xmlNode* statusNode = ChildNamed(font, "status");
        if (statusNode == nullptr)
            statusNode =
                xmlNewChild(font, nullptr, reinterpret_cast<const xmlChar*>("status"), nullptr);
        if (statusNode == nullptr) return std::nullopt;
        // Replace the children by one plain text node (no entity parsing of the value).
        while (statusNode->children != nullptr) {
            xmlNode* old = statusNode->children;
            // Freeing a node does not detach it, so without the unlink the loop would go on with a
            // pointer to freed memory.
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
        xmlNodeAddContent(statusNode, reinterpret_cast<const xmlChar*>(status.c_str()));
        // Both dumps come after the status change and while the document is still alive. The first
        // gives the one font for the push, the second the whole list with that font updated.
        // Dumping from the root drops an XML declaration, which lets the result be placed inside a
        // response.
        std::string fontMarkup = Markup(font);
        fontsInfo = Markup(root);
        return fontMarkup;
    }
    return std::nullopt;
}

}  // namespace

void FakeSyncEngine::setFontsInfo(const std::string& xml) {
    // The query needs no shared state, so it runs before the lock is taken. When it finds no
    // element, for example in empty or malformed text, the text is stored as given.
    std::vector<std::string> found = XmlNodes(xml, "//fontsInfo");
    std::lock_guard<std::mutex> lock(mutex_);
    fontsInfo_ = found.empty() ? xml : found.front();
}

std::string FakeSyncEngine::fontsInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fontsInfo_;
}

void FakeSyncEngine::setPreferencesAnswer(PreferencesAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    preferencesAnswer_ = answer;
}

void FakeSyncEngine::setAnswering(bool answering) {
    std::lock_guard<std::mutex> lock(mutex_);
    answering_ = answering;
}

void FakeSyncEngine::setRetryOutcome(const std::string& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    retryOutcome_ = status;
}

std::string FakeSyncEngine::syncStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return syncStatus_;
}

std::vector<Message> FakeSyncEngine::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<EngineAnswer> FakeSyncEngine::receive(const Message& request) {
    // The id is echoed in the answer so that it can be matched to its request; a request without
    // one is answered with an empty id.
    const std::string requestId = XmlValue(request.xmlData, "/request/requestId").value_or("");
    // Held to the end, so recording the request, changing the state and building the answers are
    // one step for other threads. Nothing called below may take this mutex again.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    std::vector<EngineAnswer> answers;
    if (request.message == "drvk.fonts.UpdatePreferencesRequest") {
        std::optional<std::string> status =
            XmlValue(request.xmlData, "/request/preferences/syncStatus");
        // Stored before the silence checks, so syncStatus() shows what was asked for even when no
        // answer is given. A request without the element keeps the earlier value.
        if (status) syncStatus_ = *status;
        if (!answering_ || preferencesAnswer_ == PreferencesAnswer::Silent) return answers;
        answers.push_back(
            {"korv.fonts.UpdatePreferencesResponse",
             UpdatePreferencesResponse(requestId, preferencesAnswer_ == PreferencesAnswer::Success
                                                      ? "success"
                                                      : "failure")});
    } else if (!answering_) {
        return answers;
    } else if (request.message == "drvk.fonts.FontsInfoRequest") {
        answers.push_back(
            {"korv.fonts.FontsInfoResponse", FontsInfoResponse(requestId, fontsInfo_)});
    } else if (request.message == "drvk.fonts.RetryFontSyncRequest") {
        answers.push_back({"korv.fonts.RetryFontSyncResponse", RetryFontSyncResponse(requestId)});
        std::optional<std::string> fontId = XmlValue(request.xmlData, "/request/fontId");
        if (fontId && !retryOutcome_.empty()) {
            // With the outcome "activated" and a known font id 7, the answers are the retry
            // response and then a push holding font 7 as "activated"; later font requests report
            // that status too. For an unknown id only the retry response is returned.
            if (std::optional<std::string> font = SetFontStatus(fontsInfo_, *fontId, retryOutcome_))
                answers.push_back({"korv.fonts.FontsInfoPush", FontsInfoPush(*font)});
        }
    }
    return answers;
}

std::string FakeSyncEngine::FontsInfoResponse(const std::string& requestId,
                                              const std::string& fontsInfo) {
    // The id is text and is escaped, while the font list is already markup and goes in unchanged;
    // escaping it would turn its elements into plain text.
    return "<response><type>FontsInfoResponse</type><requestId>" + EscapeXml(requestId) +
           "</requestId>" + (fontsInfo.empty() ? std::string("<fontsInfo/>") : fontsInfo) +
           "</response>";
}

std::string FakeSyncEngine::UpdatePreferencesResponse(const std::string& requestId,
                                                      const std::string& status) {
    return "<response><type>UpdatePreferencesResponse</type><requestId>" + EscapeXml(requestId) +
           "</requestId><status>" + EscapeXml(status) + "</status></response>";
}

std::string FakeSyncEngine::RetryFontSyncResponse(const std::string& requestId) {
    return "<response><type>RetryFontSyncResponse</type><requestId>" + EscapeXml(requestId) +
           "</requestId><status>success</status></response>";
}

std::string FakeSyncEngine::FontsInfoPush(const std::string& fonts) {
    // The fonts sit directly below the root, without a list element around them, and there is no
    // request id because a push answers no particular request.
    return "<push><type>FontsInfoPush</type>" + fonts + "</push>";
}

}  // namespace fakehost
