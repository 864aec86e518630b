// A random driver of the messages around the waiting screen: views opening and closing, the
// sync process, sign-in and sign-out, the user's turn-on and turn-off, other programs' changes
// (two ids, two programs, so ids are replaced), pushes, and the engine's answers in its own
// order, some without a readable id, the offline-mode answer prompt, late or never. The test
// plays the engine. After every step it checks the panel's rule against a model of what the
// panel was told and what it sent: while sync is off, a view exists, the start is decided,
// the panel waits for font info, no turn-on or turn-off is in flight and no font info was
// asked since the wait began, the panel must have asked; it never asks while a change is in
// flight, and every program that asked for a change is answered exactly once.
//
// Each seed runs in a forked child (timelimit::RunWithin) that loads the plug-in afresh (the
// controller is a process singleton); the seeds are split into shards, each a test of its own.
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/plugin/RoadSupport.h"
#include "tests/utils/TimeLimit.h"

namespace {

using namespace road;

const char* const kUpdateRequest = "drvk.fonts.UpdatePreferencesRequest";
const char* const kFontsInfoRequest = "drvk.fonts.FontsInfoRequest";
const char* const kChangeAnswer = "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse";
const char* const kRuleLine = "Sync is off and the panel waits: asking for font info once";

constexpr int kSteps = 80;
constexpr int kShards = 12;
constexpr int kSeedsPerShard = 25;

const char* const kViews[] = {"FontsPanel_UI-1", "FontsPanel_UI-2"};
const char* const kProgramIds[] = {"p-1", "p-2"};
const char* const kPrograms[] = {"LIBS", "SVXP"};
const char* const kUnreadable[] = {"garbage", "", "<response><status>success</status></response>",
                                   "<response/>"};

// One update-preferences request the engine holds, not yet answered.
struct Held {
    std::string id;
    std::string status;
};

class Episode {
public:
    Episode(FakeHost& host, unsigned seed) : host_(host), random_(seed) {
        offline_ = static_cast<OfflineAnswer>(seed % 3);
    }

    // "" when every check held, else what failed and the steps that led there.
    std::string run() {
        for (int step = 0; step < kSteps && report_.empty(); ++step) takeStep();
        if (report_.empty()) finish();
        if (report_.empty()) return "";
        return report_ + "\nsteps:\n" + history_.str();
    }

private:
    enum class OfflineAnswer { Prompt, Late, Never };

    // ---- What the panel was told and sent, as far as the rule needs it.
    std::set<std::string> views_;
    bool running_ = false, signedIn_ = false, context_ = false;
    bool syncOff_ = true;  // the engine's last outcome as the panel applies it
    bool waiting_ = true;  // waitingForSyncEngine
    bool asked_ = false;   // font info asked since the flag was last raised
    int ruleAsks_ = 0;     // the rule's requests since the flag was last raised
    std::vector<Held> held_;
    size_t fontsInfoAsked_ = 0;                          // font-info requests not yet answered
    std::map<std::string, std::string> programChanges_;  // id -> "ON"/"OFF", as the panel keeps
    std::map<std::pair<std::string, std::string>, int> programRequests_, programAnswers_;

    bool decided() const { return running_ && signedIn_ && context_; }

    size_t inFlight() const {
        size_t n = 0;
        for (const Held& h : held_)
            if (h.id != kOfflineId) ++n;
        return n;
    }

    void raise() {
        waiting_ = true;
        asked_ = false;
        ruleAsks_ = 0;
    }

    // The outcome of an answer with a readable id, as the panel applies it (no user default).
    void applyAnswer(std::string id, const std::string& status) {
        if (id == kOfflineId) return;
        auto change = programChanges_.find(id);
        if (change != programChanges_.end()) {
            id = change->second == "ON" ? kSyncOnId : kSyncOffId;
            programChanges_.erase(change);
        }
        const bool success = status == "success";
        if (id == kSyncOnId) syncOff_ = !success;
        if (id == kSyncOffId) syncOff_ = success;
    }

    // ---- The steps

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }

    void deliverAndLog(const Message& m, const std::string& what) {
        history_ << "  " << what << "\n";
        host_.deliver(m);
    }

    void takeStep() {
        const size_t sentMark = host_.sentCount();
        const size_t logMark = host_.logCount();
        bool decides = false;  // a start decision may run in this step

        // Until the start is decided, lean towards the messages that decide it.
        const int choice = !decided() && chance(40) ? 4 + pick(3) : pick(15);
        const std::string view = kViews[pick(2)];
        switch (choice) {
            case 0:
                views_.insert(view);
                if (chance(10)) {
                    raise();
                    decides = true;
                    deliverAndLog(host_.fromUI("Init",
                                               "<data><sourceInstanceID>" + view +
                                                   "</sourceInstanceID><reloadData>true"
                                                   "</reloadData></data>",
                                               view),
                                  "Init with reload " + view);
                } else {
                    deliverAndLog(
                        host_.fromUI(
                            "Init",
                            "<data><sourceInstanceID>" + view + "</sourceInstanceID></data>", view),
                        "Init " + view);
                }
                break;
            case 1:
                views_.erase(view);
                raise();
                deliverAndLog(host_.fromUI("OnUIQuit", view, view), "OnUIQuit " + view);
                break;
            case 2:
                deliverAndLog(host_.message("ShowView", "<data><isvisible>1</isvisible></data>"),
                              "ShowView");
                break;
            case 3:
                if (running_ && chance(30)) {
                    running_ = false;
                    held_.clear();  // that engine answers nothing more
                    fontsInfoAsked_ = 0;
                    programChanges_.clear();  // answered failure
                    deliverAndLog(host_.message("dravikTerminated"), "dravikTerminated");
                    break;
                }
                [[fallthrough]];
            case 4:
                running_ = true;
                decides = true;
                deliverAndLog(host_.message("dravikLaunched"), "dravikLaunched");
                break;
            case 5:
                if (signedIn_ && chance(30)) {
                    signedIn_ = false;
                    context_ = false;
                    views_.clear();
                    syncOff_ = true;
                    raise();
                    programChanges_.clear();  // answered failure
                    deliverAndLog(host_.message("SigningOut"), "SigningOut");
                    break;
                }
                signedIn_ = true;
                decides = true;
                deliverAndLog(host_.message("SignInComplete", SignInData()), "SignInComplete");
                break;
            case 6:
                context_ = true;
                decides = true;
                deliverAndLog(
                    host_.message("UserContextData", UserContext(Feature(kPanelEnabled, "true"))),
                    "UserContextData");
                break;
            case 7:
            case 8: {
                const bool on = choice == 7;
                deliverAndLog(host_.message("HandlePrefMessagesFromUI",
                                            std::string("<data><UserAction>SyncOn</UserAction>"
                                                        "<Value>") +
                                                (on ? "true" : "false") + "</Value></data>"),
                              on ? "the user turns sync on" : "the user turns sync off");
                break;
            }
            case 9: {
                const std::string id = kProgramIds[pick(2)];
                const std::string program = kPrograms[pick(2)];
                const std::string sync = chance(50) ? "on" : "off";
                ++programRequests_[{program, id}];
                deliverAndLog(
                    host_.fromCommandCenter("korv.fonts.setGlyphoraFontsSyncStatusRequest",
                                            "<request><request-id>" + id + "</request-id><sync>" +
                                                sync + "</sync></request>",
                                            program, "1.5"),
                    program + " asks " + id + " " + sync);
                break;
            }
            case 10:
            case 11:
            case 12:
                answerPreferences();
                break;
            case 13:
                if (fontsInfoAsked_ > 0) {
                    --fontsInfoAsked_;
                    waiting_ = false;
                    deliverAndLog(
                        host_.fromCommandCenter("korv.fonts.FontsInfoResponse",
                                                fakehost::FakeSyncEngine::FontsInfoResponse(
                                                    fontsInfoId_, host_.engine().fontsInfo())),
                        "font info answered");
                }
                break;
            default:
                waiting_ = false;
                deliverAndLog(host_.fromCommandCenter("korv.fonts.FontsInfoPush",
                                                      ReadData("push-activated.xml")),
                              "push");
                break;
        }
        observe(sentMark, logMark, decides);
    }

    void answerPreferences() {
        std::vector<size_t> answerable;
        for (size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].id != kOfflineId) {
                answerable.push_back(i);
            } else if (offline_ == OfflineAnswer::Prompt ||
                       (offline_ == OfflineAnswer::Late && chance(10))) {
                answerable.push_back(i);
            }
        }
        if (answerable.empty()) return;
        const Held request =
            held_[answerable[static_cast<size_t>(pick(static_cast<int>(answerable.size())))]];
        held_.erase(std::find_if(held_.begin(), held_.end(), [&request](const Held& h) {
            return h.id == request.id && h.status == request.status;
        }));
        // An answer whose id cannot be read, never for the offline-mode request: the panel
        // could not tell it from the answer to a change.
        if (request.id != kOfflineId && chance(15)) {
            const std::string text = kUnreadable[pick(4)];
            deliverAndLog(
                host_.fromCommandCenter("korv.fonts.UpdatePreferencesResponse", text),
                "unreadable answer to " + request.id + " " + request.status + ": '" + text + "'");
            return;
        }
        const std::string status = chance(55) ? "success" : "failure";
        applyAnswer(request.id, status);
        deliverAndLog(host_.fromCommandCenter(
                          "korv.fonts.UpdatePreferencesResponse",
                          fakehost::FakeSyncEngine::UpdatePreferencesResponse(request.id, status)),
                      "answer to " + request.id + " " + request.status + ": " + status);
    }

    // What the panel sent in the step, then the checks.
    void observe(size_t sentMark, size_t logMark, bool decides) {
        for (const auto& s : host_.sent()) {
            if (s.index < sentMark) continue;
            const Message& m = s.message;
            if (m.message == kUpdateRequest) {
                const std::string id = Value(m.xmlData, "/request/requestId");
                const std::string status = Value(m.xmlData, "/request/preferences/syncStatus");
                history_ << "    -> " << status << " " << id << "\n";
                held_.push_back({id, status});
                if (id != kSyncOnId && id != kSyncOffId && id != kOfflineId)
                    programChanges_[id] = status;
                if (status == "ON" && id != kOfflineId) raise();
                if (status == "OFF" && id == kSyncOffId && decides) waiting_ = false;
            } else if (m.message == kFontsInfoRequest) {
                history_ << "    -> font info request\n";
                fontsInfoId_ = Value(m.xmlData, "/request/requestId");
                ++fontsInfoAsked_;
                asked_ = true;
            } else if (m.message == kChangeAnswer) {
                const std::string id = Value(m.xmlData, "/response/request-id");
                history_ << "    -> answer to " << m.targetID << " " << id << ": "
                         << Value(m.xmlData, "/response/status") << "\n";
                const int answers = ++programAnswers_[{m.targetID, id}];
                if (answers > programRequests_[{m.targetID, id}])
                    fail(m.targetID + " answered more often than it asked under " + id);
            }
        }
        int ruleLines = 0;
        for (const auto& line : host_.logs())
            if (line.index >= logMark && line.text == kRuleLine) ++ruleLines;
        ruleAsks_ += ruleLines;

        const bool shouldAsk = syncOff_ && !views_.empty() && decided() && waiting_;
        if (shouldAsk && inFlight() == 0 && !asked_)
            fail("left waiting with sync off, a view, nothing in flight and no font info asked");
        if (ruleLines > 0 && (!shouldAsk || inFlight() != 0))
            fail("asked for font info by the rule where it does not hold");
        if (ruleAsks_ > 1) fail("asked more than once for one wait");
    }

    // Sign-out answers every change still pending; late answers reach nobody again.
    void finish() {
        const size_t sentMark = host_.sentCount();
        const size_t logMark = host_.logCount();
        programChanges_.clear();
        deliverAndLog(host_.message("SigningOut"), "SigningOut (end)");
        for (const Held& h : std::vector<Held>(held_))
            deliverAndLog(host_.fromCommandCenter(
                              "korv.fonts.UpdatePreferencesResponse",
                              fakehost::FakeSyncEngine::UpdatePreferencesResponse(h.id, "success")),
                          "late answer to " + h.id);
        held_.clear();
        signedIn_ = context_ = false;
        views_.clear();
        observe(sentMark, logMark, false);
        for (const auto& asked : programRequests_) {
            if (programAnswers_[asked.first] != asked.second)
                fail(asked.first.first + " asked " + std::to_string(asked.second) +
                     " times under " + asked.first.second + " and was answered " +
                     std::to_string(programAnswers_[asked.first]) + " times");
        }
    }

    void fail(const std::string& what) {
        if (report_.empty()) report_ = what;
    }

    FakeHost& host_;
    std::mt19937 random_;
    OfflineAnswer offline_;
    std::string fontsInfoId_;
    std::ostringstream history_;
    std::string report_;
};

// One seed, in the child RunWithin forks: the plug-in is loaded afresh there.
void RunSeed(unsigned seed) {
    FakeHost host;
    ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError();
    host.setLocalizeWithDefaults(true);
    host.engine().setAnswering(false);
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
    if (seed % 2 == 0) host.setPreference("com.vantor.kor.fonts", "fontSync", "OFF");
    ASSERT_EQ(host.initialize(), 0);
    const std::string report = Episode(host, seed).run();
    EXPECT_TRUE(report.empty()) << "seed " << seed << ": " << report;
    host.deliver(host.message("ShuttingDown"));
}

class WaitingRuleTest : public ::testing::TestWithParam<int> {};

TEST_P(WaitingRuleTest, HoldsAfterEveryStep) {
    for (int i = 0; i < kSeedsPerShard; ++i) {
        const unsigned seed = static_cast<unsigned>(GetParam() * kSeedsPerShard + i);
        SCOPED_TRACE("seed " + std::to_string(seed));
        timelimit::RunWithin([seed] { RunSeed(seed); }, std::chrono::minutes(2));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WaitingRuleTest, ::testing::Range(0, kShards));

}  // namespace
