// The font-info intake with the XML layer's fast paths and without them, on the same inputs:
// the fixtures (also without their blank text, and font info wrapped as an engine's response),
// the font-info fuzz corpus and a table of documents that send the intake down other roads.
// Any difference in the model, the result, the flags, the log lines or what is sent fails.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/support/ModelText.h"
#include "utils/ESKALog.h"
#include "utils/XMLParser.h"

namespace {

using ESKAUtils::XMLParser;

// Binary mode keeps carriage returns and NUL bytes as they are in the file. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The text with the white space between tags taken out.
std::string WithoutBlankText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] != '>') continue;
        std::size_t j = i + 1;
        while (j < text.size() &&
               (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            ++j;
        // With "<a>\n <b>" the '>' is at 2 and j stops at 5, so i becomes 4 and the loop's own
        // increment lands on the '<'. When text or the end of the input follows the blanks, i
        // stays put and they are copied as usual: "<a> x" comes out unchanged.
        if (j < text.size() && text[j] == '<') i = j - 1;
    }
    return out;
}

// What one delivery leaves behind, flattened to text so that a mismatch prints readably and two
// runs compare with plain equality. Both lists keep their order, so the same lines in another
// order count as a difference.
struct Outcome {
    std::string model;
    std::vector<std::string> logs;
    std::vector<std::string> sent;
    std::string flags;
};

// The entry point a document goes in by. The numeric value is what the failure trace prints, so 0
// there means ResponseHandler and 3 means Quillcast.
enum class Road { ResponseHandler, PushHandler, Response, Quillcast };

class IntakeDifferentialTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The XML layer's own lines count too.
        ESKAUtils::SetLogger(reinterpret_cast<void*>(callbacks.logCallback), nullptr);
    }
    // The switch is static and outlives the test, so it is turned on again here for whatever runs
    // next. The logger is detached before the base class takes its own setup down.
    void TearDown() override {
        XMLParser::setFastPathsEnabled(true);
        ESKAUtils::SetLogger(nullptr, nullptr);
        PanelTest::TearDown();
    }

    // Delivers `xml` twice by one road (the second time into the model the first left), from
    // the same starting state each time it is called.
    Outcome deliver(const std::string& xml, Road road, const char* locale, bool fast) {
        // Both runs of a comparison must start alike. If members, families or recorded lines of
        // the first run stayed, the second would differ for reasons that have nothing to do with
        // the fast paths.
        ResetMembers();
        FontsFamilyList::Finalize();
        c->appletLocale = locale;
        c->isSyncOff = false;
        testhost::Reset();
        XMLParser::setFastPathsEnabled(fast);
        // The first round builds the families, the second meets fonts that are already there and
        // goes through replacement. The records are not cleared in between, so logs and sent
        // messages of both rounds are compared.
        for (int round = 0; round < 2; ++round) {
            switch (road) {
                case Road::ResponseHandler:
                    c->FontsInfoResponseHandler(xml);
                    break;
                case Road::PushHandler:
                    c->FontsInfoPushHandler(xml);
                    break;
                case Road::Response:
                    c->FontsInfoResponse(xml);
                    break;
                // The type passed here is fixed, so on this road a push document is read as a
                // response too.
                case Road::Quillcast:
                    c->HandleMessageFromQuillcast(xml, kFontsInfoResponse);
                    break;
            }
        }
        XMLParser::setFastPathsEnabled(true);
        Outcome o;
        o.model = modeltext::Describe();
        for (const auto& line : testhost::Logs())
            o.logs.push_back(std::to_string(line.level) + "|" + line.module + "|" + line.component +
                             "|" + line.text1 + "|" + line.text2 + "|" + line.text);
        for (const auto& m : testhost::Sent()) o.sent.push_back(m.message + "|" + m.xmlData);
        std::ostringstream flags;
        // The values are run together without separators: a parse result of 1 followed by true,
        // false, true, false, false reads "110100". Both runs use the same order, which is all the
        // comparison needs.
        flags << c->lastParseResult.load() << c->uiUpdatePending.load()
              << c->waitingForSyncEngine.load() << c->fontsInfoResponseReceived
              << c->suppressErrorPinOnNextResponse
              << c->globalMessageHandler->isUpdateRequired.load();
        o.flags = flags.str();
        return o;
    }

    // Four roads times two locales, each with the fast paths off and on, and each delivery goes in
    // twice: 32 intake calls for one document. The run without fast paths is the reference. The
    // checks are EXPECT, so one failure does not hide the differences in the other parts of the
    // outcome.
    void expectSameByEveryRoad(const std::string& xml) {
        const Road roads[] = {Road::ResponseHandler, Road::PushHandler, Road::Response,
                              Road::Quillcast};
        for (Road road : roads) {
            // Documents made by Font() carry a "fr" locale, so fr_FR takes the localized name
            // while en_US falls back to the base one.
            for (const char* locale : {"en_US", "fr_FR"}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(road)) + " " + locale);
                const Outcome general = deliver(xml, road, locale, false);
                const Outcome fast = deliver(xml, road, locale, true);
                EXPECT_EQ(fast.model, general.model);
                EXPECT_EQ(fast.logs, general.logs);
                EXPECT_EQ(fast.sent, general.sent);
                EXPECT_EQ(fast.flags, general.flags);
            }
        }
    }
};

// Nothing is escaped: callers may pass references, CDATA or raw bytes as the family and get them
// into the markup as written. The family goes into both familyName and the base fullName, and
// `extra` lands inside properties, after i18n.
std::string Font(const std::string& id, const std::string& status, const std::string& family,
                 const std::string& extra = "") {
    return "<font><id>" + id + "</id><status>" + status + "</status><properties><familyName>" +
           family + "</familyName><fullName>" + family + " " + id +
           "</fullName><i18n><locales><locale><ianaTag>fr</ianaTag><fullName>FR " + id +
           "</fullName></locale></locales></i18n>" + extra + "</properties></font>";
}

// Puts type and requestId ahead of the font info, so fontsInfo is not the first child of the
// response.
std::string EngineResponse(const std::string& fontsInfo) {
    return "<response><type>FontsInfoResponse</type><requestId>r-1</requestId>" + fontsInfo +
           "</response>";
}

// States no expected results, only that both runs agree. That is why malformed input belongs in
// the table as well: the two runs have to fail in the same way.
TEST_F(IntakeDifferentialTest, SameOnDocumentsThatTakeOtherRoads) {
    const std::string two = Font("a", "activated", "A") + Font("b", "downloadFailed", "B");
    const std::string cases[] = {
        EngineResponse("<fontsInfo>" + two + "</fontsInfo>"),
        "<response><fontsInfo>" + two + "</fontsInfo></response>",
        // fontsInfo not under the root, a response nested before it, none at all.
        "<envelope><response><fontsInfo>" + two + "</fontsInfo></response></envelope>",
        "<response><type><response><fontsInfo>" + Font("n", "conflict", "N") +
            "</fontsInfo></response></type><fontsInfo>" + two + "</fontsInfo></response>",
        "<response><group><fontsInfo>" + Font("o", "conflict", "O") + "</fontsInfo></group>" +
            "<fontsInfo>" + two + "</fontsInfo></response>",
        "<response><requestId>r</requestId></response>",
        "<response><fontsInfo/></response>",
        "<response><x:fontsInfo xmlns:x=\"urn:x\">" + two + "</x:fontsInfo></response>",
        "<response xmlns=\"urn:d\"><fontsInfo>" + two + "</fontsInfo></response>",
        // Nested fontsInfo, a font deeper down, fonts beside other elements.
        "<response><fontsInfo><fontsInfo>" + Font("i", "downloading", "I") + "</fontsInfo>" + two +
            "<group>" + Font("g", "activated", "G") + "</group></fontsInfo></response>",
        // What keeps a subtree from being plain: attributes, namespaces, instructions,
        // references, and what is plain all the same: comments, escapes, empty elements.
        EngineResponse("<fontsInfo count=\"2\">" + two + "</fontsInfo>"),
        EngineResponse("<fontsInfo note=\"&amp;\">" + two + "</fontsInfo>"),
        EngineResponse("<fontsInfo xmlns:p=\"urn:p\">" + Font("p", "activated", "P", "<p:x/>") +
                       "</fontsInfo>"),
        EngineResponse("<fontsInfo>" +
                       Font("q", "activated", "Q",
                            "<i18n><locales><locale><?ianaTag en?><ianaTag>fr</ianaTag>"
                            "<fullName>PI</fullName></locale></locales></i18n>") +
                       "</fontsInfo>"),
        EngineResponse("<fontsInfo><!-- c -->" + Font("r", "activated", "R&amp;S &lt;x&gt;") +
                       "<font/><empty/></fontsInfo>"),
        EngineResponse("<fontsInfo>" + Font("s", "activated", "\xc3\x89t\xc3\xa9 \r") +
                       "</fontsInfo>"),
        "<!DOCTYPE response [<!ENTITY fam \"Entity Family\">]>" +
            EngineResponse("<fontsInfo>" + Font("e", "activated", "&fam;") + "</fontsInfo>"),
        // Blank text, character references and CDATA.
        EngineResponse("<fontsInfo>\n  " + Font("w", "activated", "W") + "\n</fontsInfo>"),
        EngineResponse("<fontsInfo>&#32;" + Font("c", "activated", "C&#233;") + "</fontsInfo>"),
        EngineResponse("<fontsInfo>" + Font("d", "activated", "<![CDATA[D<1>]]>") +
                       "<![CDATA[ ]]></fontsInfo>"),
        // Pushes, and text that is not font info.
        "<push><type>FontsInfoPush</type>" + two + "</push>",
        "<push>" + Font("z", "deactivated", "A") + "</push>",
        "not xml",
        "<response><fontsInfo>" + Font("u", "activated", "U\xff") + "</fontsInfo></response>",
        "",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        expectSameByEveryRoad(xml);
    }
}

TEST_F(IntakeDifferentialTest, SameOnEveryFixture) {
    const std::string data = FONTSPANEL_TEST_DATA;
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"/fontsinfo", "/road"})
        for (const auto& entry : std::filesystem::directory_iterator(data + folder))
            files.push_back(entry.path());
    for (const auto& entry : std::filesystem::directory_iterator(data + "/../../examples"))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    // A directory iterator gives its entries in no specified order; sorting makes the runs and
    // their traces repeatable.
    std::sort(files.begin(), files.end());
    // An empty or misplaced folder would otherwise let the loop pass without having compared
    // anything.
    ASSERT_GE(files.size(), 8u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = ReadFile(path);
        expectSameByEveryRoad(text);
        // Taking out the blanks removes the text nodes between elements, so the same fonts are
        // also read from a tree of another shape.
        expectSameByEveryRoad(WithoutBlankText(text));
        // Font info as the engine sends it.
        if (text.find("<fontsInfo") != std::string::npos) {
            // The file is wrapped whole. One that already has a response as its root ends up as a
            // response within a response, which is fine here since the two runs need only agree.
            expectSameByEveryRoad(EngineResponse(text));
            expectSameByEveryRoad(EngineResponse(WithoutBlankText(text)));
        }
    }
}

// The font-info fuzz target's corpus: a flag byte (bit 4: French), then one or two documents
// split at a NUL.
TEST_F(IntakeDifferentialTest, SameOnTheFuzzCorpus) {
    const std::string corpus = std::string(FONTSPANEL_TEST_DATA) + "/../../fuzz/corpus/fontsinfo";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 100u);
    // The comparison of log lines means something only while lines are recorded: with a null
    // pointer here two empty lists could match.
    kLogMessageFnPtr.store(callbacks.logCallback);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string input = ReadFile(path);
        // Without a first byte there is no flag to read, and substr(1) on an empty string would
        // throw.
        if (input.empty()) continue;
        // The mask 16 is bit 4: a first byte of 'P' (0x50) has it set and selects French, '@'
        // (0x40) does not and selects English.
        const char* locale = (input[0] & 16) != 0 ? "fr_FR" : "en_US";
        std::string rest = input.substr(1);
        // Only the first NUL splits: "a\0b\0c" gives "a" and "b\0c". Without a NUL the second
        // document is empty and still delivered. Each one starts from a fresh state, so the second
        // does not build on the families of the first.
        for (const std::string& xml :
             {rest.substr(0, rest.find('\0')), rest.find('\0') == std::string::npos
                                                   ? std::string()
                                                   : rest.substr(rest.find('\0') + 1)}) {
            // The corpus takes the two handler roads only, with the locale chosen by the flag byte
            // instead of both in turn, which keeps the number of deliveries per file down to four.
            for (Road road : {Road::ResponseHandler, Road::PushHandler}) {
                const Outcome general = deliver(xml, road, locale, false);
                const Outcome fast = deliver(xml, road, locale, true);
                EXPECT_EQ(fast.model, general.model);
                EXPECT_EQ(fast.logs, general.logs);
                EXPECT_EQ(fast.flags, general.flags);
            }
        }
    }
}

}  // namespace
