// The readers of the files that come from outside the plug-in: the applet folder's link settings
// and the host's local configuration with its URL redirections. The first byte picks the reader
// (bit 0) and, for the settings, how the file is laid out (bits 1 to 3); the rest is the file's
// bytes. A settings file is either accepted whole, with values that keep the link rules, or
// rejected whole, giving both defaults; a configuration that does not load redirects nothing.
#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/ExternalGatewayBase.h"
#include "frame/Logging.h"
#include "fontspanel/PanelSettings.h"
#include "fuzz/FuzzInput.h"
#include "hostclients/PrefsManagerWrapper.h"

namespace {

using FontsPanel::PanelSettings;

// A folder of this process's own: the applet folder, and where the configuration file lies.
std::string gFolder;
std::string gSettingsPath;
std::string gConfigPath;

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fuzz::Fail("cannot write the scratch file", path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void RemoveSettings() {
    if (unlink(gSettingsPath.c_str()) != 0) rmdir(gSettingsPath.c_str());
}

// The log lines carry file names and reasons taken from the input: format every one.
void Log(int, const char*, const char*, const char*, const char*, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
}

// The link rules, as the settings file's readers promise them.
bool KeepsRules(const std::string& value, bool root) {
    for (char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    std::string rest;
    if (value.rfind("https://", 0) == 0)
        rest = value.substr(8);
    else if (value.rfind("http://", 0) == 0)
        rest = value.substr(7);
    else
        return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    return !root || value.back() == '/';
}

bool IsDefault(const PanelSettings& s) {
    return s.fontLibrarySiteRoot == FontsPanel::kDefaultFontLibrarySiteRoot &&
           s.customerSupportPageUrl == FontsPanel::kDefaultCustomerSupportPageUrl;
}

// A value other than the default came from a "key=value" line of the text.
bool FromText(const std::string& text, const char* key, const std::string& value,
              const char* fallback) {
    if (value == fallback) return true;
    const std::string line = std::string(key) + "=" + value;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        const size_t end = at + line.size();
        if ((at == 0 || text[at - 1] == '\n') &&
            (end == text.size() || text[end] == '\n' || text[end] == '\r'))
            return true;
    }
    return false;
}

void Settings(uint8_t flags, std::string text) {
    constexpr size_t kMaxFileSize = 16 * 1024;
    // Bit 1: a comment fills the file up to the size limit, or (bit 2) one byte past it.
    bool tooLarge = false;
    if ((flags & 2) != 0 && text.size() + 3 <= kMaxFileSize) {
        const size_t size = kMaxFileSize + ((flags & 4) != 0 ? 1 : 0);
        text += "\n#";
        text.append(size - text.size(), 'x');
        tooLarge = size > kMaxFileSize;
    }

    PanelSettings parsed;
    std::string error;
    const bool accepted = ParsePanelSettings(text, parsed, error);
    if (accepted) {
        if (!KeepsRules(parsed.fontLibrarySiteRoot, true) ||
            !KeepsRules(parsed.customerSupportPageUrl, false))
            fuzz::Fail("accepted settings break the link rules",
                       parsed.fontLibrarySiteRoot + "\n" + parsed.customerSupportPageUrl);
        if (!FromText(text, "fontLibrarySiteRoot", parsed.fontLibrarySiteRoot,
                      FontsPanel::kDefaultFontLibrarySiteRoot) ||
            !FromText(text, "customerSupportPageUrl", parsed.customerSupportPageUrl,
                      FontsPanel::kDefaultCustomerSupportPageUrl))
            fuzz::Fail("an accepted setting is not a line of the file",
                       parsed.fontLibrarySiteRoot + "\n" + parsed.customerSupportPageUrl);
    } else {
        if (!IsDefault(parsed)) fuzz::Fail("a rejected text changed the settings", error);
        if (error.empty()) fuzz::Fail("a rejected text gives no reason", "");
    }
    // Read over settings that are not the defaults, a rejection leaves them as they were.
    PanelSettings over;
    over.fontLibrarySiteRoot = "http://over.example/";
    over.customerSupportPageUrl = "http://over.example/help";
    const PanelSettings before = over;
    std::string again;
    if (ParsePanelSettings(text, over, again) != accepted)
        fuzz::Fail("the same text is accepted once and rejected once", text);
    if (!accepted && (over.fontLibrarySiteRoot != before.fontLibrarySiteRoot ||
                      over.customerSupportPageUrl != before.customerSupportPageUrl))
        fuzz::Fail("a rejected text changed the settings it was read over", again);

    // Bit 3: the name is a folder, not a file.
    RemoveSettings();
    const bool folder = (flags & 8) != 0;
    if (folder) {
        if (mkdir(gSettingsPath.c_str(), 0700) != 0) fuzz::Fail("cannot make a folder", "");
    } else {
        WriteFile(gSettingsPath, text);
    }
    const PanelSettings loaded = FontsPanel::LoadPanelSettings(gFolder);
    if (folder || tooLarge || !accepted) {
        if (!IsDefault(loaded))
            fuzz::Fail("a rejected settings file does not give the defaults",
                       loaded.fontLibrarySiteRoot + "\n" + loaded.customerSupportPageUrl);
    } else if (loaded.fontLibrarySiteRoot != parsed.fontLibrarySiteRoot ||
               loaded.customerSupportPageUrl != parsed.customerSupportPageUrl) {
        fuzz::Fail("the file gives other settings than its text",
                   loaded.fontLibrarySiteRoot + "\n" + loaded.customerSupportPageUrl);
    }
    // The folder given with its slash reads the same file.
    const PanelSettings slashed = FontsPanel::LoadPanelSettings(gFolder + "/");
    if (slashed.fontLibrarySiteRoot != loaded.fontLibrarySiteRoot ||
        slashed.customerSupportPageUrl != loaded.customerSupportPageUrl)
        fuzz::Fail("the folder with a slash reads another file", "");
    RemoveSettings();
}

// The host's answer to GetLocalConfigXmlPath names the scratch file.
std::string gReply;

const char* Send(MessageStruct* m, FreeFunction* freeOut) {
    if (freeOut != nullptr) *freeOut = nullptr;
    if (m == nullptr || m->message == nullptr) fuzz::Fail("a message with no name", "");
    if (std::strcmp(m->message, "GetLocalConfigXmlPath") != 0) return nullptr;
    return gReply.c_str();
}

const char* const kUrls[] = {
    "https://fonts.glyphora.example/",
    "https://fonts.glyphora.example/fonts/averline-sans?ref=panel&x=1",
    "http://fonts.glyphora.example",
    "https://www.vantor.example/go/customer_support",
    "http://a.example/p?x=1?y=2",
    "https://old.example:8443/path",
    "fonts.glyphora.example/no-scheme",
    "https://user@host.example:80/",
    "?only-a-query",
    "://",
    "",
};

void Config(const std::string& bytes) {
    WriteFile(gConfigPath, bytes);
    ExternalGatewayBase gateway;
    InitializationStructure callbacks{};
    callbacks.sendCallback = &Send;
    callbacks.logCallback = &Log;
    gateway.registerHost(&callbacks);
    PrefsManagerClientInfo info{"FontsPanel_BL", "1.0",
                                "FontsPanel_BL-1", "Z8Prefs_CoreExt",
                                "1.0", "com.vantor.korv.fonts",
                                true};
    PrefsManagerWrapper prefs(&gateway, info);
    const bool loaded = prefs.initLocalConfig();
    // Loading the same file again keeps what the first load gave.
    PrefsManagerWrapper twice(&gateway, info);
    twice.initLocalConfig();
    twice.initLocalConfig();

    for (const char* url : kUrls) {
        const std::string redirected = prefs.getRedirectionUrl(url);
        if (!loaded && redirected != url)
            fuzz::Fail("a configuration that did not load redirects", url);
        if (redirected.empty() != (*url == '\0'))
            fuzz::Fail("a redirection gives no address", url);
        if (twice.getRedirectionUrl(url) != redirected)
            fuzz::Fail("a second load changed a redirection", url);
    }
    for (const char* ns : {"FontsPanel", "urls", "n", ""}) {
        for (const char* key : {"environment", "siteRoot", "k", ""}) {
            const std::string value = prefs.getNamespaceProperty(ns, key, "DEFAULT");
            if (value.empty()) fuzz::Fail("an empty namespace entry", std::string(ns) + "/" + key);
            if (!loaded && value != "DEFAULT")
                fuzz::Fail("a configuration that did not load has entries", value);
            if (twice.getNamespaceProperty(ns, key, "DEFAULT") != value)
                fuzz::Fail("a second load changed an entry", std::string(ns) + "/" + key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    kLogMessageFnPtr.store(&Log);
    // In memory where there is a tmpfs.
    char folder[] = "/dev/shm/files_fuzzer.XXXXXX";
    if (access("/dev/shm", W_OK) != 0) std::memcpy(folder, "/tmp/files_fuzzer.XXXXXX", 25);
    if (mkdtemp(folder) == nullptr) fuzz::Fail("cannot make a scratch folder", folder);
    gFolder = folder;
    gSettingsPath = gFolder + "/" + FontsPanel::kPanelSettingsFileName;
    gConfigPath = gFolder + "/local-config.xml";
    gReply = "<response><status>0</status><output>" + gConfigPath + "</output></response>";
    std::atexit([] {
        RemoveSettings();
        unlink(gConfigPath.c_str());
        rmdir(gFolder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t which = in.byte();
    const std::string bytes = in.rest();
    if ((which & 1) == 0)
        Settings(which, bytes);
    else
        Config(bytes);
    return 0;
}
