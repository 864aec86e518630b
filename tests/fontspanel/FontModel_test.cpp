/*
 * Checks the font family model by scripted scenarios with expected results and by running a plain
 * reference model beside it. The scenarios feed status reports to a family and compare its font
 * order, counts, status and recorded log lines. The reference, a set of linear scans, takes the
 * same random operations, or the same edits to the public `fonts`, as an unbatched and a batched
 * family, and their states must agree. The last tests cover name comparison and the shared family
 * list. The log callback and that list are process-wide, so the fixture resets both around each
 * test.
 */
#include "fontspanel/FontModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "frame/Logging.h"
#include "tests/support/RecordingHost.h"

namespace {

// Finalizing the list on both sides of a test means no list instance exists when a body starts;
// ActiveSyncCountAndLifecycle depends on that when it expects its first Finalize to return false.
class FontModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Reset();
        callbacks = testhost::Callbacks();
        // From here the model's log lines land in testhost::Logs(). Tests that do not read the log
        // store nullptr again.
        kLogMessageFnPtr.store(callbacks.logCallback);
        FontsFamilyList::Finalize();
    }
    void TearDown() override {
        // Cleared before Finalize, so the list is torn down with no callback set.
        kLogMessageFnPtr.store(nullptr);
        FontsFamilyList::Finalize();
    }
    InitializationStructure callbacks{};
};

// The full name is derived from the id, "a" giving "Font a", so the log texts expected below can
// be written out literally.
UserFontInfo Font(const std::string& id, const std::string& status) {
    UserFontInfo f;
    f.fontID = id;
    f.fullName = "Font " + id;
    f.status = status;
    return f;
}

// A report as the intake files it: "deactivated" takes the font out, anything else stores it.
void Report(FontFamily& family, const std::string& id, const std::string& status) {
    // The index -1 makes the family find the slot by id, and true lets it lower the downloading
    // count if the font was downloading.
    if (status == "deactivated")
        family.removeFontFromFontFamily(id, -1, true);
    else
        family.addFontToFontFamily(Font(id, status));
}

// Keeps the stored order, so comparing the result also checks where a font ended up, not just
// whether it is held.
std::vector<std::string> Ids(const FontFamily& family) {
    std::vector<std::string> ids;
    for (const auto& f : family.fonts) ids.push_back(f.fontID);
    return ids;
}

// Level 50 is the level logged when a conflict or failed download is evaluated; the level 30 lines
// for ordinary updates and removals are left out.
int Level50Lines() {
    int n = 0;
    for (const auto& line : testhost::Logs())
        if (line.level == 50) ++n;
    return n;
}

struct Step {
    const char* id;
    const char* status;
};

// The steps run in order on an empty family; the fields after them are the state expected once the
// last step is done. `unsynched` maps a font id to its failing status.
struct FamilyCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> fonts;
    int downloading;
    fontFamilyStatus status;
    bool syncedOneFont;
    std::map<std::string, std::string> unsynched;
    int level50;
};

TEST_F(FontModelTest, FamilyRules) {
    // Two cases show the order of the rules. A conflict on "a" and then a download of "b" leaves
    // "a" unsynched, yet the count of 1 makes the family syncing. Removing the failed "b" empties
    // the unsynched map, yet the status stays an error, because a removal does not evaluate the
    // status again.
    const FamilyCase cases[] = {
        {"deactivated font not held", {{"a", "deactivated"}}, {}, 0, kFamilyUnknown, false, {}, 0},
        {"same id twice moves to the end",
         {{"a", "activated"}, {"b", "activated"}, {"a", "activated"}},
         {"b", "a"},
         0,
         kFamilySynced,
         true,
         {},
         0},
        {"downloading then activated",
         {{"a", "downloading"}, {"a", "activated"}},
         {"a"},
         0,
         kFamilySynced,
         true,
         {},
         0},
        {"downloading only", {{"a", "downloading"}}, {"a"}, 1, kFamilySyncing, false, {}, 0},
        {"downloading then failed",
         {{"a", "downloading"}, {"a", "downloadFailed"}},
         {"a"},
         0,
         kFamilyError,
         true,
         {{"a", "downloadFailed"}},
         1},
        {"conflict then activated",
         {{"a", "conflict"}, {"a", "activated"}},
         {"a"},
         0,
         kFamilySynced,
         true,
         {},
         1},
        {"downloading wins over a conflict",
         {{"a", "conflict"}, {"b", "downloading"}},
         {"a", "b"},
         1,
         kFamilySyncing,
         true,
         {{"a", "conflict"}},
         1},
        {"removal keeps the status",
         {{"a", "activated"}, {"b", "downloadFailed"}, {"b", "deactivated"}},
         {"a"},
         0,
         kFamilyError,
         true,
         {},
         1},
        {"removing a downloading font lowers the count",
         {{"a", "downloading"}, {"b", "downloading"}, {"a", "deactivated"}},
         {"b"},
         1,
         kFamilySyncing,
         false,
         {},
         0},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines recorded by the previous case, otherwise the level 50 count would add up
        // across cases.
        testhost::Reset();
        FontFamily family;
        family.familyName = "Arial";
        for (const Step& s : c.steps) Report(family, s.id, s.status);
        EXPECT_EQ(Ids(family), c.fonts);
        EXPECT_EQ(family.downloadingFontsCount, c.downloading);
        EXPECT_EQ(family.status, c.status);
        EXPECT_EQ(family.syncedOneFont, c.syncedOneFont);
        EXPECT_EQ(family.unSynchedFontids, c.unsynched);
        EXPECT_EQ(Level50Lines(), c.level50);
    }
}

TEST_F(FontModelTest, LogLines) {
    FontFamily family;
    family.familyName = "Arial";
    // Removing a font the family does not hold must be silent, hence the empty log checked next.
    Report(family, "x", "deactivated");
    EXPECT_TRUE(testhost::Logs().empty());
    family.addFontToFontFamily(Font("a", "conflict"));
    family.removeFontFromFontFamily("a", -1, true);
    const auto logs = testhost::Logs();
    // An assertion rather than an expectation, because the lines below index into the vector.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].level, 50);
    EXPECT_EQ(logs[0].component, "FONTS_PANEL");
    // The error line comes before the update line: storing a font evaluates the status first and
    // reports the update afterwards.
    EXPECT_EQ(logs[0].text2, "revaluateFontFamilyStatus");
    EXPECT_EQ(logs[0].text, "The Font conflicts with another already present on User's Machine");
    EXPECT_EQ(logs[1].level, 30);
    EXPECT_EQ(logs[1].text2, "");
    // "Font" appears twice because the full name made by the helper already begins with it.
    EXPECT_EQ(logs[1].text, "Updated Font Font a from family Arial with status conflict");
    EXPECT_EQ(logs[2].text, "Removing Font a from family Arial");
}

TEST_F(FontModelTest, LookupsAndAccessors) {
    FontFamily family;
    family.addFontToFontFamily(Font("a", "activated"));
    family.addFontToFontFamily(Font("b", "downloading"));
    // -7 is neither a position nor the usual -1, so the checks catch a failed lookup that writes
    // anything to the index.
    int index = -7;
    EXPECT_FALSE(family.fontWithIDExists("zz", index));
    EXPECT_EQ(index, -7);
    EXPECT_TRUE(family.fontWithIDExists("b", index));
    EXPECT_EQ(index, 1);
    index = -7;
    EXPECT_FALSE(family.isFontDownloadInProgress("a", index));
    EXPECT_EQ(index, -7);
    EXPECT_TRUE(family.isFontDownloadInProgress("b", index));
    EXPECT_EQ(index, 1);

    UserFontInfo any;
    EXPECT_EQ(any.status, "deactivated");
    // These accessors work on the font passed by pointer, not on the object they are called on.
    // With null, the id reads as "INVALID", setting a status does nothing, and reading one leaves
    // the output string as it was.
    EXPECT_EQ(any.getfontID(nullptr), "INVALID");
    UserFontInfo target;
    any.setFontID(&target, "id-1");
    EXPECT_EQ(any.getfontID(&target), "id-1");
    std::string status = "conflict";
    any.setFontStatus(&target, status);
    any.setFontStatus(nullptr, status);
    std::string out = "kept";
    any.getFontStatus(nullptr, out);
    EXPECT_EQ(out, "kept");
    any.getFontStatus(&target, out);
    EXPECT_EQ(out, "conflict");
}

TEST_F(FontModelTest, FontsChangedFromOutsideAreFoundAgain) {
    FontFamily family;
    family.addFontToFontFamily(Font("a", "activated"));
    // Bypasses the model, so any position it remembers for an id has to be checked against the
    // vector before it is used.
    family.fonts.push_back(Font("b", "downloading"));
    int index = -1;
    EXPECT_TRUE(family.isFontDownloadInProgress("b", index));
    EXPECT_EQ(index, 1);
    // Shifts "b" from position 1 to 0; a remembered 1 would now lie past the end.
    family.fonts.erase(family.fonts.begin());
    EXPECT_TRUE(family.fontWithIDExists("b", index));
    EXPECT_EQ(index, 0);
}

// The model's rules written out literally, one scan per lookup: the reference for the indexed
// and batched family.
struct ReferenceFamily {
    std::vector<UserFontInfo> fonts;
    std::map<std::string, std::string> unsynched;
    int downloading = 0;
    fontFamilyStatus status = kFamilyUnknown;
    bool syncedOneFont = false;

    // The first match wins when an id is held twice, which outside edits can bring about.
    int find(const std::string& id) const {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].fontID == id) return static_cast<int>(i);
        return -1;
    }
    // Differs from find for duplicate ids: with "c" activated at 0 and "c" downloading at 2, find
    // gives 0 and this gives 2.
    int findDownloading(const std::string& id) const {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].fontID == id && fonts[i].status == "downloading")
                return static_cast<int>(i);
        return -1;
    }
    bool downloadingNow(const std::string& id) const {
        for (const auto& f : fonts)
            if (f.fontID == id && f.status == "downloading") return true;
        return false;
    }
    // Takes out one slot, even if the id is held twice, and leaves status and syncedOneFont
    // untouched. An unknown id changes nothing.
    void remove(const std::string& id, int index, bool adjust) {
        if (index == -1) index = find(id);
        if (index < 0) return;
        // Has to run before the erase, since it reads the stored status. It asks about any font
        // with this id, not just the one at `index`.
        if (adjust && downloadingNow(id)) --downloading;
        fonts.erase(fonts.begin() + index);
        unsynched.erase(id);
    }
    // The count moves only when an id enters or leaves "downloading": a new download adds 1,
    // downloading to activated subtracts 1, and a repeated download report changes nothing.
    void add(const UserFontInfo& f) {
        const bool stored = downloadingNow(f.fontID);
        if (f.status != "downloading" && stored) --downloading;
        if (f.status == "downloading" && !stored) ++downloading;
        int i = find(f.fontID);
        // Passes false because the count is already settled above. With true, a repeated download
        // report would take it from 1 to 0 while the font is still downloading.
        if (i >= 0) remove(f.fontID, i, false);
        fonts.push_back(f);
        // Comes last because it reads the count, the unsynched map and the fonts, which must
        // already include the new one.
        revaluate(f);
    }
    // Records a failing font but never clears an entry; in add, the preceding remove has done that
    // for the same id.
    void revaluate(const UserFontInfo& f) {
        if (f.status == "conflict" || f.status == "downloadFailed") {
            status = kFamilyError;
            unsynched[f.fontID] = f.status;
        } else {
            // A good report does not clear the family while another font is still unsynched.
            status = unsynched.empty() ? kFamilySynced : kFamilyError;
        }
        // Placed after the error rules so that a running download overrides them.
        if (downloading > 0) status = kFamilySyncing;
        int deactivated = 0;
        for (const auto& g : fonts)
            if (g.status == "deactivated") ++deactivated;
        // True when the downloading count differs from the number of fonts not deactivated. One
        // downloading font gives 1 against 1, so false; one failed font gives 0 against 1, so
        // true; an empty family gives 0 against 0, so false.
        syncedOneFont = downloading != static_cast<int>(fonts.size()) - deactivated;
    }
};

TEST_F(FontModelTest, IndexedAndBatchedFamiliesFollowTheRules) {
    kLogMessageFnPtr.store(nullptr);
    const char* statuses[] = {"activated", "deactivated", "downloading", "downloadFailed",
                              "conflict"};
    // The fixed seed gives the same sequence on each run, so a failing round and step can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ReferenceFamily reference;
        FontFamily plain;
        FontFamily batched;
        // Even rounds use addFont and removeFont with no batch open, odd rounds inside one, so
        // both modes are held to the same rules.
        const bool batch = round % 2 == 1;
        if (batch) batched.beginBatch();
        for (int step = 0; step < 60; ++step) {
            // Twelve ids over sixty steps make repeats certain, which exercises replacing and
            // moving fonts.
            const std::string id = "f" + std::to_string(random() % 12);
            const std::string status = statuses[random() % 5];
            // About one in four "deactivated" draws is stored instead of removed, so the rule that
            // discounts deactivated fonts is exercised too.
            if (status == "deactivated" && random() % 4 != 0) {
                reference.remove(id, -1, true);
                plain.removeFontFromFontFamily(id, -1, true);
                batched.removeFont(id, -1, true);
            } else {
                reference.add(Font(id, status));
                plain.addFontToFontFamily(Font(id, status));
                batched.addFont(Font(id, status));
            }
            ASSERT_EQ(Ids(plain).size(), reference.fonts.size());
            // An open batch may keep dead slots in `fonts`, so the live count is compared, not the
            // vector's size. Count and status must be right at each step, not just after endBatch.
            ASSERT_EQ(batched.liveFontCount(), reference.fonts.size());
            ASSERT_EQ(batched.downloadingFontsCount, reference.downloading);
            ASSERT_EQ(batched.status, reference.status);
            ASSERT_EQ(batched.syncedOneFont, reference.syncedOneFont);
        }
        // Must precede the reads of `fonts` below, which would otherwise see dead slots.
        if (batch) batched.endBatch();
        std::vector<std::string> expected;
        for (const auto& f : reference.fonts) expected.push_back(f.fontID + "/" + f.status);
        for (const FontFamily* family : {&plain, &batched}) {
            std::vector<std::string> got;
            for (const auto& f : family->fonts) got.push_back(f.fontID + "/" + f.status);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(family->unSynchedFontids, reference.unsynched);
            EXPECT_EQ(family->downloadingFontsCount, reference.downloading);
            EXPECT_EQ(family->status, reference.status);
            EXPECT_EQ(family->syncedOneFont, reference.syncedOneFont);
        }
    }
}

// Edits of the public `fonts` from outside the model, each keeping or changing its size.
struct FontsEdit {
    const char* name;
    std::function<void(std::vector<UserFontInfo>&)> apply;
};

std::vector<std::string> IdsAndStatuses(const std::vector<UserFontInfo>& fonts) {
    std::vector<std::string> out;
    for (const auto& f : fonts) out.push_back(f.fontID + "/" + f.status);
    return out;
}

// The reference holding the family as it stands after the edit.
ReferenceFamily ReferenceOf(const FontFamily& family) {
    // Copies the count and status rather than deriving them from the fonts. If an edit sets "d" to
    // downloading beside "b", two fonts are downloading but the count stays 1, and both sides must
    // carry on from that same figure.
    ReferenceFamily r;
    r.fonts = family.fonts;
    r.unsynched = family.unSynchedFontids;
    r.downloading = family.downloadingFontsCount;
    r.status = family.status;
    r.syncedOneFont = family.syncedOneFont;
    return r;
}

// Reads `fonts` directly, so call it on a family with no batch open.
void ExpectSameFamily(const FontFamily& family, const ReferenceFamily& reference) {
    EXPECT_EQ(IdsAndStatuses(family.fonts), IdsAndStatuses(reference.fonts));
    EXPECT_EQ(family.unSynchedFontids, reference.unsynched);
    EXPECT_EQ(family.downloadingFontsCount, reference.downloading);
    EXPECT_EQ(family.status, reference.status);
    EXPECT_EQ(family.syncedOneFont, reference.syncedOneFont);
}

TEST_F(FontModelTest, AnswersFollowFontsEditedFromOutside) {
    kLogMessageFnPtr.store(nullptr);
    // The edits start from a, b, c, d, with "b" downloading and "c" in conflict. Several keep the
    // vector's size, so a size check alone cannot reveal that remembered positions are stale.
    // Renaming the first font to "c" puts that id at 0 and 2, and lookups must answer 0.
    const FontsEdit edits[] = {
        {"nothing", [](std::vector<UserFontInfo>&) {}},
        {"rename in place", [](std::vector<UserFontInfo>& f) { f[0].fontID = "z"; }},
        {"rename to a later font's id", [](std::vector<UserFontInfo>& f) { f[0].fontID = "c"; }},
        {"swap two fonts", [](std::vector<UserFontInfo>& f) { std::swap(f[0], f[2]); }},
        {"swap ids only",
         [](std::vector<UserFontInfo>& f) { std::swap(f[1].fontID, f[3].fontID); }},
        {"change a status to downloading",
         [](std::vector<UserFontInfo>& f) { f[3].status = "downloading"; }},
        {"change a status from downloading",
         [](std::vector<UserFontInfo>& f) { f[1].status = "activated"; }},
        {"change a status to deactivated",
         [](std::vector<UserFontInfo>& f) { f[0].status = "deactivated"; }},
        {"push", [](std::vector<UserFontInfo>& f) { f.push_back(Font("e", "downloading")); }},
        {"erase", [](std::vector<UserFontInfo>& f) { f.erase(f.begin() + 1); }},
        {"erase then push, same size",
         [](std::vector<UserFontInfo>& f) {
             // Moves "a" from position 0 to 3 and changes its status while the size stays 4.
             f.erase(f.begin());
             f.push_back(Font("a", "downloading"));
         }},
        {"clear", [](std::vector<UserFontInfo>& f) { f.clear(); }},
    };
    // Reports after the edit: "deactivated" takes the font out, anything else stores it.
    const Step reports[] = {{"a", "activated"},   {"b", "activated"},   {"c", "downloading"},
                            {"z", "activated"},   {"e", "conflict"},    {"d", "downloadFailed"},
                            {"a", "deactivated"}, {"b", "deactivated"}, {"z", "deactivated"}};
    // "z" and "e" are held only after the rename and push edits; otherwise they test the miss.
    const char* ids[] = {"a", "b", "c", "d", "e", "z"};

    for (const FontsEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        FontFamily family;
        family.familyName = "Arial";
        for (const Step& s : {Step{"a", "activated"}, Step{"b", "downloading"},
                              Step{"c", "conflict"}, Step{"d", "activated"}})
            family.addFontToFontFamily(Font(s.id, s.status));
        // A batch as the intake runs one leaves the family as the literal operations would.
        family.beginBatch();
        // "d" is already last and activated, so storing it again keeps the order and the count the
        // edits rely on.
        family.addFont(Font("d", "activated"));
        family.endBatch();
        edit.apply(family.fonts);

        for (const char* id : ids) {
            SCOPED_TRACE(id);
            const ReferenceFamily reference = ReferenceOf(family);
            // A fresh copy for each id, so nothing one lookup refreshes inside the family can help
            // the next.
            FontFamily copy = family;
            int index = -7;
            const bool found = copy.fontWithIDExists(id, index);
            EXPECT_EQ(found, reference.find(id) >= 0);
            EXPECT_EQ(index, found ? reference.find(id) : -7);
            int downloading = -7;
            const bool inProgress = copy.isFontDownloadInProgress(id, downloading);
            EXPECT_EQ(inProgress, reference.downloadingNow(id));
            EXPECT_EQ(downloading, inProgress ? reference.findDownloading(id) : -7);
        }

        for (const Step& report : reports) {
            SCOPED_TRACE(std::string(report.id) + " " + report.status);
            // Starts again from the edited family for each report; the reports do not build on one
            // another.
            ReferenceFamily reference = ReferenceOf(family);
            const bool remove = std::string(report.status) == "deactivated";
            if (remove)
                reference.remove(report.id, -1, true);
            else
                reference.add(Font(report.id, report.status));

            FontFamily plain = family;
            Report(plain, report.id, report.status);
            ExpectSameFamily(plain, reference);

            FontFamily batched = family;
            // Opened after the outside edit, so the batch has to pick up the fonts as they now
            // stand.
            batched.beginBatch();
            if (remove)
                batched.removeFont(report.id, -1, true);
            else
                batched.addFont(Font(report.id, report.status));
            EXPECT_EQ(batched.liveFontCount(), reference.fonts.size());
            batched.endBatch();
            ExpectSameFamily(batched, reference);
        }

        // The status with the deactivated fonts counted as they stand.
        for (const char* status : {"activated", "downloading", "conflict"}) {
            SCOPED_TRACE(status);
            ReferenceFamily reference = ReferenceOf(family);
            // Evaluates "b" without storing it. After the "clear" edit the count is still 1 with
            // no fonts, so the family is syncing and syncedOneFont is true, 1 against 0.
            reference.revaluate(Font("b", status));
            FontFamily copy = family;
            copy.revaluateFontFamilyStatus(Font("b", status));
            ExpectSameFamily(copy, reference);
        }
    }
}

TEST_F(FontModelTest, LookupInsideABatchSeesTheFontsWithoutDeadSlots) {
    kLogMessageFnPtr.store(nullptr);
    FontFamily family;
    for (const char* id : {"a", "b", "c", "d"}) family.addFontToFontFamily(Font(id, "activated"));
    family.beginBatch();
    family.removeFont("a", -1, true);
    family.addFont(Font("b", "downloading"));  // moves to the end
    ASSERT_EQ(family.fonts.size(), 5u);        // two dead slots
    int index = -1;
    // A position is only useful if it fits `fonts`, so the lookup first drops the two dead slots,
    // which moves "b" from 4 to 2. The batch stays open.
    EXPECT_TRUE(family.fontWithIDExists("b", index));
    EXPECT_EQ(Ids(family), (std::vector<std::string>{"c", "d", "b"}));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(family.inBatch());
    // The batch goes on from the settled fonts.
    family.addFont(Font("c", "activated"));
    // Storing "c" again replaces it, so the live count stays 3 while it moves behind "b".
    EXPECT_EQ(family.liveFontCount(), 3u);
    family.endBatch();
    EXPECT_EQ(Ids(family), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(family.downloadingFontsCount, 1);
}

TEST_F(FontModelTest, NamesIgnoreAsciiCaseOnly) {
    InsenstiveCompare less;
    // A strict ordering treats two names as equal when neither is less, hence the check in both
    // directions.
    EXPECT_FALSE(less("Arial", "ARIAL"));
    EXPECT_FALSE(less("ARIAL", "Arial"));
    EXPECT_TRUE(less("arial", "Arial Black"));
    // Needs bytes compared as unsigned: 0xC3 is 195, above "Z" at 90, but as a signed char it
    // would be -61 and sort first.
    EXPECT_TRUE(less("Zapf", "\xC3\x89lan"));  // bytes above 0x7F sort after ASCII
    // Non-ASCII letters are never folded: É and é are two names.
    EXPECT_TRUE(less("\xC3\x89", "\xC3\xA9") || less("\xC3\xA9", "\xC3\x89"));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Arial", "aRIAL"));
    // The second bytes, 0x89 and 0xA9, differ by 0x20, just as "A" and "a" do, so folding that bit
    // without checking for an ASCII letter would make them equal.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));
}

TEST_F(FontModelTest, ListKeysKeepTheFirstLetterCase) {
    FontsFamilyList* list = FontsFamilyList::GetInstance();
    FontFamily first;
    first.familyName = "Arial";
    first.familyURL = "u1";
    FontFamily second;
    second.familyName = "ARIAL";
    second.familyURL = "u2";
    EXPECT_TRUE(list->addFontFamilyInfo(&first));
    // Matches the existing key without regard to case, so the value is replaced while the map
    // keeps the key's first spelling.
    EXPECT_TRUE(list->addFontFamilyInfo(&second));
    EXPECT_TRUE(list->addFontFamilyInfo(nullptr));
    ASSERT_EQ(list->fontFamilyMap.size(), 1u);
    EXPECT_EQ(list->fontFamilyMap.begin()->first, "Arial");
    EXPECT_EQ(list->fontFamilyMap.begin()->second.familyName, "ARIAL");
    EXPECT_EQ(list->fontFamilyMap.begin()->second.familyURL, "u2");

    FontFamily other;
    other.familyName = "Other";
    // Removing an unknown family or null also returns true, so the result does not tell whether
    // anything was removed; the empty log does.
    EXPECT_TRUE(list->removeFontFamilyInfo(&other));
    EXPECT_TRUE(list->removeFontFamilyInfo(nullptr));
    EXPECT_TRUE(testhost::Logs().empty());
    FontFamily lower;
    lower.familyName = "arial";
    EXPECT_TRUE(list->removeFontFamilyInfo(&lower));
    EXPECT_TRUE(list->fontFamilyMap.empty());
    ASSERT_EQ(testhost::Logs().size(), 1u);
    // The text uses the spelling of the argument, not the key "Arial" or the stored name "ARIAL".
    EXPECT_EQ(testhost::Logs()[0].text, "Removing Font Family arial");
}

TEST_F(FontModelTest, ActiveSyncCountAndLifecycle) {
    EXPECT_FALSE(FontsFamilyList::Finalize());
    FontsFamilyList* list = FontsFamilyList::GetInstance();
    EXPECT_EQ(list->getActiveFontsSyncCount(), 0);
    FontFamily a;
    a.familyName = "A";
    // Set by hand with no fonts stored: the list adds up the families' counts, 2 + 3 = 5, and does
    // not look at the fonts.
    a.downloadingFontsCount = 2;
    FontFamily b;
    b.familyName = "B";
    b.downloadingFontsCount = 3;
    list->addFontFamilyInfo(&a);
    list->addFontFamilyInfo(&b);
    EXPECT_EQ(list->getActiveFontsSyncCount(), 5);
    EXPECT_TRUE(list->removeFontwithidfromFontFamily("A", "x"));
    EXPECT_TRUE(list->addFontToFontFamily("A", Font("x", "activated")));
    EXPECT_EQ(list->fontFamilyMap.at("A").fonts.size(), 0u);
    EXPECT_TRUE(list->cleanUpFontFamilyMap());
    EXPECT_TRUE(list->fontFamilyMap.empty());
    // Puts a family back so that the empty map seen after Finalize shows the state was dropped.
    // The instance is fetched again there rather than reused through `list`.
    list->addFontFamilyInfo(&a);
    EXPECT_TRUE(FontsFamilyList::Finalize());
    EXPECT_TRUE(FontsFamilyList::GetInstance()->fontFamilyMap.empty());
}

}  // namespace
