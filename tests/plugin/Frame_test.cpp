// The plug-in's boundary, loaded as a host loads it. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "FakeHost.h"

namespace {

using fakehost::FakeHost;
using fakehost::Message;
using fakehost::Text;

// Loading is all the fixture does. Each case calls initialize itself, or leaves it out, so a case
// can also look at the plug-in before it has been set up.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError(); }

    // Picks the lines logged with an empty component, such as "Initialize called: ...". Lines that
    // carry a component, like the "ProcessMessageManager" warning, are left out, so a case can
    // count the entry points' own lines exactly.
    std::vector<fakehost::LogLine> EntryLines() const {
        std::vector<fakehost::LogLine> lines;
        for (const auto& line : host.logs())
            if (line.component.empty()) lines.push_back(line);
        return lines;
    }

    FakeHost host;
};

// A plain TEST without the fixture, because the symbols are read from the library file by nm and
// nothing has to be loaded.
TEST(PluginExports, ExactlyTheThreeEntryPoints) {
    const std::string command = std::string("nm -D --defined-only '") + FONTSPANEL_PLUGIN + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type = 0;
        // The width 399 leaves one byte for the terminator. "%*s" is skipped and not counted, so
        // "0000000000001139 T initialize" yields 2 conversions: type 'T' and name "initialize".
        char name[400] = {0};
        // "<address> <type> <name>"
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'D' ||
                                                                     type == 'B' || type == 'W'))
            exported.insert(name);
    }
    // pclose waits for nm and returns its exit status, so a failed run shows up here and not as a
    // puzzling difference in the set below.
    ASSERT_EQ(pclose(pipe), 0);
    // Comparing whole sets fails on an extra export as well as on a missing one, and nm's output
    // order does not matter.
    EXPECT_EQ(exported, (std::set<std::string>{"initialize", "processMessage", "finalize"}));
}

TEST_F(FrameTest, InitializeWithNullArgumentsDoesNothing) {
    fakehost::InitializationStructure init = host.initializationStructure();
    EXPECT_EQ(host.initializeRaw(nullptr, &init), 0);
    const std::string args = fakehost::Arguments().toXml();
    // Each of the two calls has one null and one valid argument, so both null checks are exercised
    // separately.
    EXPECT_EQ(host.initializeRaw(args.c_str(), nullptr), 0);
    EXPECT_EQ(host.logCount(), 0u);
    EXPECT_EQ(host.sentCount(), 0u);
    // The log callback was not stored: a later delivery logs nothing either.
    host.deliver(host.message("NoSuchMessage"));
    EXPECT_EQ(host.logCount(), 0u);
}

TEST_F(FrameTest, InitializeAndFinalizeLogTheirLines) {
    const std::string args = fakehost::Arguments().toXml();
    EXPECT_EQ(host.initialize(args), 0);
    EXPECT_EQ(host.finalize("FontsPanel_BL"), 0);
    auto lines = EntryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].module, "FontsAppBL");
    EXPECT_EQ(lines[0].text1, "");
    EXPECT_EQ(lines[0].text, "Initialize called: " + args);
    EXPECT_EQ(lines[1].level, 30);
    EXPECT_EQ(lines[1].text, "Finalize called: FontsPanel_BL");
}

TEST_F(FrameTest, FinalizeWithNullArgumentDoesNothing) {
    host.initialize();
    // Counted after initialize, which logs a line of its own.
    const size_t before = host.logCount();
    EXPECT_EQ(host.finalizeRaw(nullptr), 0);
    EXPECT_EQ(host.logCount(), before);
}

TEST_F(FrameTest, MalformedStructuresAreRefused) {
    host.initialize();
    const size_t logsBefore = host.logCount();
    fakehost::PluginReply reply = host.deliverRaw(nullptr);
    EXPECT_EQ(reply.text, "InvalidArguments");
    // Even a refusal has to write the free out-parameter, and with null: the host has nothing to
    // release.
    EXPECT_TRUE(reply.freeOutWritten);
    EXPECT_EQ(reply.freeFunction, nullptr);
    for (Text field : {Text::TargetType, Text::TargetID, Text::TargetVersion,
                       Text::TargetInstanceID, Text::SourceID, Text::SourceVersion,
                       Text::SourceInstanceID, Text::MessageName, Text::XmlData}) {
        SCOPED_TRACE(fakehost::TextName(field));
        // A fresh message each round keeps exactly one field null; reusing one would let an
        // earlier null cause the refusal.
        Message m = host.message("ShuttingDown");
        m.setNull(field);
        reply = host.deliver(m);
        EXPECT_EQ(reply.text, "InvalidArguments");
        EXPECT_EQ(reply.freeFunction, nullptr);
    }
    // A null request id and an odd version are not examined.
    Message m = host.message("NoSuchMessage");
    m.setNull(Text::RequestID);
    m.version = -3;
    EXPECT_EQ(host.deliver(m).text, "");
    // The ten refusals above, one null structure and nine null fields, therefore logged nothing.
    EXPECT_EQ(host.logCount(), logsBefore + 1);  // only the not-found warning
}

TEST_F(FrameTest, UnknownMessageWarnsAndRepliesEmpty) {
    host.initialize();
    fakehost::PluginReply reply = host.deliver(host.message("noSuchHandler", "not < xml"));
    EXPECT_TRUE(reply.called);
    // An empty reply is an empty string, not a null pointer.
    EXPECT_FALSE(reply.isNull);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.freeFunction, nullptr);
    auto logs = host.logs();
    ASSERT_FALSE(logs.empty());
    const auto& warning = logs.back();
    EXPECT_EQ(warning.level, 20);
    EXPECT_EQ(warning.module, "FontsAppBL");
    EXPECT_EQ(warning.component, "ProcessMessageManager");
    EXPECT_EQ(warning.text2, "MethodNotFound");
    EXPECT_EQ(warning.text, "WARN: noSuchHandler message is not defined");
}

TEST_F(FrameTest, NullFreeOutParameterDoesNotCrash) {
    host.initialize();
    Message m = host.message("noSuchHandler");
    fakehost::MessageBuffer buffer(m);
    // The false withholds the free out-parameter. The call below combines that with a null
    // structure, so the refusal path must cope with it too.
    fakehost::PluginReply reply = host.deliverRaw(buffer.get(), false);
    EXPECT_TRUE(reply.called);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(host.deliverRaw(nullptr, false).text, "InvalidArguments");
}

TEST_F(FrameTest, NullLogWordLogsNothingButStarts) {
    fakehost::InitOptions options;
    options.withLog = false;
    EXPECT_EQ(host.initialize(fakehost::Arguments(), options), 0);
    host.deliver(host.message("noSuchHandler"));
    // Zero covers both the line initialize would log and the not-found warning for the message.
    EXPECT_EQ(host.logCount(), 0u);
}

TEST_F(FrameTest, ArgumentsThatAreNotXml) {
    EXPECT_EQ(host.initialize(std::string("this is not xml")), 0);
    // The empty reply shows that messages are still dispatched after unreadable arguments.
    EXPECT_EQ(host.deliver(host.message("noSuchHandler")).text, "");
}

TEST_F(FrameTest, UnloadAfterInitialize) {
    host.initialize();
    // The case makes no finalize call first, so unloading has to succeed straight from the
    // initialized state.
    EXPECT_EQ(host.unload(), 0);
    EXPECT_FALSE(host.loaded());
}

}  // namespace
