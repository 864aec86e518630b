/*
 * Routes host messages to registered handlers and sends the manager's own messages out through its
 * gateway. initialize attaches the host's callbacks and reads the applet's identity, which
 * sendMessage later uses to fill in missing source fields. Incoming messages go through
 * processMessage, which searches handler tables shared by every manager in the process. The Core,
 * Container, Applet and parent senders all end in the virtual sendMessage, so an override of it
 * sees their traffic too.
 */
#include "frame/ProcessMessageManager.h"

#include "frame/Logging.h"
#include "utils/ESKALog.h"
#include "utils/XMLParser.h"

// Registration keeps a name in at most one of the two text tables, erasing it from the other, so
// the latest text registration wins.
std::map<std::string, ProcessMessageManager::TextMapper::ClassData>
    ProcessMessageManager::mFunctionMapper;
std::map<std::string, ProcessMessageManager::BorrowedTextMapper::ClassData>
    ProcessMessageManager::mBorrowedTextMapper;
std::map<std::string, ProcessMessageManager::MessageMapper::ClassData>
    ProcessMessageManager::mFunctionMessageObjectMapper;
// Owns its managers through raw pointers: finalize deletes each one, so an entry must come from
// new and must not be deleted elsewhere while it is still listed.
std::map<std::string, ProcessMessageManager*> ProcessMessageManager::mInstances;

ProcessMessageManager::ProcessMessageManager() = default;
ProcessMessageManager::~ProcessMessageManager() = default;

// Returns 1 whatever the command line holds, since the parse result is not checked. A null command
// line is parsed as empty text.
int ProcessMessageManager::initialize(const char* commandLine,
                                      InitializationStructure* initStructure) {
    mGateway.registerHost(initStructure);
    // Set before the parser is used, so that lines logged while parsing can already reach the
    // host.
    ESKAUtils::SetLogger(
        initStructure != nullptr ? reinterpret_cast<void*>(initStructure->logCallback) : nullptr,
        nullptr);
    ESKAUtils::XMLParser parser;
    parser.initWithXMLString(commandLine != nullptr ? commandLine : "");
    parser.stringValueForXQuery("//CommandLineArguments/appletID", mAppletID);
    parser.stringValueForXQuery("//CommandLineArguments/appletVersion", mAppletVersion);
    parser.stringValueForXQuery("//CommandLineArguments/appletInstanceID", mAppletInstanceID);
    parser.stringValueForXQuery("//CommandLineArguments/appletDIR", mAppletDIR);
    std::string highDPI;
    parser.stringValueForXQuery("//CommandLineArguments/isHighDPI", highDPI);
    // Only the exact text "1" turns this on; "true" or " 1" leaves it false.
    mIsHighDPI = highDPI == "1";
    return 1;
}

int ProcessMessageManager::finalize(const char* /*arguments*/) {
    // Taken out first: a manager whose destructor removes itself finds nothing to remove, and
    // the walk never runs over an entry erased under it.
    std::map<std::string, ProcessMessageManager*> instances = std::move(mInstances);
    // A moved-from map is valid but its content is unspecified; clearing it guarantees that the
    // destructors below see an empty registry.
    mInstances.clear();
    for (auto& entry : instances) {
        ProcessMessageManager* manager = entry.second;
        entry.second = nullptr;
        // This may destroy the very object finalize runs on, if it is registered, so no member may
        // be touched after the loop.
        delete manager;
    }
    return 0;
}

// Lookups stop at the first one that returns true. The payload view is chosen by address, not by
// content: only a caller passing messageObject.xmlData itself gets xmlDataText(), which matters
// because that string may not have been filled when the handler borrows. An equal copy held in
// another string is viewed as it stands.
bool ProcessMessageManager::processMessage(const std::string& message, const std::string& xmlData,
                                           ProcessMessageOutput& output,
                                           const MessageObject& messageObject) {
    // A borrowing handler reads the message's own payload where it lies.
    const BorrowedText text =
        &xmlData == &messageObject.xmlData ? messageObject.xmlDataText() : BorrowedText(xmlData);
    if (TextMapper::callFunction(mFunctionMapper, message, xmlData, output, this)) return true;
    if (BorrowedTextMapper::callFunction(mBorrowedTextMapper, message, text, output, this))
        return true;
    if (TextMapper::callObjectFunction(mFunctionMapper, message, xmlData, output)) return true;
    if (BorrowedTextMapper::callObjectFunction(mBorrowedTextMapper, message, text, output))
        return true;
    // Tried last, so when a name has both a text and a message handler, a text lookup that
    // succeeds keeps the message handler from running.
    if (MessageMapper::callFunction(mFunctionMessageObjectMapper, message, messageObject, output,
                                    this))
        return true;
    FP_LOG(20, "ProcessMessageManager", "MethodNotFound", "WARN: %s message is not defined",
           message.c_str());
    return false;
}

bool ProcessMessageManager::borrowsText(const std::string& name) {
    return mBorrowedTextMapper.count(name) != 0;
}

// The pointer refers to a member, so it is valid only as long as this manager and must not be
// deleted.
ExternalGatewayBase* ProcessMessageManager::getExternalGateway() {
    return &mGateway;
}

// Fills the caller's object in place, each field on its own: a message with sourceID "X" and no
// version goes out as "X" with this applet's version.
std::string ProcessMessageManager::sendMessage(MessageObject& messageObject) {
    if (messageObject.sourceID.empty()) messageObject.sourceID = mAppletID;
    if (messageObject.sourceVersion.empty()) messageObject.sourceVersion = mAppletVersion;
    if (messageObject.sourceInstanceID.empty()) messageObject.sourceInstanceID = mAppletInstanceID;
    return mGateway.sendMessageToHost(messageObject);
}

namespace {
// Leaves the source fields alone, so that sendMessage can supply them.
MessageObject Outgoing(const char* targetType, const std::string& targetID,
                       const std::string& targetVersion, const std::string& message,
                       const std::string& xmlData, bool isAsync) {
    MessageObject m;
    m.targetType = targetType;
    m.targetID = targetID;
    m.targetVersion = targetVersion;
    m.message = message;
    m.xmlData = xmlData;
    m.isAsync = isAsync;
    return m;
}
}  // namespace

std::string ProcessMessageManager::sendSyncMessageToCore(const std::string& message,
                                                         const std::string& xmlData) {
    MessageObject m = Outgoing("Core", "", "", message, xmlData, false);
    return sendMessage(m);
}

// Differs from the synchronous form only in the isAsync flag; no thread is started here, and
// whatever sendMessage returns is still handed back.
std::string ProcessMessageManager::sendAsyncMessageToCore(const std::string& message,
                                                          const std::string& xmlData) {
    MessageObject m = Outgoing("Core", "", "", message, xmlData, true);
    return sendMessage(m);
}

std::string ProcessMessageManager::sendSyncMessageToContainer(const std::string& message,
                                                              const std::string& xmlData) {
    MessageObject m = Outgoing("Container", "", "", message, xmlData, false);
    return sendMessage(m);
}

std::string ProcessMessageManager::sendAsyncMessageToContainer(const std::string& message,
                                                               const std::string& xmlData) {
    MessageObject m = Outgoing("Container", "", "", message, xmlData, true);
    return sendMessage(m);
}

// The target is named by ID and version only; no target instance is set.
std::string ProcessMessageManager::sendSyncMessageToApplet(const std::string& targetID,
                                                           const std::string& targetVersion,
                                                           const std::string& message,
                                                           const std::string& xmlData) {
    MessageObject m = Outgoing("Applet", targetID, targetVersion, message, xmlData, false);
    return sendMessage(m);
}

std::string ProcessMessageManager::sendAsyncMessageToApplet(const std::string& targetID,
                                                            const std::string& targetVersion,
                                                            const std::string& message,
                                                            const std::string& xmlData) {
    MessageObject m = Outgoing("Applet", targetID, targetVersion, message, xmlData, true);
    return sendMessage(m);
}

// Asks Core for the parent once and keeps the answer for later calls. The ID alone marks it as
// known: a reply without relative_name leaves it empty, so the next call asks again. The caller's
// targetType is kept, while its target ID and version are replaced.
std::string ProcessMessageManager::sendMessageToParent(const MessageObject& messageObject) {
    if (mParentAppletID.empty()) {
        const std::string reply = sendSyncMessageToCore("GetAppletRelation", "");
        ESKAUtils::XMLParser parser;
        parser.initWithXMLString(reply);
        void* root = nullptr;
        parser.getRootNode(root);
        std::map<std::string, std::string> relation = parser.getMapFromNode(root);
        // Indexing a missing key yields an empty string rather than failing.
        mParentAppletID = relation["relative_name"];
        mParentAppletVersion = relation["relative_version"];
    }
    // Copied because the argument is const, while the target is rewritten here and sendMessage
    // writes the source fields.
    MessageObject copy(messageObject);
    copy.targetID = mParentAppletID;
    copy.targetVersion = mParentAppletVersion;
    return sendMessage(copy);
}

// The empty target is a placeholder that the overload taking a MessageObject overwrites with the
// parent's identity.
std::string ProcessMessageManager::sendMessageToParent(const std::string& message,
                                                       const std::string& xmlData, bool isAsync) {
    MessageObject m = Outgoing("Applet", "", "", message, xmlData, isAsync);
    return sendMessageToParent(m);
}

ProcessMessageManager* ProcessMessageManager::createNewInstance() {
    return nullptr;
}
