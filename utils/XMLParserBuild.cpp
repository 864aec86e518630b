// XMLParser: building documents and writing them out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "utils/ESKALog.h"
#include "utils/XMLParser.h"
#include "utils/XMLParserStore.h"

namespace ESKAUtils {

using namespace xmlparser;

namespace {
// Builds and edits nodes in a parser's libxml2 tree and writes the finished document to a string
// or file. Ownership drives the order of steps: a linked node is freed with its tree, while a free
// one belongs to a NodePtr or to the detached record of the store its document names. Edits
// therefore record a node before unlinking it, and drop that record before linking it again in the
// same store. Names and text are checked before they enter the tree, because the node constructors
// used here take them as they come.
constexpr int kTrace = 20;
constexpr int kError = 40;

// Links `child` (free) as the last child of `parent`, by hand: xmlAddChild merges texts and
// frees the node it was given, which would kill a handle.
void AppendChild(xmlNode* parent, xmlNode* child) {
    // Only the fields that xmlNode and xmlAttr share at their start are touched on the parent,
    // which lets ReplaceWithText pass an attribute cast to a node.
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
    // One store can own two documents: a node created before an init succeeded lives in the
    // scratch document, and its whole subtree must change document when it joins the parsed one.
    if (child->doc != parent->doc) xmlSetTreeDoc(child, parent->doc);
    // A moved element may still point at a namespace declared on its former ancestors; this finds
    // or adds a matching declaration in reach of its new place.
    if (child->type == XML_ELEMENT_NODE && parent->doc != nullptr)
        xmlReconciliateNs(parent->doc, child);
}

// The kinds that may stand as an element's child. Attributes, documents and declarations are
// linked differently and would corrupt a child list.
bool IsMovable(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return true;
        default:
            return false;
    }
}

// Guards against cycles: linking a node below itself would cut the subtree off and make tree walks
// endless. The walk starts at `of`, so a node counts as its own ancestor.
bool IsSelfOrAncestor(const xmlNode* node, const xmlNode* of) {
    for (const xmlNode* up = of; up != nullptr; up = up->parent) {
        if (up == node) return true;
    }
    return false;
}

// A new element in `doc` holding `value` as raw text (never parsed for references); null after
// logging when the name or the text could not be written as XML.
xmlNode* NewElement(void* logger, xmlDoc* doc, const std::string& name, const std::string& value) {
    if (!IsPlainName(name)) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in createNodeWithNameAndValue, invalid name - %s", name.c_str());
    } else if (!IsXMLText(value)) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in createNodeWithNameAndValue, invalid text for %s", name.c_str());
    } else if (doc != nullptr) {
        // The text is stored literally: a value of "a&b" stays three characters in the tree and is
        // escaped only when serialised. An empty value gives an element without children rather
        // than one holding an empty text node.
        xmlNode* element =
            xmlNewDocRawNode(doc, nullptr, X(name), value.empty() ? nullptr : X(value));
        if (element != nullptr) return element;
    }
    // The refusals above fall through to here, so a bad name or text logs two lines, while a null
    // document or a failed allocation logs only this one.
    ESKA_LOG(logger, kTrace, kComponent,
             "Error in createNodeWithNameAndValue, XML Not initialized.");
    return nullptr;
}

// Replaces the children of an element or attribute by one text node; the old children stay
// alive (handles to them remain valid) as detached nodes of their document's owner.
bool ReplaceWithText(xmlNode* target, const std::string& value) {
    // The owner is looked up from the node, not taken from the calling parser, so old children go
    // to the store whose document they were made in.
    XMLParser::Store* store = XMLParser::Store::of(target);
    if (store == nullptr) return false;
    // Made before anything is unlinked, so a failed allocation leaves the old content in place.
    NodePtr text(xmlNewDocText(target->doc, X(value)));
    if (!text) return false;
    while (target->children != nullptr) {
        xmlNode* child = target->children;
        // Recorded first, unlinked second: if the record cannot be made, the child is still linked
        // and the tree still owns it.
        if (!store->keepDetached(child)) return false;
        xmlUnlinkNode(child);
    }
    AppendChild(target, text.release());
    return true;
}

// New text for a text, comment or processing-instruction node, when its kind can hold it.
bool SetNodeText(xmlNode* node, const std::string& value) {
    // XML forbids "--" inside a comment and "-" at its end: "a-b" is accepted, "a--b" and "a-" are
    // refused.
    if (node->type == XML_COMMENT_NODE &&
        (value.find("--") != std::string::npos || (!value.empty() && value.back() == '-')))
        return false;
    // "?>" would end the instruction early when the document is read back.
    if (node->type == XML_PI_NODE && value.find("?>") != std::string::npos) return false;
    // Copied before the old content is freed, so a failure leaves the node unchanged.
    xmlChar* copy = xmlStrdup(X(value));
    if (copy == nullptr) return false;
    // Content may be a string of the document's dictionary, or a short text libxml2 keeps inside
    // the node in place of `properties`. Neither is a heap block of its own, so xmlFree must not
    // see it.
    bool dictOwned = node->doc != nullptr && node->doc->dict != nullptr &&
                     xmlDictOwns(node->doc->dict, node->content);
    bool inline_ = node->content == reinterpret_cast<xmlChar*>(&node->properties);
    if (node->content != nullptr && !dictOwned && !inline_) xmlFree(node->content);
    node->content = copy;
    return true;
}

// Matches only attributes without a namespace: "lang" does not find xml:lang.
xmlAttr* FindAttribute(xmlNode* element, const std::string& name) {
    for (xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr && name == C(attr->name)) return attr;
    }
    return nullptr;
}

// Writes through a temporary file beside the target, then renames it over the target.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
    std::string target = path;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace the file the link points to, not the link.
        char* resolved = realpath(path.c_str(), nullptr);
        // A link whose target does not exist cannot be resolved, and the write is refused.
        if (resolved == nullptr) return false;
        target = resolved;
        std::free(resolved);
    }
    bool existed = stat(target.c_str(), &info) == 0;
    // A rename would replace a device or pipe by a plain file, so only regular files are
    // overwritten.
    if (existed && !S_ISREG(info.st_mode)) return false;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id keeps processes apart, the counter keeps threads and successive calls
        // apart.
        temp = target + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
        // O_EXCL refuses a name already in use, even a link; only that case moves on to the next
        // name.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The rename installs a new file, so the old one's permission bits are copied to it first.
    bool ok = !existed || fchmod(fd, info.st_mode & 07777) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take only part of the bytes; the loop goes on from `done`, and an
        // interrupted call is simply repeated.
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    ok = ok && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier failure.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}
}  // namespace

bool XMLParser::createNodeWithNameAndValue(const std::string& name, const std::string& value,
                                           void*& node) {
    try {
        // Works before any init too: homeDocument then supplies the scratch document.
        NodePtr element(NewElement(logger, retained->homeDocument(), name, value));
        if (!element) return false;
        // Once this succeeds the store owns the element, so the NodePtr must let go below; if it
        // fails, the NodePtr still frees it.
        if (!retained->keepDetached(element.get())) {
            ESKA_LOG(logger, kTrace, kComponent,
                     "Error in createNodeWithNameAndValue, XML Not initialized.");
            return false;
        }
        node = element.release();
        return true;
    } catch (...) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in createNodeWithNameAndValue, XML Not initialized.");
        return false;
    }
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent) {
    void* ignored = nullptr;
    return addChildToNode(name, value, parent, ignored);
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent,
                               void*& newNode) {
    xmlNode* target = AsNode(parent);
    if (target == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in createNodeWithNameAndValue, node is null!");
        return false;
    }
    if (target->type != XML_ELEMENT_NODE) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in addChildToNode, node is not an element!");
        return false;
    }
    // Made in the parent's document, so that it is linked there directly and can be nested.
    xmlNode* element = NewElement(logger, target->doc, name, value);
    if (element == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "createNodeWithNameAndValue fails inside addChildToNode!");
        return false;
    }
    // No detached record is needed: the element goes straight into the tree, which owns it from
    // here.
    AppendChild(target, element);
    newNode = element;
    return true;
}

bool XMLParser::addChildToNode(void* child, void* parent) {
    xmlNode* node = AsNode(child);
    xmlNode* target = AsNode(parent);
    if (node == nullptr || target == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in addChildToNode, newNode or node is null!");
        return false;
    }
    Store* from = Store::of(node);
    Store* to = Store::of(target);
    // Both nodes need an owning store, since the branches below depend on whether the two are the
    // same.
    if (!IsMovable(node) || target->type != XML_ELEMENT_NODE || from == nullptr || to == nullptr ||
        IsSelfOrAncestor(node, target)) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in addChildToNode, node can not be added there!");
        return false;
    }
    if (from == to) {
        if (node->parent != nullptr) {
            xmlUnlinkNode(node);
        } else {
            // A free node is still in the detached record; leaving it there would have both the
            // store and the tree free it.
            from->releaseDetached(node);
        }
        AppendChild(target, node);
        return true;
    }
    // Another parser's node: its copy joins this tree and the original leaves its own, so
    // that every node stays owned by the parser whose document it was made in.
    NodePtr copy(xmlDocCopyNode(node, target->doc, 1));
    // Only a linked original needs a new record, as a free one is already recorded by its own
    // parser. Afterwards the caller's `child` handle still means the original, not the copy that
    // joined this tree.
    if (!copy || (node->parent != nullptr && !from->keepDetached(node))) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in addChildToNode, node can not be added there!");
        return false;
    }
    if (node->parent != nullptr) xmlUnlinkNode(node);
    AppendChild(target, copy.release());
    return true;
}

bool XMLParser::addAttributeToNode(void* node, const std::string& name, const std::string& value) {
    xmlNode* element = AsNode(node);
    if (element == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in addAttributeToNode, node is null!");
        return false;
    }
    if (element->type != XML_ELEMENT_NODE) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in addAttributeToNode, node is not an element!");
        return false;
    }
    // "xmlns" would read back as a namespace declaration; prefixed names such as "a:b" already
    // fail IsPlainName.
    if (!IsPlainName(name) || name == "xmlns" || !IsXMLText(value)) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in addAttributeToNode, invalid attribute - %s",
                 name.c_str());
        return false;
    }
    bool added;
    if (xmlAttr* existing = FindAttribute(element, name)) {
        // The attribute keeps its node and its position, so no duplicate name arises and handles
        // to it stay valid.
        added = ReplaceWithText(reinterpret_cast<xmlNode*>(existing), value);
    } else {
        // xmlNewProp stores the value as raw text.
        added = xmlNewProp(element, X(name), X(value)) != nullptr;
    }
    if (!added) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in addAttributeToNode, invalid attribute - %s",
                 name.c_str());
    }
    return added;
}

// Children are added in the map's key order, not in order of insertion; an empty map gives false.
bool XMLParser::addMapToNode(void* parent, const std::map<std::string, std::string>& map) {
    bool result = false;
    for (const auto& entry : map) result = addChildToNode(entry.first, entry.second, parent);
    return result;
}

bool XMLParser::deleteNode(void* node) {
    xmlNode* target = AsNode(node);
    if (target == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in deleteNode, node is null!");
        return true;
    }
    // A node without a parent is already detached, and a document is not removed; both count as
    // done.
    if (target->parent == nullptr || target->type == XML_DOCUMENT_NODE) return true;
    Store* store = Store::of(target);
    // The node is unlinked, not freed, so handles to it and its subtree last as long as the owning
    // parser.
    if (store != nullptr && store->keepDetached(target)) xmlUnlinkNode(target);
    return true;
}

bool XMLParser::setValueForXQuery(const std::string& query, const std::string& value) {
    if (document == nullptr) {
        ESKA_LOG(logger, kError, kComponent, "setValueForXQuery...XMLParser not initialized");
        return false;
    }
    // Checked here for every node kind, because neither helper below tests the characters of the
    // value.
    if (query.empty() || !IsXMLText(value)) {
        ESKA_LOG(logger, kError, kComponent, "setValueForXQuery...invalid arguments");
        return false;
    }
    xmlNode* node = AsNode(getNodeForXQuery(query));
    if (node == nullptr) {
        ESKA_LOG(logger, kError, kComponent, "setValueForXQuery...no node for XQuery");
        return false;
    }
    bool set = false;
    try {
        switch (node->type) {
            case XML_ELEMENT_NODE:
            case XML_ATTRIBUTE_NODE:
                // For an element this replaces all its content, nested elements included, not just
                // its first text.
                set = ReplaceWithText(node, value);
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                set = SetNodeText(node, value);
                break;
            default:
                break;
        }
    } catch (...) {
        set = false;
    }
    if (!set)
        ESKA_LOG(logger, kError, kComponent, "setValueForXQuery...node can not hold the value");
    return set;
}

bool XMLParser::getXMLString(std::string& xml) {
    try {
        // DocumentText assigns its output only on success, so `xml` keeps its old value when this
        // fails.
        if (document != nullptr && DocumentText(static_cast<xmlDoc*>(document), xml)) return true;
    } catch (...) {
    }
    ESKA_LOG(logger, kTrace, kComponent, "Error in getXMLString");
    return false;
}

bool XMLParser::writeXMLToFilePathInUTF8(const std::string& path) {
    if (path.empty() || document == nullptr) return false;
    try {
        std::string text;
        if (!DocumentText(static_cast<xmlDoc*>(document), text)) return false;
        // A repaired read can hold what cannot be written back (bytes that are not UTF-8, a
        // processing instruction named xml): such a file would not read again, so the target
        // is left as it was.
        DocPtr check;
        std::string error;
        // The repairing read runs only if the strict one fails, so the text is refused when
        // neither can read it; the logged error is then the second read's. The parsed result
        // itself is discarded.
        if (!ParseDocument(text.data(), text.size(), nullptr, false, check, error) &&
            !ParseDocument(text.data(), text.size(), nullptr, true, check, error)) {
            ESKA_LOG(logger, kError, kComponent,
                     "Error in writeXMLToFilePathInUTF8, the document would not read back: %s",
                     error.c_str());
            return false;
        }
        return WriteAtomically(path, text);
    } catch (...) {
        return false;
    }
}

}  // namespace ESKAUtils
