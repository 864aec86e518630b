// Where a line of the utility library goes: the call's logger object, else the library log
// function, else the library logger object, else nowhere.

#include "utils/ESKALog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "tests/utils/XMLParserTesting.h"

namespace {

// Checks where `ESKA_LOG` and the XML parser deliver a line, by putting a recording target in each
// possible place and comparing what each one received. `SetLogger` sets the two library-wide
// targets, a function and an object, while the call's own object goes with the macro or the
// parser. The recording function has no object to write to, so its lines go into a global vector,
// which has to be emptied before each test or table row.
struct FunctionLine {
    int level;
    std::string module, component, text1, text2, line;
};
std::vector<FunctionLine> functionLines;

// The variable arguments are expanded at once, because `args` is valid only until `va_end`. The
// four names and texts become `std::string` objects, so none of them may be null.
void CaptureFunction(int level, const char* module, const char* component, const char* text1,
                     const char* text2, const char* format, ...) {
    va_list args;
    va_start(args, format);
    functionLines.push_back(
        {level, module, component, text1, text2, xmltest::Format(format, args)});
    va_end(args);
}

class LogHook : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the global vector and the library's targets outlive a single test, so each test
        // starts by clearing them.
        functionLines.clear();
        ESKAUtils::SetLogger(nullptr, nullptr);
    }
    // `libraryLogger` dies with the fixture, so the library must drop its pointer to it first.
    void TearDown() override { ESKAUtils::SetLogger(nullptr, nullptr); }

    // The cast drops the signature, so the compiler can't check that `CaptureFunction` takes what
    // the library passes. Change both together.
    void* function() { return reinterpret_cast<void*>(&CaptureFunction); }

    xmltest::CapturingLogger callLogger;
    xmltest::CapturingLogger libraryLogger;
};

TEST_F(LogHook, RoutingRule) {
    struct Case {
        const char* name;
        bool callObject;
        bool libraryFunction;
        bool libraryObject;
        int expectCall, expectFunction, expectLibrary;
    };
    const Case cases[] = {
        {"all three: the call's object", true, true, true, 1, 0, 0},
        {"call's object only", true, false, false, 1, 0, 0},
        {"function and library object: the function", false, true, true, 0, 1, 0},
        {"library object only", false, false, true, 0, 0, 1},
        {"nothing set", false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        functionLines.clear();
        callLogger.clear();
        libraryLogger.clear();
        // Passing null for an absent target also removes the one the previous row set, so the rows
        // stay independent.
        EXPECT_TRUE(ESKAUtils::SetLogger(c.libraryFunction ? function() : nullptr,
                                         c.libraryObject ? &libraryLogger : nullptr));
        ESKA_LOG(c.callObject ? &callLogger : nullptr, 40, "FileUtils", "copy %s to %d", "a", 7);
        EXPECT_EQ(callLogger.lines.size(), static_cast<std::size_t>(c.expectCall));
        EXPECT_EQ(functionLines.size(), static_cast<std::size_t>(c.expectFunction));
        EXPECT_EQ(libraryLogger.lines.size(), static_cast<std::size_t>(c.expectLibrary));
    }
}

TEST_F(LogHook, WhatEachTargetReceives) {
    ESKAUtils::SetLogger(function(), nullptr);
    ESKA_LOG(nullptr, 30, "StringUtils", "value %s at %d", "x", 3);
    ASSERT_EQ(functionLines.size(), 1u);
    const FunctionLine& line = functionLines[0];
    EXPECT_EQ(line.level, 30);
    EXPECT_EQ(line.module, "ESKAUtils");
    EXPECT_EQ(line.component, "StringUtils");
    // The two extra texts arrive as empty strings, not as null, when the macro is given none.
    EXPECT_EQ(line.text1, "");
    EXPECT_EQ(line.text2, "");
    EXPECT_EQ(line.line, "value x at 3");

    ESKA_LOG(&callLogger, 50, "ProcessUtils", "%s", "launch failed");
    EXPECT_EQ(callLogger.lines, (std::vector<xmltest::Line>{{50, "launch failed"}}));
    EXPECT_EQ(callLogger.texts, std::vector<std::string>{""});
    EXPECT_EQ(callLogger.components, std::vector<std::string>{"ProcessUtils"});
}

TEST_F(LogHook, SetLoggerReplacesEarlierTargets) {
    EXPECT_TRUE(ESKAUtils::SetLogger(function(), &libraryLogger));
    // A null argument clears its target instead of leaving the earlier one in place.
    EXPECT_TRUE(ESKAUtils::SetLogger(nullptr, nullptr));
    ESKA_LOG(nullptr, 20, "XMLParser", "gone");
    EXPECT_TRUE(functionLines.empty());
    EXPECT_TRUE(libraryLogger.lines.empty());
}

// The parser follows the same rule with its logger field.
TEST_F(LogHook, XMLParserLines) {
    // Both library targets are set, so every expectation below shows which one won and not merely
    // which one was there.
    ESKAUtils::SetLogger(function(), &libraryLogger);
    ESKAUtils::XMLParser withObject(&callLogger);
    withObject.isInvalidAccess();
    EXPECT_EQ(callLogger.lines, (std::vector<xmltest::Line>{{20, "XML Not initialized"}}));
    EXPECT_EQ(callLogger.components, std::vector<std::string>{"XMLParser"});
    EXPECT_TRUE(functionLines.empty());

    ESKAUtils::XMLParser plain;
    plain.isInvalidAccess();
    ASSERT_EQ(functionLines.size(), 1u);
    EXPECT_EQ(functionLines[0].module, "ESKAUtils");
    EXPECT_EQ(functionLines[0].component, "XMLParser");
    EXPECT_EQ(functionLines[0].line, "XML Not initialized");

    // A logger set later takes over from the next line on, so the function's count stays at one.
    // `back()` is needed because `callLogger` still holds the line from `withObject`.
    plain.setLogger(&callLogger);
    plain.deleteNode(nullptr);
    EXPECT_EQ(callLogger.lines.back(), (xmltest::Line{20, "Error in deleteNode, node is null!"}));
    EXPECT_EQ(functionLines.size(), 1u);
    EXPECT_TRUE(libraryLogger.lines.empty());
}

}  // namespace
