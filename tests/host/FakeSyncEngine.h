#pragma once
// The sync process ("DRVK") behind the host's command center, as the panel sees it. It never
// calls the plug-in: its answers are handed back to the host, which queues them and delivers
// them when the test or the tool asks.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Message.h"

namespace fakehost {

// One message the engine sends back: its name and XML data.
struct EngineAnswer {
    std::string message;
    std::string xmlData;
};

class FakeSyncEngine {
public:
    enum class PreferencesAnswer { Success, Failure, Silent };

    // The fonts the engine reports: a `fontsInfo` element, or a document holding one (its first
    // `fontsInfo` is taken). Empty reports no font.
    void setFontsInfo(const std::string& xml);
    std::string fontsInfo() const;

    // How update-preferences requests are answered ("success", "failure", or not at all).
    void setPreferencesAnswer(PreferencesAnswer answer);
    // Whether the engine answers at all; a silent engine records and answers nothing.
    void setAnswering(bool answering);
    // The status a retried font gets, pushed after the retry answer; empty pushes nothing.
    void setRetryOutcome(const std::string& status);

    // The last sync status asked for ("ON", "OFF"), "" before any request.
    std::string syncStatus() const;
    // Every message the engine received, in order.
    std::vector<Message> requests() const;

    // Takes one message addressed to "DRVK" and returns what the engine answers.
    std::vector<EngineAnswer> receive(const Message& request);

    // The engine's documents, also for tests that queue their own.
    static std::string FontsInfoResponse(const std::string& requestId,
                                         const std::string& fontsInfo);
    static std::string UpdatePreferencesResponse(const std::string& requestId,
                                                 const std::string& status);
    static std::string RetryFontSyncResponse(const std::string& requestId);
    // A push of the given `font` elements (their markup, joined).
    static std::string FontsInfoPush(const std::string& fonts);

private:
    mutable std::mutex mutex_;
    std::string fontsInfo_;
    PreferencesAnswer preferencesAnswer_ = PreferencesAnswer::Success;
    bool answering_ = true;
    std::string retryOutcome_ = "activated";
    std::string syncStatus_;
    std::vector<Message> requests_;
};

}  // namespace fakehost
