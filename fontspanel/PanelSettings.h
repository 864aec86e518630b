#pragma once
// The panel's two link addresses. Each deployment may set them in a small file in the applet
// folder; without one the compiled-in defaults hold.
//
// The file, "FontsPanelLinks.conf", is UTF-8 text of lines "key=value": blank lines and lines
// whose first character is "#" are skipped; the keys are "fontLibrarySiteRoot" and
// "customerSupportPageUrl", each at most once, either may be left out. A value is an absolute
// "https://" or "http://" address with a host, no blank and no control character, and the
// site root ends in "/". Anything else rejects the whole file: both defaults hold.
#include <string>

namespace FontsPanel {

extern const char* const kPanelSettingsFileName;          // "FontsPanelLinks.conf"
extern const char* const kDefaultFontLibrarySiteRoot;     // "https://fonts.glyphora.example/"
extern const char* const kDefaultCustomerSupportPageUrl;  // ".../go/customer_support"

struct PanelSettings {
    std::string fontLibrarySiteRoot = kDefaultFontLibrarySiteRoot;
    std::string customerSupportPageUrl = kDefaultCustomerSupportPageUrl;
};

// Reads a settings text over `settings`. False, `settings` unchanged and `error` saying why,
// when the text breaks a rule above.
bool ParsePanelSettings(const std::string& text, PanelSettings& settings, std::string& error);

// The settings of the applet folder `appletDir`: the defaults when the file is missing, or
// when it cannot be read or is rejected (logged at 40).
PanelSettings LoadPanelSettings(const std::string& appletDir);

}  // namespace FontsPanel
