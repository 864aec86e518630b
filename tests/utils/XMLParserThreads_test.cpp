// XMLParser on two threads at once, as the host's thread and the update thread use it: each
// thread has its own parsers, the log hook is shared. Run under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "utils/ESKALog.h"
#include "utils/XMLParser.h"

using ESKAUtils::XMLParser;

namespace {

// Atomic because the log hook increments both from several threads at once.
std::atomic<int> loggedLines{0};
std::atomic<int> wrongLines{0};

// Runs on the worker threads, so it only counts and leaves the checks to the test body. It is
// installed through a void pointer, so the compiler cannot notice if this signature stops matching
// the caller's.
void CountingLogFunction(int level, const char* module, const char* component, const char*,
                         const char*, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Accepts just the one line a failed query is expected to log. A wrong line still adds to
    // loggedLines, so the two totals are checked separately.
    if (level != 20 || std::string(module) != "ESKAUtils" ||
        std::string(component) != "XMLParser" ||
        std::string(text).rfind("Node count < 0 in ", 0) != 0) {
        ++wrongLines;
    }
    ++loggedLines;
}

// One round of what a handler does: read a message, build a reply around its data, send it.
bool OneRound(int thread, int round) {
    // Differs for each thread and round, for example 2-17, so data leaking between parsers shows
    // up as a mismatch.
    const std::string id = std::to_string(thread) + "-" + std::to_string(round);
    XMLParser message;
    if (!message.initWithXMLString("<command><requestID>" + id +
                                   "</requestID><xmlData><fonts><font s=\"a&amp;b\">" + id +
                                   "</font></fonts></xmlData></command>")) {
        return false;
    }
    std::string value;
    if (!message.stringValueForXQuery("//command/requestID", value) || value != id) return false;
    if (message.stringValueForXQuery("//command/missing", value)) return false;  // one line

    XMLParser reply;
    void* root = nullptr;
    if (!reply.initWithXMLString("<response></response>") || !reply.getRootNode(root)) {
        return false;
    }
    void* data = nullptr;
    // The order matters: the first call creates data, which the second uses as the parent for the
    // fonts node.
    if (!reply.addChildToNode("data", "", root, data) ||
        !reply.addChildToNode(message.getNodeForXQuery("//xmlData/fonts"), data) ||
        !reply.addChildToNode("id", id, root)) {
        return false;
    }
    std::string xml;
    if (!reply.getXMLString(xml)) return false;

    XMLParser receiver;
    std::vector<std::string> ids;
    int count = 0;
    // The count is tested before ids[0] is read, and a&b shows that the escaped attribute survived
    // being moved and serialised.
    return receiver.initWithXMLString(xml) &&
           receiver.stringValueListForXQuery("//id", ids, &count) && count == 1 && ids[0] == id &&
           receiver.stringValueForXQuery("//data/fonts/font/@s", value) && value == "a&b" &&
           !message.nodeExistsXQuery("//xmlData/fonts");  // moved away: one line
}

TEST(XMLParserThreads, ParsersOnSeveralThreadsShareOnlyTheLogHook) {
    // Set before the first thread starts and removed after the last join, so the hook does not
    // change while parsers are logging.
    ESKAUtils::SetLogger(reinterpret_cast<void*>(&CountingLogFunction), nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int r = 0; r < kRounds; ++r) {
                if (!OneRound(t, r)) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    ESKAUtils::SetLogger(nullptr, nullptr);
    EXPECT_EQ(failures.load(), 0);
    // Two failed queries per complete round: 2 * 4 * 200 = 1600 lines.
    EXPECT_EQ(loggedLines.load(), 2 * kThreads * kRounds);
    EXPECT_EQ(wrongLines.load(), 0);
}

}  // namespace
