// The link settings file of the applet folder.
#include "fontspanel/PanelSettings.h"

#include "frame/Logging.h"
#include "utils/platform/RegularFile.h"

namespace FontsPanel {

const char* const kPanelSettingsFileName = "FontsPanelLinks.conf";
const char* const kDefaultFontLibrarySiteRoot = "https://fonts.glyphora.example/";
const char* const kDefaultCustomerSupportPageUrl = "https://www.vantor.example/go/customer_support";

namespace {

const char* const kComponent = "FONTS_PANEL";
// A settings file is a few lines; anything larger is not one.
constexpr std::size_t kMaxFileSize = 16 * 1024;

// An absolute http(s) address with a host, and nothing a link must not carry.
bool IsAddress(const std::string& value, std::string& error) {
    for (char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) {
            error = "blank or control character in an address";
            return false;
        }
    }
    std::string rest;
    if (value.compare(0, 8, "https://") == 0)
        rest = value.substr(8);
    else if (value.compare(0, 7, "http://") == 0)
        rest = value.substr(7);
    else {
        error = "address does not start with https:// or http://";
        return false;
    }
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) {
        error = "address has no host";
        return false;
    }
    return true;
}

}  // namespace

bool ParsePanelSettings(const std::string& text, PanelSettings& settings, std::string& error) {
    PanelSettings read = settings;
    bool seenRoot = false;
    bool seenSupport = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "no \"=\"";
            return false;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool* seen = nullptr;
        std::string* slot = nullptr;
        if (key == "fontLibrarySiteRoot") {
            seen = &seenRoot;
            slot = &read.fontLibrarySiteRoot;
        } else if (key == "customerSupportPageUrl") {
            seen = &seenSupport;
            slot = &read.customerSupportPageUrl;
        } else {
            error = where + "unknown key \"" + key + "\"";
            return false;
        }
        if (*seen) {
            error = where + "key \"" + key + "\" given twice";
            return false;
        }
        *seen = true;
        std::string why;
        if (!IsAddress(value, why)) {
            error = where + why;
            return false;
        }
        if (slot == &read.fontLibrarySiteRoot && value.back() != '/') {
            error = where + "fontLibrarySiteRoot does not end in \"/\"";
            return false;
        }
        *slot = value;
    }
    settings = read;
    return true;
}

PanelSettings LoadPanelSettings(const std::string& appletDir) {
    PanelSettings settings;
    if (appletDir.empty()) return settings;
    std::string path = appletDir;
    if (path.back() != '/') path += '/';
    path += kPanelSettingsFileName;

    // The applet folder may be writable by others: the file is read only when it is a regular
    // file within the bound, never through a link, never waiting on a pipe.
    using ESKAUtils::Platform::FileRead;
    std::string text;
    std::string error;
    const FileRead read = ESKAUtils::Platform::ReadRegularFile(path, kMaxFileSize, text, error);
    if (read == FileRead::Missing) return settings;  // no file: the defaults
    if (read == FileRead::Read && ParsePanelSettings(text, settings, error)) return settings;
    FP_LOG(40, kComponent, "", "Link settings file %s rejected (%s); using the defaults",
           path.c_str(), error.c_str());
    return PanelSettings();
}

}  // namespace FontsPanel
