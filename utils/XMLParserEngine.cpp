// The libxml2 side of XMLParser: ownership of documents and nodes, parsing with entity
// expansion under a bound, XPath evaluation, string values and serialisation.

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>
#include <libxml/xpathInternals.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "utils/Utf8.h"
#include "utils/XMLParserStore.h"

namespace ESKAUtils {

using namespace xmlparser;

// ---------------------------------------------------------------------------------------------
// Which store owns which document: the document's application slot names its store. Nodes
// move only inside one store's documents, so a node's document tells whose it is. Nothing
// global is kept, so nothing outlives the library when a host unloads it.

namespace {
void Register(xmlDoc* doc, XMLParser::Store* store) {
    if (doc != nullptr) doc->_private = store;
}

void Unregister(xmlDoc* doc) {
    if (doc != nullptr) doc->_private = nullptr;
}
}  // namespace

XMLParser::Store::Store() = default;

XMLParser::Store::~Store() {
    Unregister(document.get());
    Unregister(scratch.get());
}

void XMLParser::Store::setDocument(DocPtr doc) {
    Register(doc.get(), this);
    document = std::move(doc);
}

xmlDoc* XMLParser::Store::homeDocument() {
    if (document) return document.get();
    if (!scratch) {
        DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
        if (!doc) return nullptr;
        Register(doc.get(), this);
        scratch = std::move(doc);
    }
    return scratch.get();
}

xmlNodeSet* XMLParser::Store::keepList(NodeSetPtr list) {
    lists.push_back(std::move(list));
    return lists.back().get();
}

bool XMLParser::Store::keepDetached(xmlNode* node) {
    try {
        auto inserted = detached.try_emplace(node);
        if (inserted.second) inserted.first->second.reset(node);
        return true;
    } catch (...) {
        return false;
    }
}

void XMLParser::Store::releaseDetached(xmlNode* node) {
    auto found = detached.find(node);
    if (found == detached.end()) return;
    (void)found->second.release();
    detached.erase(found);
}

XMLParser::Store* XMLParser::Store::of(const xmlNode* node) {
    if (node == nullptr || node->doc == nullptr) return nullptr;
    return static_cast<XMLParser::Store*>(node->doc->_private);
}

namespace xmlparser {

void EnsureLibraryInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

namespace {
std::atomic<bool> gFastPaths{true};
}  // namespace

void SetFastPathsEnabled(bool enabled) {
    gFastPaths.store(enabled, std::memory_order_relaxed);
}

bool FastPathsEnabled() {
    return gFastPaths.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// XML_PARSE_HUGE lifts libxml2's own limits (ten million characters in a text node, its input
// lookup, name and value lengths), so that a document is read whole, never cut or refused for
// its size; it also lifts libxml2's checks of entity amplification and of nesting, whose place
// the bounds below take.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOCDATA |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;

// Expansion beyond both of these refuses the document.
constexpr std::size_t kExpansionFactor = 10;
constexpr std::size_t kExpansionFloor = std::size_t{1} << 20;
// libxml2's work on entities during the parse (the replacement texts it reads, and copies up
// through the levels of an attribute value's references) beyond this many times the expansion
// bound refuses the document while it is parsed, before any of it could be expanded.
constexpr std::size_t kEntityWorkFactor = 4;
// The nesting libxml2 allows without XML_PARSE_HUGE: entity references (its depth counter)
// and parameter entity inputs, and elements.
constexpr int kMaxEntityDepth = 40;
constexpr int kMaxElementDepth = 256;

std::size_t ExpansionLimit(std::size_t inputSize) {
    return std::max(
        inputSize > SIZE_MAX / kExpansionFactor ? SIZE_MAX : inputSize * kExpansionFactor,
        kExpansionFloor);
}

std::size_t Add(std::size_t a, std::size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

std::size_t Multiply(std::size_t a, std::size_t b) {
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

std::string Trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// An error's message with its line.
std::string Described(const xmlError& error) {
    std::string text = Trimmed(error.message);
    if (error.line > 0) text += " (line " + std::to_string(error.line) + ")";
    return text;
}

// Entities whose text a parse puts in place of their references; the others (external ones,
// never loaded) lose their text, as undeclared ones do.
bool Expandable(const xmlEntity* ent) {
    return ent != nullptr && (ent->etype == XML_INTERNAL_GENERAL_ENTITY ||
                              ent->etype == XML_INTERNAL_PREDEFINED_ENTITY);
}

// The names of references whose text a parse dropped, each once, in the order met.
class DroppedNames {
public:
    explicit DroppedNames(std::vector<std::string>* out) : out_(out) {}

    void note(const xmlChar* name) {
        if (name == nullptr) return;
        try {
            std::string text = C(name);
            if (!seen_.insert(text).second) return;
            if (out_ != nullptr) out_->push_back(text);
            names_.push_back(std::move(text));
        } catch (...) {
        }
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string>* out_;
    std::vector<std::string> names_;
    std::unordered_set<std::string> seen_;
};

// One parse's bounds and what it noted, reached from libxml2's callbacks through the context's
// private slot (which the nested parses of entity texts share).
struct ParseGuard {
    ParseGuard(std::size_t inputSize, std::vector<std::string>* droppedOut, bool keepAmpersands)
        : workLimit(Multiply(ExpansionLimit(inputSize), kEntityWorkFactor)),
          dropped(droppedOut),
          keepEntityAmpersands(keepAmpersands) {}

    std::size_t workLimit;
    std::size_t work = 0;
    DroppedNames dropped;
    bool keepEntityAmpersands;
    bool entityAmpersandsKept = false;
    std::string firstFatal;  // the first fatal error of a strict parse, described
    std::string refusal;     // why a bound refused the document; empty while none did
    std::string lost;        // an error libxml2 reports while it leaves the document well-formed

    bool refused() const { return !refusal.empty() || !lost.empty(); }
};

ParseGuard* GuardOf(void* context) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    return ctxt != nullptr ? static_cast<ParseGuard*>(ctxt->_private) : nullptr;
}

// Stops building and reading references, without freeing the input under libxml2's feet (as
// xmlStopParser would, from inside a start tag): every loop of the parser ends at this state.
void Halt(xmlParserCtxt* ctxt) {
    ctxt->wellFormed = 0;
    ctxt->disableSAX = 1;
    ctxt->instate = XML_PARSER_EOF;
}

void Refuse(xmlParserCtxt* ctxt, ParseGuard& guard, const std::string& why) {
    if (guard.refusal.empty()) guard.refusal = why;
    Halt(ctxt);
}

// Errors stay in the context (never a process-wide handler). A failed allocation, after which
// libxml2 goes on with the text it has and `wellFormed` still set, and libxml2's own entity
// loop check refuse the document on every road. A strict parse ends at its first fatal error,
// which it reports: libxml2 would read on and raise one for every later fault.
void RecordError(void*, xmlErrorPtr error) {
    if (error == nullptr) return;
    auto* ctxt = static_cast<xmlParserCtxt*>(error->ctxt);
    ParseGuard* guard = GuardOf(ctxt);
    if (guard == nullptr) return;
    try {
        if (error->level == XML_ERR_FATAL && ctxt->recovery == 0) {
            if (guard->firstFatal.empty()) guard->firstFatal = Described(*error);
            Halt(ctxt);
        }
        if (error->code == XML_ERR_NO_MEMORY && guard->lost.empty()) {
            std::string where = error->message != nullptr ? error->message : "";
            while (!where.empty() && where.back() == '\n') where.pop_back();
            guard->lost = where.empty() ? "out of memory" : "out of memory (" + where + ")";
        } else if (error->code == XML_ERR_ENTITY_LOOP) {
            Refuse(ctxt, *guard, "entity reference loop");
        }
    } catch (...) {
        guard->lost = "out of memory";
    }
}

void IgnoreError(void*, xmlErrorPtr) {}

// Nothing outside the text is ever loaded.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}
void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// What libxml2 will do with an entity it looks up, counted against the work bound: it reads
// the replacement text (once in content, at every use in a declaration or attribute value), and
// in an attribute value or entity value it copies the text up through every level of nesting.
bool CountEntityWork(xmlParserCtxt* ctxt, ParseGuard& guard, const xmlEntity* ent) {
    std::size_t cost = 1;
    if (ent != nullptr && ent->etype != XML_INTERNAL_PREDEFINED_ENTITY && ent->length > 0)
        cost = Add(cost, static_cast<std::size_t>(ent->length));
    if (ctxt->instate == XML_PARSER_ATTRIBUTE_VALUE || ctxt->instate == XML_PARSER_ENTITY_VALUE)
        cost = Multiply(cost, static_cast<std::size_t>(std::max(ctxt->depth, 0)) + 1);
    guard.work = Add(guard.work, cost);
    if (guard.work <= guard.workLimit) return true;
    Refuse(ctxt, guard, "entity expansion exceeds the limit");
    return false;
}

// Whether a lookup may go on: no bound has refused the document, and `depth` (the nesting the
// entity's text would be read at, less one) stays within the bound.
bool MayLookUp(xmlParserCtxt* ctxt, ParseGuard& guard, int depth) {
    if (guard.refused()) {
        Halt(ctxt);
        return false;
    }
    if (depth >= kMaxEntityDepth) {
        Refuse(ctxt, guard, "entity references nested too deep");
        return false;
    }
    return true;
}

// libxml2's lookup of a general entity, under the bounds. It notes a reference in the document
// (not in the document type declaration) whose text the parse drops: one that names no entity
// whose text can stand for it (libxml2 leaves no node for it in an attribute value, nor in
// recovery), and in recovery every reference in content after the first error.
xmlEntityPtr LookUpEntity(void* userData, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxt*>(userData);
    ParseGuard* guard = GuardOf(ctxt);
    if (guard == nullptr) return xmlSAX2GetEntity(userData, name);
    // The text of an entity looked up this deep would be read one level deeper still.
    if (!MayLookUp(ctxt, *guard, ctxt->depth)) return nullptr;
    xmlEntityPtr ent = xmlSAX2GetEntity(userData, name);
    if (!CountEntityWork(ctxt, *guard, ent)) return nullptr;
    if (ctxt->inSubset == 0 &&
        (!Expandable(ent) || (!ctxt->wellFormed && ctxt->instate == XML_PARSER_CONTENT)))
        guard->dropped.note(name);
    return ent;
}

xmlEntityPtr LookUpParameterEntity(void* userData, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxt*>(userData);
    ParseGuard* guard = GuardOf(ctxt);
    if (guard == nullptr) return xmlSAX2GetParameterEntity(userData, name);
    // A parameter entity's text is read as an input of its own.
    if (!MayLookUp(ctxt, *guard, std::max(ctxt->depth, ctxt->inputNr))) return nullptr;
    xmlEntityPtr ent = xmlSAX2GetParameterEntity(userData, name);
    return CountEntityWork(ctxt, *guard, ent) ? ent : nullptr;
}

// The repairing read keeps a bare '&' of a replacement text as text, however it is used.
void DeclareEntity(void* userData, const xmlChar* name, int type, const xmlChar* publicId,
                   const xmlChar* systemId, xmlChar* content) {
    ParseGuard* guard = GuardOf(userData);
    if (guard != nullptr && guard->keepEntityAmpersands && type == XML_INTERNAL_GENERAL_ENTITY &&
        content != nullptr) {
        try {
            std::string kept;
            if (KeepBareAmpersandsInEntity(C(content), kept)) {
                guard->entityAmpersandsKept = true;
                xmlSAX2EntityDecl(userData, name, type, publicId, systemId,
                                  reinterpret_cast<xmlChar*>(&kept[0]));
                return;
            }
        } catch (...) {
            guard->lost = "out of memory";
            Halt(static_cast<xmlParserCtxt*>(userData));
            return;
        }
    }
    xmlSAX2EntityDecl(userData, name, type, publicId, systemId, content);
}

void StartElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                  const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                  int attributeCount, int defaultedCount, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxt*>(userData);
    ParseGuard* guard = GuardOf(ctxt);
    if (guard != nullptr) {
        if (guard->refused()) {
            Halt(ctxt);
            return;
        }
        // The open elements around this one, as libxml2 counts them.
        if (ctxt->nameNr > kMaxElementDepth) {
            Refuse(ctxt, *guard, "elements nested deeper than " + std::to_string(kMaxElementDepth));
            return;
        }
    }
    xmlSAX2StartElementNs(userData, localName, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
}

// The first fatal error of a strict parse, or else the last error; `fallback` without one.
std::string ParseError(xmlParserCtxt* context, const ParseGuard& guard, const char* fallback) {
    if (!guard.firstFatal.empty()) return guard.firstFatal;
    const xmlError* error = xmlCtxtGetLastError(context);
    if (error == nullptr || error->message == nullptr) return fallback;
    return Described(*error);
}

bool IsBlank(const xmlChar* text) {
    if (text == nullptr) return true;
    for (; *text != 0; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
    }
    return true;
}

void AppendUtf8(std::string& out, unsigned int cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One reference in an entity's replacement text: "&#...;" or "&name;".
struct Reference {
    bool isChar = false;
    unsigned int codePoint = 0;
    std::string name;
};

// `p` stands on '&'; on success it moves past the ';'.
bool ReadReference(const xmlChar*& p, Reference& ref) {
    const xmlChar* q = p + 1;
    if (*q == '#') {
        ++q;
        bool hex = (*q == 'x');
        if (hex) ++q;
        unsigned long value = 0;
        const xmlChar* digits = q;
        for (; *q != ';'; ++q) {
            int digit;
            if (*q >= '0' && *q <= '9') {
                digit = *q - '0';
            } else if (hex && *q >= 'a' && *q <= 'f') {
                digit = *q - 'a' + 10;
            } else if (hex && *q >= 'A' && *q <= 'F') {
                digit = *q - 'A' + 10;
            } else {
                return false;
            }
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF) return false;
        }
        if (q == digits || !utf8::IsXMLChar(static_cast<unsigned long>(value))) return false;
        ref.isChar = true;
        ref.codePoint = static_cast<unsigned int>(value);
    } else {
        const xmlChar* start = q;
        while (*q != ';' && *q != 0 && *q != '&' && *q != '<') ++q;
        if (*q != ';' || q == start) return false;
        ref.isChar = false;
        ref.name.assign(reinterpret_cast<const char*>(start), q - start);
    }
    p = q + 1;
    return true;
}

// Past the CDATA section, comment or processing instruction that starts at `p` (a '<'), whose
// text is never read for references; just past the '<' for any other markup.
const xmlChar* PastUnparsed(const xmlChar* p) {
    const char* text = C(p);
    const char* terminator = nullptr;
    if (std::strncmp(text, "<![CDATA[", 9) == 0) {
        terminator = "]]>";
    } else if (std::strncmp(text, "<!--", 4) == 0) {
        terminator = "-->";
    } else if (std::strncmp(text, "<?", 2) == 0) {
        terminator = "?>";
    } else {
        return p + 1;
    }
    const char* found = std::strstr(text + 2, terminator);
    return found != nullptr ? p + (found - text) + std::strlen(terminator) : p + std::strlen(text);
}

// Links `node` (free) as the last child of `parent`, by hand, as InsertBefore does.
void AppendChild(xmlNode* parent, xmlNode* node) {
    node->parent = parent;
    node->prev = parent->last;
    node->next = nullptr;
    if (parent->last != nullptr) {
        parent->last->next = node;
    } else {
        parent->children = node;
    }
    parent->last = node;
}

// Links `node` (free) just before `at`, by hand: xmlAddPrevSibling merges neighbouring texts
// and frees the node it was given.
void InsertBefore(xmlNode* at, xmlNode* node) {
    node->parent = at->parent;
    node->prev = at->prev;
    node->next = at;
    if (at->prev != nullptr) {
        at->prev->next = node;
    } else if (at->parent != nullptr) {
        at->parent->children = node;
    }
    at->prev = node;
}

// Replaces the entity references libxml2 left in the tree by what they stand for, after
// checking that the whole expansion stays within the bound. External and undeclared entities
// are never loaded: their references are dropped, and noted. In time linear in the references
// and in the text they give.
class EntityExpander {
public:
    EntityExpander(xmlDoc* doc, std::size_t inputSize, DroppedNames& dropped)
        : doc_(doc), limit_(ExpansionLimit(inputSize)), dropped_(dropped) {
        total_ = inputSize;
    }

    // False with `refused` set when the bound refuses the document: its expansion, or the
    // expansion of a reference that recovery dropped (which would have passed the bound on a
    // road that read it), passes the limit, or its entities loop.
    bool run(std::string& error, bool& refused) {
        refused = false;
        Found found;
        gather(reinterpret_cast<xmlNode*>(doc_), found);
        for (const std::string& name : dropped_.names()) {
            xmlEntity* ent = xmlGetDocEntity(doc_, X(name));
            if (Expandable(ent)) found.named.push_back(ent);
        }
        for (xmlEntity* ent : found.named) {
            std::size_t length = 0;
            if (!measure(ent, length)) {
                refused = looped_;
                return fail(error);
            }
            total_ = Add(total_, length);
            if (total_ > limit_) {
                refused = true;
                return fail(error, "entity expansion exceeds the limit");
            }
        }
        if (!expandAll(found)) return fail(error);
        return true;
    }

private:
    bool fail(std::string& error, const char* why = nullptr) {
        error = why != nullptr ? why : (why_.empty() ? "entity expansion failed" : why_);
        return false;
    }

    // The entity a reference names: libxml2 links it to the reference when it is declared.
    xmlEntity* entityOf(const xmlNode* ref) const {
        if (ref->children != nullptr && ref->children->type == XML_ENTITY_DECL)
            return reinterpret_cast<xmlEntity*>(ref->children);
        return xmlGetDocEntity(doc_, ref->name);
    }

    // An entity by name, noting a reference whose text is dropped.
    xmlEntity* lookUp(const xmlChar* name) {
        xmlEntity* ent = xmlGetDocEntity(doc_, name);
        if (!Expandable(ent)) dropped_.note(name);
        return ent;
    }
    xmlEntity* lookUp(const xmlNode* ref) {
        xmlEntity* ent = entityOf(ref);
        if (!Expandable(ent)) dropped_.note(ref->name);
        return ent;
    }

    // What the expansion works on, found in one walk of the tree.
    struct Found {
        std::vector<xmlNode*> markup;      // references in content to entities with markup
        std::vector<xmlNode*> parents;     // elements whose text is joined or dropped
        std::vector<xmlAttr*> attributes;  // attributes whose values hold references
        std::vector<xmlEntity*> named;     // the entity of every reference (null: none)
    };

    // A reference among `parent`'s children (an element's, or an attribute's); `listed` says
    // whether `parent` is listed already.
    void gatherReference(xmlNode* ref, xmlNode* parent, bool& listed, Found& found) {
        xmlEntity* ent = entityOf(ref);
        found.named.push_back(ent);
        if (parent->type == XML_ATTRIBUTE_NODE) {
            if (!listed) found.attributes.push_back(reinterpret_cast<xmlAttr*>(parent));
            listed = true;
        } else if (hasMarkup(ent)) {
            found.markup.push_back(ref);
        } else {
            if (!listed) found.parents.push_back(parent);
            listed = true;
        }
    }

    // An element's or attribute's children. An element whose text needs joining or dropping (a
    // reference, text beside text, white space alone) is listed among the parents.
    void gatherChildren(xmlNode* parent, Found& found, std::vector<xmlNode*>& elements) {
        bool listed = false;
        bool afterText = false;
        for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (child->type == XML_ENTITY_REF_NODE) {
                gatherReference(child, parent, listed, found);
            } else if (child->type == XML_ELEMENT_NODE) {
                elements.push_back(child);
            } else if (child->type == XML_TEXT_NODE && parent->type == XML_ELEMENT_NODE &&
                       !listed && (afterText || IsBlank(child->content))) {
                found.parents.push_back(parent);
                listed = true;
            }
            afterText = child->type == XML_TEXT_NODE;
        }
    }

    // Every reference in a subtree (or `top` itself), in element content and attribute values.
    void gather(xmlNode* top, Found& found) {
        if (top->type == XML_ENTITY_REF_NODE) {
            bool listed = false;
            if (top->parent != nullptr) gatherReference(top, top->parent, listed, found);
            return;
        }
        if (top->type != XML_ELEMENT_NODE && top->type != XML_DOCUMENT_NODE) return;
        std::vector<xmlNode*> elements{top};
        while (!elements.empty()) {
            xmlNode* node = elements.back();
            elements.pop_back();
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next)
                    gatherChildren(reinterpret_cast<xmlNode*>(attr), found, elements);
            }
            gatherChildren(node, found, elements);
        }
    }

    // Length of an entity's expansion, saturated just past the limit; false on a loop or a
    // malformed reference.
    bool measure(xmlEntity* ent, std::size_t& length) {
        length = 0;
        if (!Expandable(ent)) return true;
        if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
            length = static_cast<std::size_t>(ent->length);
            return true;
        }
        auto known = lengths_.find(ent);
        if (known != lengths_.end()) {
            length = known->second;
            return true;
        }
        if (!active_.insert(ent).second) {
            why_ = std::string("entity loop at '") + C(ent->name) + "'";
            looped_ = true;
            return false;
        }
        std::size_t sum = 0;
        for (const xmlChar* p = ent->content; p != nullptr && *p != 0 && sum <= limit_;) {
            if (*p == '<') {
                // A CDATA section, comment or processing instruction holds no reference.
                const xmlChar* end = PastUnparsed(p);
                sum = Add(sum, static_cast<std::size_t>(end - p));
                p = end;
                continue;
            }
            if (*p != '&') {
                ++sum;
                ++p;
                continue;
            }
            Reference ref;
            if (!ReadReference(p, ref)) {
                why_ = std::string("bad reference in entity '") + C(ent->name) + "'";
                return false;
            }
            std::size_t inner = 4;
            if (!ref.isChar && !measure(xmlGetDocEntity(doc_, X(ref.name)), inner)) return false;
            sum = Add(sum, inner);
        }
        active_.erase(ent);
        length = std::min(sum, limit_ + 1);
        lengths_[ent] = length;
        return true;
    }

    // Whether an entity's replacement text holds markup, directly or through another entity.
    bool hasMarkup(xmlEntity* ent) {
        if (!Expandable(ent) || ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) return false;
        // Most references name the entity the last one named.
        if (ent == lastAsked_) return lastAnswer_;
        auto known = markup_.find(ent);
        if (known != markup_.end()) {
            lastAsked_ = ent;
            lastAnswer_ = known->second;
            return lastAnswer_;
        }
        bool found = false;
        for (const xmlChar* p = ent->content; p != nullptr && *p != 0 && !found;) {
            if (*p == '<') {
                found = true;
            } else if (*p == '&') {
                Reference ref;
                if (!ReadReference(p, ref)) break;
                if (!ref.isChar) found = hasMarkup(xmlGetDocEntity(doc_, X(ref.name)));
                continue;
            }
            ++p;
        }
        markup_[ent] = found;
        lastAsked_ = ent;
        lastAnswer_ = found;
        return found;
    }

    // The text an entity stands for; in an attribute, literal white space becomes blanks.
    bool expandText(xmlEntity* ent, bool inAttribute, std::string& out) {
        if (!Expandable(ent)) return true;
        if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
            out.append(C(ent->content));
            return true;
        }
        auto& cache = inAttribute ? attributeTexts_ : contentTexts_;
        auto known = cache.find(ent);
        if (known != cache.end()) {
            out += known->second;
            return true;
        }
        std::string text;
        for (const xmlChar* p = ent->content; p != nullptr && *p != 0;) {
            if (*p == '<') {
                why_ = std::string("markup of entity '") + C(ent->name) + "' in a value";
                return false;
            }
            if (*p == '&') {
                Reference ref;
                if (!ReadReference(p, ref)) return false;
                if (ref.isChar) {
                    AppendUtf8(text, ref.codePoint);
                } else if (!expandText(lookUp(X(ref.name)), inAttribute, text)) {
                    return false;
                }
                continue;
            }
            char c = static_cast<char>(*p++);
            if (inAttribute && (c == '\t' || c == '\n' || c == '\r')) c = ' ';
            text += c;
        }
        out += text;
        cache.emplace(ent, std::move(text));
        return true;
    }

    // Markup first, whose copies may hold references of their own; then each element's runs of
    // text and text references, joined into one text node each (no node per reference, and no
    // node freed that a list still names); then attribute values.
    bool expandAll(Found& found) {
        while (!found.markup.empty()) {
            std::vector<xmlNode*> markup;
            markup.swap(found.markup);
            for (xmlNode* ref : markup) {
                if (!expandMarkup(ref, found)) return false;
            }
        }
        for (xmlNode* parent : found.parents) {
            if (!expandTexts(parent)) return false;
        }
        for (xmlAttr* attr : found.attributes) {
            if (!expandAttribute(attr)) return false;
        }
        return true;
    }

    // The entity's nodes as libxml2 parsed them in place of `ref`; what their references need
    // goes to `found` (their expansion was measured with the entity's).
    bool expandMarkup(xmlNode* ref, Found& found) {
        xmlEntity* ent = entityOf(ref);
        if (ent->children == nullptr) {
            why_ = std::string("entity '") + C(ent->name) + "' could not be expanded";
            return false;
        }
        xmlNode* copies = xmlDocCopyNodeList(doc_, ent->children);
        if (copies == nullptr) return false;
        for (xmlNode* copy = copies; copy != nullptr;) {
            xmlNode* next = copy->next;
            InsertBefore(ref, copy);
            gather(copy, found);
            copy = next;
        }
        found.parents.push_back(ref->parent);  // its copies' text may join or be blank
        xmlUnlinkNode(ref);
        xmlFreeNode(ref);
        return true;
    }

    // Each run of text and text references among `parent`'s children becomes one text node, or
    // none when it is white space alone, in one pass over them: the run's first text node takes
    // the text, the rest go as they are read.
    bool expandTexts(xmlNode* parent) {
        xmlNode* keep = nullptr;  // the run's first text node, if it began with one
        bool joining = false;     // whether `text` holds the run's text so far
        std::string text;
        // Ends the run before `next` (null: at the end of the children).
        auto finish = [&](xmlNode* next) {
            const bool joined = joining;
            xmlNode* first = keep;
            keep = nullptr;
            joining = false;
            if (!joined) {
                if (first != nullptr && IsBlank(first->content)) {
                    xmlUnlinkNode(first);
                    xmlFreeNode(first);
                }
                return true;
            }
            if (IsBlank(X(text))) {
                if (first != nullptr) {
                    xmlUnlinkNode(first);
                    xmlFreeNode(first);
                }
                return true;
            }
            if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
            if (first != nullptr) {
                xmlNodeSetContentLen(first, X(text), static_cast<int>(text.size()));
                return first->content != nullptr;
            }
            xmlNode* node = xmlNewDocTextLen(doc_, X(text), static_cast<int>(text.size()));
            if (node == nullptr) return false;
            if (next != nullptr) {
                InsertBefore(next, node);
            } else {
                AppendChild(parent, node);
            }
            return true;
        };
        auto join = [&] {
            if (joining) return;
            joining = true;
            text.assign(keep != nullptr ? C(keep->content) : "");
        };
        for (xmlNode* child = parent->children; child != nullptr;) {
            xmlNode* next = child->next;
            if (child->type == XML_TEXT_NODE) {
                if (keep == nullptr && !joining) {
                    keep = child;
                } else {
                    join();
                    text.append(C(child->content));
                    xmlUnlinkNode(child);
                    xmlFreeNode(child);
                }
            } else if (child->type == XML_ENTITY_REF_NODE && !hasMarkup(entityOf(child))) {
                join();
                if (!expandText(lookUp(child), false, text)) return false;
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (!finish(child)) {
                return false;
            }
            child = next;
        }
        return finish(nullptr);
    }

    bool expandAttribute(xmlAttr* attr) {
        std::string value;
        for (xmlNode* child = attr->children; child != nullptr; child = child->next) {
            if (child->type == XML_ENTITY_REF_NODE) {
                if (!expandText(lookUp(child), true, value)) return false;
            } else if (child->content != nullptr) {
                value += C(child->content);
            }
        }
        xmlNode* text = xmlNewDocTextLen(doc_, X(value), static_cast<int>(value.size()));
        if (text == nullptr) return false;
        xmlFreeNodeList(attr->children);
        text->parent = reinterpret_cast<xmlNode*>(attr);
        attr->children = attr->last = text;
        return true;
    }

    xmlDoc* doc_;
    std::size_t limit_;
    DroppedNames& dropped_;
    std::size_t total_ = 0;
    std::string why_;
    bool looped_ = false;
    xmlEntity* lastAsked_ = nullptr;
    bool lastAnswer_ = false;
    std::unordered_map<xmlEntity*, std::size_t> lengths_;
    std::unordered_map<xmlEntity*, bool> markup_;
    std::unordered_map<xmlEntity*, std::string> contentTexts_;
    std::unordered_map<xmlEntity*, std::string> attributeTexts_;
    std::unordered_set<xmlEntity*> active_;
};

// Joins a run of neighbouring text nodes into its first, in one copy (xmlNodeAddContent would
// measure the growing text again at every join); false when the joined text cannot be held.
bool JoinTexts(xmlNode* first) {
    std::size_t total = 0;
    for (xmlNode* node = first; node != nullptr && node->type == XML_TEXT_NODE; node = node->next)
        total = Add(total, static_cast<std::size_t>(xmlStrlen(node->content)));
    if (total > static_cast<std::size_t>(INT_MAX)) return false;
    std::string joined;
    joined.reserve(total);
    for (xmlNode* node = first; node != nullptr && node->type == XML_TEXT_NODE; node = node->next)
        joined.append(C(node->content));
    while (first->next != nullptr && first->next->type == XML_TEXT_NODE) {
        xmlNode* next = first->next;
        xmlUnlinkNode(next);
        xmlFreeNode(next);
    }
    xmlNodeSetContentLen(first, X(joined), static_cast<int>(joined.size()));
    return first->content != nullptr || joined.empty();
}

// Joins neighbouring text nodes (left by expansion) and drops white-space-only text from
// element content. Runs before any handle is given out, so freeing nodes here is safe.
bool NormaliseText(xmlDoc* doc) {
    std::vector<xmlNode*> stack;
    for (xmlNode* child = doc->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
    }
    while (!stack.empty()) {
        xmlNode* element = stack.back();
        stack.pop_back();
        for (xmlNode* child = element->children; child != nullptr;) {
            if (child->type == XML_TEXT_NODE) {
                if (child->next != nullptr && child->next->type == XML_TEXT_NODE &&
                    !JoinTexts(child))
                    return false;
                xmlNode* next = child->next;
                if (IsBlank(child->content)) {
                    xmlUnlinkNode(child);
                    xmlFreeNode(child);
                }
                child = next;
                continue;
            }
            if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
            child = child->next;
        }
    }
    return true;
}

bool HasDocumentType(const xmlDoc* doc) {
    return doc->intSubset != nullptr || doc->extSubset != nullptr;
}

bool IsBlankByte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the bytes at `q` begin what MayHoldBlankText looks for.
bool BlankTextMayStartAt(const unsigned char* q, const unsigned char* end) {
    switch (*q) {
        case '&':
            return q + 1 < end && q[1] == '#';
        case '<':
            return q + 2 < end && q[1] == '!' && q[2] == '[';
        case '>': {
            const unsigned char* r = q + 1;
            if (r == end || !IsBlankByte(*r)) return false;
            while (r < end && IsBlankByte(*r)) ++r;
            return r < end && *r == '<';
        }
        default:
            return false;
    }
}

// Whether UTF-8 markup may hold a text node that NormaliseText drops: one made only of white
// space. Such text is literal white space between a '>' and a '<', or it comes from a character
// reference ("&#") or a CDATA section ("<!["), entities aside. False proves there is none.
bool MayHoldBlankText(const char* data, std::size_t size) {
    const auto* q = reinterpret_cast<const unsigned char*>(data);
    const auto* end = q + size;
#ifdef __SSE2__
    // Sixteen bytes at a time: each byte beside the one after it.
    const __m128i amp = _mm_set1_epi8('&'), hash = _mm_set1_epi8('#');
    const __m128i lt = _mm_set1_epi8('<'), bang = _mm_set1_epi8('!'), gt = _mm_set1_epi8('>');
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - q > 16; q += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, space), _mm_cmpeq_epi8(b, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, amp), _mm_cmpeq_epi8(b, hash)),
                         _mm_and_si128(_mm_cmpeq_epi8(a, lt), _mm_cmpeq_epi8(b, bang))),
            _mm_and_si128(_mm_cmpeq_epi8(a, gt), blank));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0;
             mask &= mask - 1) {
            if (BlankTextMayStartAt(q + __builtin_ctz(mask), end)) return true;
        }
    }
#endif
    for (; q < end; ++q)
        if (BlankTextMayStartAt(q, end)) return true;
    return false;
}

}  // namespace

bool ParseDocument(const char* data, std::size_t size, const char* encoding, bool recover,
                   DocPtr& out, std::string& error, bool dictionary,
                   std::vector<std::string>* dropped, ParseNotes* notes) {
    EnsureLibraryInitialized();
    if (dropped != nullptr) dropped->clear();
    ParseNotes ignored;
    ParseNotes& said = notes != nullptr ? *notes : ignored;
    said.refused = false;
    said.entityAmpersandsKept = false;
    if (size > static_cast<std::size_t>(INT_MAX)) {
        error = "document too large";
        said.refused = true;
        return false;
    }
    ParserCtxtPtr context(xmlNewParserCtxt());
    if (!context || context->sax == nullptr) {
        error = "out of memory";
        return false;
    }
    ParseGuard guard(size, dropped, said.keepEntityAmpersands);
    context->_private = &guard;
    context->sax->serror = RecordError;
    context->sax->resolveEntity = RefuseExternalEntity;
    context->sax->externalSubset = IgnoreExternalSubset;
    context->sax->getEntity = LookUpEntity;
    context->sax->getParameterEntity = LookUpParameterEntity;
    context->sax->entityDecl = DeclareEntity;
    context->sax->startElementNs = StartElement;

    int options = kParseOptions | (recover ? XML_PARSE_RECOVER : 0);
    // Recovery drops references to the predefined entities too; with this option they reach the
    // lookup that notes them, which still answers them first.
    if (recover && dropped != nullptr) options |= XML_PARSE_OLDSAX;
    // A strict parse of UTF-8 text may take the fast paths below.
    const bool fast = !recover && encoding != nullptr && std::strcmp(encoding, "UTF-8") == 0 &&
                      FastPathsEnabled();
    // Names in the document's dictionary and short texts inside their nodes: fewer allocations
    // to make and to free. Only for a document that is read, never built on, and whose nodes
    // never leave it (the caller's promise).
    if (fast && dictionary) options = (options & ~XML_PARSE_NODICT) | XML_PARSE_COMPACT;
    DocPtr doc(xmlCtxtReadMemory(context.get(), data != nullptr ? data : "", static_cast<int>(size),
                                 nullptr, encoding, options));
    said.entityAmpersandsKept = guard.entityAmpersandsKept;
    // A refusal holds on every road: recovery never reads what a bound refused.
    if (guard.refused()) {
        error = !guard.refusal.empty() ? guard.refusal : guard.lost;
        said.refused = true;
        return false;
    }
    if (!doc) {
        error = ParseError(context.get(), guard, "the text is not an XML document");
        return false;
    }
    if (!recover && (!context->wellFormed || !context->nsWellFormed)) {
        error = ParseError(context.get(), guard, "the document is not well-formed");
        return false;
    }
    if (xmlDocGetRootElement(doc.get()) == nullptr) {
        error = ParseError(context.get(), guard, "the document has no root element");
        return false;
    }
    // Without a document type declaration no entity reference is left in the tree: libxml2
    // substitutes the predefined and character references itself and refuses undeclared ones.
    // Then nothing joins text either, and only blank text can be left for NormaliseText.
    const bool noEntities = fast && !HasDocumentType(doc.get());
    // The expansion joins and drops text as NormaliseText would, on its own walk of the tree.
    if (!noEntities) {
        EntityExpander expander(doc.get(), size, guard.dropped);
        if (!expander.run(error, said.refused)) return false;
    } else if (MayHoldBlankText(data, size) && !NormaliseText(doc.get())) {
        error = "a text is too long";
        said.refused = true;
        return false;
    }
    // IDs would tie attributes to this document's table while nodes move, are detached and
    // outlive it; no query of the system looks them up.
    if (doc->ids != nullptr) {
        xmlFreeIDTable(static_cast<xmlIDTablePtr>(doc->ids));
        doc->ids = nullptr;
    }
    out = std::move(doc);
    return true;
}

// ---------------------------------------------------------------------------------------------
// XPath

namespace {
const char* XPathErrorText(int code) {
    static const char* const kTexts[] = {
        "Ok",
        "Number encoding",
        "Unfinished literal",
        "Start of literal",
        "Expected $ for variable reference",
        "Undefined variable",
        "Invalid predicate",
        "Invalid expression",
        "Missing closing curly brace",
        "Unregistered function",
        "Invalid operand",
        "Invalid type",
        "Invalid number of arguments",
        "Invalid context size",
        "Invalid context position",
        "Memory allocation error",
        "Syntax error",
        "Resource error",
        "Sub resource error",
        "Undefined namespace prefix",
        "Encoding error",
        "Char out of XML range",
    };
    int index = code - XML_XPATH_EXPRESSION_OK;
    if (index > 0 && index < static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return kTexts[index];
    return "Invalid expression";
}
}  // namespace

QueryResult Evaluate(xmlDoc* doc, const std::string& query) {
    QueryResult result;
    XPathContextPtr context(xmlXPathNewContext(doc));
    if (!context) {
        result.failed = true;
        result.error = "out of memory";
        return result;
    }
    context->error = IgnoreError;
    context->node = reinterpret_cast<xmlNode*>(doc);
    XPathObjectPtr object(xmlXPathEvalExpression(X(query), context.get()));
    if (!object) {
        result.failed = true;
        result.error = XPathErrorText(context->lastError.code);
        return result;
    }
    if (object->type != XPATH_NODESET) {
        result.failed = true;
        result.error = "the expression does not select nodes";
        return result;
    }
    result.nodes.reset(xmlXPathNodeSetCreate(nullptr));
    if (!result.nodes) {
        result.failed = true;
        result.error = "out of memory";
        return result;
    }
    // A snapshot without namespace nodes: those are copies libxml2 frees with the set, and
    // nothing in a node handle's life may depend on a set.
    xmlNodeSet* found = object->nodesetval;
    for (int i = 0; found != nullptr && i < found->nodeNr; ++i) {
        xmlNode* node = found->nodeTab[i];
        if (node != nullptr && node->type != XML_NAMESPACE_DECL)
            xmlXPathNodeSetAddUnique(result.nodes.get(), node);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Values and markup

bool StringValue(const xmlNode* node, std::string& value) {
    if (node == nullptr) return false;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_DOCUMENT_NODE:
            break;
        default:
            return false;
    }
    XmlCharPtr content(xmlNodeGetContent(node));
    if (!content) {
        // Only a comment or instruction with nothing in it has no content.
        if (node->type != XML_PI_NODE && node->type != XML_COMMENT_NODE &&
            node->type != XML_TEXT_NODE)
            return false;
        value.clear();
        return true;
    }
    value = C(content.get());
    return true;
}

namespace {
// Whether an element's subtree uses a namespace declared outside it.
bool UsesOuterNamespace(const xmlNode* top) {
    std::vector<const xmlNode*> stack{top};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type != XML_ELEMENT_NODE) continue;
        auto declaredInside = [top](const xmlNode* at, const xmlNs* ns) {
            for (const xmlNode* up = at; up != nullptr; up = up->parent) {
                if (up->type != XML_ELEMENT_NODE) break;
                for (const xmlNs* d = up->nsDef; d != nullptr; d = d->next) {
                    if (d == ns) return true;
                }
                if (up == top) break;
            }
            return false;
        };
        if (node->ns != nullptr && !declaredInside(node, node->ns)) return true;
        for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
            if (attr->ns != nullptr && !declaredInside(node, attr->ns)) return true;
        }
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            stack.push_back(child);
    }
    return false;
}

// The serialiser's sink. libxml2's own buffers grow by the exact size needed (its default
// allocation scheme, which we must not change), which costs quadratic time on large documents;
// a string grows geometrically.
int AppendToString(void* context, const char* data, int length) {
    try {
        static_cast<std::string*>(context)->append(data, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        return -1;
    }
}

bool Serialise(xmlNode* node, xmlDoc* doc, bool pretty, std::string& out) {
    std::string text;
    int options = XML_SAVE_NO_DECL | (pretty ? XML_SAVE_FORMAT : 0);
    xmlSaveCtxt* save = xmlSaveToIO(AppendToString, nullptr, &text, "UTF-8", options);
    if (save == nullptr) return false;
    long written = doc != nullptr ? xmlSaveDoc(save, doc) : xmlSaveTree(save, node);
    if (xmlSaveClose(save) < 0 || written < 0) return false;
    out = std::move(text);
    return true;
}
}  // namespace

bool NodeMarkup(xmlNode* node, std::string& xml) {
    if (node == nullptr) return false;
    std::string text;
    if (node->type == XML_ELEMENT_NODE && UsesOuterNamespace(node)) {
        // A copy declares the namespaces it uses, so the markup parses on its own.
        NodePtr copy(xmlDocCopyNode(node, nullptr, 1));
        if (!copy || !Serialise(copy.get(), nullptr, false, text)) return false;
    } else if (!Serialise(node, nullptr, false, text)) {
        return false;
    }
    if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
    xml = std::move(text);
    return true;
}

namespace {
// Attribute text the serialiser writes unchanged, whatever the document's encoding.
bool IsPlainAttributeText(const xmlChar* text) {
    for (; *text != 0; ++text) {
        const xmlChar c = *text;
        if (c < 0x20 || c > 0x7E || c == '<' || c == '>' || c == '&' || c == '"') return false;
    }
    return true;
}

// What libxml2's serialiser writes for text content: the three markup characters and the
// carriage return as references, everything else as it is.
void AppendEscapedText(std::string& out, const xmlChar* text) {
    const char* run = C(text);
    const char* p = run;
    for (; *p != 0; ++p) {
        const char* reference;
        switch (*p) {
            case '<':
                reference = "&lt;";
                break;
            case '>':
                reference = "&gt;";
                break;
            case '&':
                reference = "&amp;";
                break;
            case '\r':
                reference = "&#13;";
                break;
            default:
                continue;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        out.append(reference);
        run = p + 1;
    }
    out.append(run, static_cast<std::size_t>(p - run));
}

// Start tag of a plain element, with its attributes; false when the element is not plain.
bool AppendStartTag(std::string& out, const xmlNode* element) {
    if (element->ns != nullptr || element->nsDef != nullptr) return false;
    out += '<';
    out.append(C(element->name));
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns != nullptr) return false;
        const xmlNode* value = attr->children;
        const xmlChar* text = BAD_CAST "";
        if (value != nullptr) {
            if (value->next != nullptr || value->type != XML_TEXT_NODE ||
                value->name != xmlStringText || value->content == nullptr)
                return false;
            text = value->content;
        }
        if (!IsPlainAttributeText(text)) return false;
        out += ' ';
        out.append(C(attr->name));
        out.append("=\"");
        out.append(C(text));
        out += '"';
    }
    return true;
}
}  // namespace

bool PlainMarkup(const xmlNode* top, std::string& xml, std::size_t sizeHint) {
    if (top == nullptr || top->type != XML_ELEMENT_NODE) return false;
    // Read when the serialiser would be created, as it does.
    const bool emptyTags = xmlSaveNoEmptyTags == 0;
    std::string out;
    out.reserve(sizeHint);
    const xmlNode* node = top;
    for (;;) {
        bool descend = false;
        switch (node->type) {
            case XML_ELEMENT_NODE:
                if (!AppendStartTag(out, node)) return false;
                if (node->children != nullptr) {
                    out += '>';
                    descend = true;
                } else if (emptyTags) {
                    out.append("/>");
                } else {
                    out.append("></");
                    out.append(C(node->name));
                    out += '>';
                }
                break;
            case XML_TEXT_NODE:
                if (node->name != xmlStringText) return false;
                if (node->content != nullptr) AppendEscapedText(out, node->content);
                break;
            case XML_COMMENT_NODE:
                if (node->content != nullptr) {
                    out.append("<!--");
                    out.append(C(node->content));
                    out.append("-->");
                }
                break;
            default:
                return false;
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // Close the elements this node ends, up to the next sibling.
        while (node != top && node->next == nullptr) {
            node = node->parent;
            out.append("</");
            out.append(C(node->name));
            out += '>';
        }
        if (node == top) break;
        node = node->next;
    }
    xml = std::move(out);
    return true;
}

bool DocumentText(xmlDoc* doc, std::string& xml) {
    if (doc == nullptr) return false;
    std::string text;
    if (!Serialise(nullptr, doc, true, text)) return false;
    xml = std::move(text);
    return true;
}

bool IsContentChild(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return true;
        default:
            return false;
    }
}

bool IsXMLText(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned long cp;
        const std::size_t length = utf8::Decode(p, end, cp);
        if (length == 0 || !utf8::IsXMLChar(cp)) return false;
        p += length;
    }
    return true;
}

bool IsPlainName(const std::string& name) {
    // libxml2's name check lets bytes that are not UTF-8 through (and blanks after them).
    if (name.empty() || !IsXMLText(name)) return false;
    return xmlValidateName(X(name), 0) == 0 && xmlValidateNCName(X(name), 0) == 0;
}

}  // namespace xmlparser
}  // namespace ESKAUtils
