// Sync status for other programs: their questions whether font sync is on, and
// their requests to turn it on or off, answered through the command center to
// the program that asked.
#include <map>
#include <string>

#include "fontspanel/FontsAppMessageManager.h"
#include "frame/Logging.h"
#include "hostclients/CmdCntrClient.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";
const char* const kStatusAnswer = "vtrproduct.fonts.getGlyphoraFontsSyncStatusResponse";
// Carries the immediate answers to a change request as well as those sent later for a pending one.
const char* const kChangeAnswer = "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse";

// The answer document: request-id, then sync (status answers only) and status,
// then on failure an error element carrying the error word.
std::string BuildAnswer(const std::string& requestId, const std::string* sync,
                        const std::string* errorWord) {
    // A null errorWord means success. For id "7" with sync "on" the document holds request-id 7,
    // sync on and status success. With an error word, sync is left out even if the caller passes
    // it.
    std::string xml;
    ESKAUtils::XMLParser parser;
    // The caller gets an empty string when the skeleton document cannot be built.
    if (!parser.initWithXMLString("<response></response>")) return xml;
    void* root = nullptr;
    parser.getRootNode(root);
    parser.addChildToNode("request-id", requestId, root);
    if (errorWord == nullptr) {
        if (sync != nullptr) parser.addChildToNode("sync", *sync, root);
        parser.addChildToNode("status", "success", root);
    } else {
        parser.addChildToNode("status", "failure", root);
        void* error = nullptr;
        // This call also hands back the new element, which the two attribute calls below need as
        // their target.
        parser.addChildToNode("error", "", root, error);
        parser.addAttributeToNode(error, "id", *errorWord);
        parser.addAttributeToNode(error, "msg", "");
    }
    parser.getXMLString(xml);
    return xml;
}

// Addresses the answer by the source id and version of the request it belongs to. With no client
// the answer is dropped without a log entry, and the handlers still return their usual result.
void SendToRequester(CmdCntrClient* client, const char* message, const std::string& xml,
                     const MessageObject& request) {
    if (client == nullptr) return;
    client->sendMessageToCmdCntr(message, xml, request.sourceID, request.sourceVersion, "");
}

}  // namespace

// An answer under one of the panel's ids would be taken for the panel's own, so another program
// may not use them.
bool FontsAppMessageManager::isPanelRequestId(const std::string& id) {
    return id == kSyncOnRequestId || id == kSyncOffRequestId || id == kOfflineModeRequestId;
}

// The first condition that holds decides the word, so the order of the tests is part of the
// answer: a user who is signed out while the sync process is down gets "SignInPending", not
// "UnresponsivePlugin". "UnknownError" is the word when none of these states explains the failure,
// for example when a pending request is replaced while sync is otherwise ready.
std::string FontsAppMessageManager::getFontsPanelErrorState() {
    FP_LOG(30, kComponent, "", "Inside getFontsPanelErrorState");
    if (!fontsEnabledForUser) return "FontsDisabledForUser";
    if (!isSignedIn) return "SignInPending";
    if (!syncProcessRunning) return "UnresponsivePlugin";
    if (!awaitingPrefsResponse) return "UnknownError";
    return "Waiting";
}

// Answers at once from the current flags and leaves nothing pending. "Failure" is returned when no
// answer could be addressed, because the XML did not load or had no request-id. Once an answer has
// been passed on, the result is "Success", even if that answer reports an error.
ProcessMessageOutput FontsAppMessageManager::getGlyphoraFontsSyncStatusRequestHandler(
    const MessageObject& request) {
    FP_LOG(30, kComponent, "", "Handling getGlyphoraFontsSyncStatusRequest from external process");
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(request.xmlData)) {
        FP_LOG(30, kComponent, "", "XML failed to load");
        return ProcessMessageOutput("Failure");
    }
    std::string id;
    parser.stringValueForXQuery("//request/request-id", id);
    if (id.empty()) {
        FP_LOG(30, kComponent, "", "Request-Id Field Empty, Returning");
        return ProcessMessageOutput("Failure");
    }

    std::string xml;
    if (isPanelRequestId(id)) {
        FP_LOG(30, kComponent, "", "Request-Id %s is reserved for the panel's own requests",
               id.c_str());
        const std::string word = "UnknownError";
        xml = BuildAnswer(id, nullptr, &word);
    } else if (syncProcessRunning && isSignedIn) {
        const std::string sync = isSyncOff ? "off" : "on";
        xml = BuildAnswer(id, &sync, nullptr);
    } else {
        const std::string word = getFontsPanelErrorState();
        xml = BuildAnswer(id, nullptr, &word);
    }
    SendToRequester(cmdCntrClient, kStatusAnswer, xml, request);
    return ProcessMessageOutput("Success");
}

// Malformed requests return "Failure" and get no answer message. The value of sync is checked
// before the reserved ids, so a panel id with a bad sync value also ends without an answer. From
// there on the requester is answered now, or its request is stored until the engine's answer.
ProcessMessageOutput FontsAppMessageManager::setGlyphoraFontsSyncStatusRequestHandler(
    const MessageObject& request) {
    FP_LOG(30, kComponent, "", "Handling setGlyphoraFontsSyncStatusRequest from external process");
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(request.xmlData)) {
        FP_LOG(30, kComponent, "", "XML Parsing Failed");
        return ProcessMessageOutput("Failure");
    }
    std::string id;
    parser.stringValueForXQuery("//request/request-id", id);
    if (id.empty()) {
        FP_LOG(30, kComponent, "", "Request-Id is empty, Returning");
        return ProcessMessageOutput("Failure");
    }
    std::string sync;
    parser.stringValueForXQuery("//request/sync", sync);
    if (sync.empty()) {
        FP_LOG(30, kComponent, "", "Sync Field is empty, Returning");
        return ProcessMessageOutput("Failure");
    }
    if (sync != "on" && sync != "off") {
        FP_LOG(30, kComponent, "", "Undefined Sync Value");
        return ProcessMessageOutput("Failure");
    }

    if (isPanelRequestId(id)) {
        FP_LOG(30, kComponent, "", "Request-Id %s is reserved for the panel's own requests",
               id.c_str());
        const std::string word = "UnknownError";
        SendToRequester(cmdCntrClient, kChangeAnswer, BuildAnswer(id, nullptr, &word), request);
        return ProcessMessageOutput("Success");
    }

    const bool wantOff = sync == "off";
    // These are the states getFontsPanelErrorState has words for, so the failure sent here names
    // its cause: with preferences still awaited and the other flags in order, the word is
    // "Waiting".
    if (!syncProcessRunning || !isSignedIn || awaitingPrefsResponse || !fontsEnabledForUser) {
        // Answered directly, without an entry in extProcessRequests, so there is nothing to remove
        // later.
        setGlyphoraFontsSyncStatusResponeHandler(false, id, request);
    } else if (wantOff == isSyncOff.load()) {
        // Sync is already in the wanted state, for example "off" while isSyncOff is true, so the
        // engine is not asked and success goes out now.
        setGlyphoraFontsSyncStatusResponeHandler(true, id, request);
    } else if (wantOff) {
        // Stored before the engine is asked, so that its answer can be matched to a requester
        // however soon it comes.
        addExtProcessRequest(id, request, "OFF");
        SyncOffRequestByExternalProcess(id);
    } else {
        addExtProcessRequest(id, request, "ON");
        SyncOnRequestByExternalProcess(id);
    }
    return ProcessMessageOutput("Success");
}

// Sends the answer but leaves the pending entry alone. Callers holding an entry remove it first,
// or a second answer could follow. The error word is read from the flags at this moment, not from
// when the request arrived.
void FontsAppMessageManager::setGlyphoraFontsSyncStatusResponeHandler(
    bool success, const std::string& requestId, const MessageObject& request) {
    FP_LOG(30, kComponent, "", "Handling setGlyphoraFontsSyncStatusRespone for external process");
    std::string xml;
    if (success) {
        xml = BuildAnswer(requestId, nullptr, nullptr);
    } else {
        const std::string word = getFontsPanelErrorState();
        xml = BuildAnswer(requestId, nullptr, &word);
    }
    SendToRequester(cmdCntrClient, kChangeAnswer, xml, request);
}

void FontsAppMessageManager::addExtProcessRequest(const std::string& requestId,
                                                  const MessageObject& request,
                                                  const std::string& state) {
    // An entry is valid while its id is pending under the sequence number it was
    // stored with; the sync engine's answers and sign-out remove entries without
    // touching the order.
    auto isCurrent = [this](const std::pair<std::string, uint64_t>& item) {
        // If id "a" was stored under 5, removed, and stored again under 9, the order holds both
        // pairs. Only the pair with 9 matches, so the old position cannot make the newer request
        // look like the oldest.
        auto seq = extProcessRequestSequence.find(item.first);
        return extProcessRequests.count(item.first) != 0 &&
               seq != extProcessRequestSequence.end() && seq->second == item.second;
    };

    // Every requester is answered exactly once: the one a new request under its id replaces
    // is answered failure now, since the engine's answer will go to the new one.
    const auto replaced = extProcessRequests.find(requestId);
    if (replaced != extProcessRequests.end()) {
        FP_LOG(30, kComponent, "",
               "A new request of another program replaces the pending one under %s: answering it",
               requestId.c_str());
        // A copy, because the erase below destroys the entry that still names the old requester.
        const ExtProcessInfo old = replaced->second;
        extProcessRequests.erase(replaced);
        extProcessRequestSequence.erase(requestId);
        setGlyphoraFontsSyncStatusResponeHandler(false, requestId, old.requestMessage);
    }

    // Tested after the replacement above, which has already freed a place, so reusing a pending id
    // does not push out another program's request.
    if (extProcessRequests.size() >= kMaxExtProcessRequests) {
        while (!extProcessRequestOrder.empty() && !isCurrent(extProcessRequestOrder.front()))
            extProcessRequestOrder.pop_front();
        if (!extProcessRequestOrder.empty()) {
            const std::string oldest = extProcessRequestOrder.front().first;
            extProcessRequestOrder.pop_front();
            FP_LOG(30, kComponent, "",
                   "Too many pending requests of other programs: answering the "
                   "oldest, %s",
                   oldest.c_str());
            // The front pair passed isCurrent, so the entry exists and the index operator does not
            // create an empty one.
            const ExtProcessInfo dropped = extProcessRequests[oldest];
            extProcessRequests.erase(oldest);
            extProcessRequestSequence.erase(oldest);
            setGlyphoraFontsSyncStatusResponeHandler(false, oldest, dropped.requestMessage);
        }
    }

    // The answer needs only the sender; the rest of the request is not kept.
    ExtProcessInfo info;
    info.requestedState = state;
    info.requestMessage.sourceID = request.sourceID;
    info.requestMessage.sourceVersion = request.sourceVersion;
    extProcessRequests[requestId] = info;

    const uint64_t sequence = nextExtProcessSequence++;
    extProcessRequestSequence[requestId] = sequence;
    extProcessRequestOrder.emplace_back(requestId, sequence);

    // Keep the bookkeeping as small as the map once entries left it by other
    // ways.
    if (extProcessRequestOrder.size() > 2 * kMaxExtProcessRequests) {
        // Sequence numbers differ, so at most one pair per pending id survives and the order
        // shrinks to no more than the map's size.
        std::deque<std::pair<std::string, uint64_t>> current;
        for (const auto& item : extProcessRequestOrder)
            if (isCurrent(item)) current.push_back(item);
        extProcessRequestOrder.swap(current);
        for (auto it = extProcessRequestSequence.begin(); it != extProcessRequestSequence.end();)
            it = extProcessRequests.count(it->first) != 0 ? std::next(it)
                                                          : extProcessRequestSequence.erase(it);
    }
}

// The flags should already show why the requests end when this is called: with isSignedIn cleared
// beforehand, and fonts enabled, the requesters read "SignInPending".
void FontsAppMessageManager::answerPendingExtProcessRequestsFailure() {
    if (extProcessRequests.empty()) return;
    FP_LOG(30, kComponent, "", "Answering %zu pending requests of other programs with failure",
           extProcessRequests.size());
    // Taken out first: a later engine answer finds no entry, so nobody is answered twice.
    std::map<std::string, ExtProcessInfo> pending;
    pending.swap(extProcessRequests);
    // nextExtProcessSequence keeps counting, so later requests do not reuse a number.
    extProcessRequestOrder.clear();
    extProcessRequestSequence.clear();
    for (const auto& entry : pending)
        setGlyphoraFontsSyncStatusResponeHandler(false, entry.first, entry.second.requestMessage);
}
