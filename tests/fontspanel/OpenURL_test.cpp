// The panel opens addresses through the library's opener: a recording opener stands in for
// xdg-open.
#include "fontspanel/OpenURL.h"

#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "utils/platform/Opener.h"

namespace {

TEST(PanelOpenURLTest, HandsValidAddressesToTheOpener) {
    ostest::TempFolder folder;
    const std::string record = folder / "opened.txt";
    const std::string opener = folder / "opener";
    // The script appends one line per argument it receives, so an address split at a space would
    // show up as two lines.
    ostest::WriteScript(opener, "printf '%s\\n' \"$@\" >> \"" + record + "\"");
    ESKAUtils::Platform::SetOpener(opener, true);

    const struct {
        std::string address;
        bool opens;
    } cases[] = {
        {"https://fonts.example.com/i?url=https://x.example/family&locale=", true},
        {"https://fonts.example.com/a b", false},
        {"", false},
        {"--help", false},
    };
    // Grows along with the record, which is not cleared between cases; a refused address must
    // leave both as they were.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The result is true even for refused addresses, so only the record shows whether the
        // opener ran.
        EXPECT_TRUE(FontsPanel::openURL(c.address));
        if (c.opens) {
            expected.push_back(c.address);
        }
        EXPECT_EQ(ostest::Lines(ostest::ReadFile(record)), expected);
    }
    ESKAUtils::Platform::SetOpener("");
}

}  // namespace
