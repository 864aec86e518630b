// fontspanel-host: loads the built Fonts panel plug-in, plays a session file through the fake
// host and prints the whole conversation.
#include <cstring>
#include <iostream>
#include <string>

#include "Session.h"
#include "tests/host/FakeHost.h"

namespace {

// Checks the command line, parses the session file, loads the plug-in into a fake host and plays
// the steps, with the conversation on standard output and errors on standard error. Parsing comes
// before loading, so a bad session file ends the run with status 2 before any plug-in code runs.
// Status 1 means that the plug-in could not be loaded; after that the exit status is whatever
// PlaySession returns.
const char kLegend[] =
    "  ==> NAME   a message the host delivers      <== the plug-in's reply\n"
    "  <-- NAME   a message the plug-in sends      --> the host's answer\n"
    "  log L M/C  a log line: level, module/component (second text field)\n"
    "  [thread N] recorded on a thread of the plug-in's own\n";

const char kUsage[] =
    "usage: fontspanel-host [--plugin PATH] [--no-logs] [--raw-xml] SESSION_FILE\n"
    "  --plugin PATH  the plug-in to load (default: " FONTSPANEL_PLUGIN
    ")\n"
    "  --no-logs      leave the plug-in's log lines out of the printout\n"
    "  --raw-xml      print XML data as sent, not indented\n"
    "\n";

}  // namespace

int main(int argc, char** argv) {
    std::string plugin = FONTSPANEL_PLUGIN;
    std::string sessionPath;
    fakehost::PrintOptions options;
    for (int i = 1; i < argc; ++i) {
        // As the last argument, --plugin has no value: it fails this test and, starting with "-",
        // reaches the usage error below.
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            plugin = argv[++i];
        } else if (std::strcmp(argv[i], "--no-logs") == 0) {
            options.logs = false;
        } else if (std::strcmp(argv[i], "--raw-xml") == 0) {
            options.prettyXml = false;
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage << kLegend;
            return 0;
        } else if (argv[i][0] != '-' && sessionPath.empty()) {
            // Only the first plain word is taken; a second one finds sessionPath filled and ends
            // in the usage error.
            sessionPath = argv[i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (sessionPath.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    fontspanelhost::Session session;
    std::string error;
    if (!fontspanelhost::ParseSession(sessionPath, session, error)) {
        std::cerr << "fontspanel-host: " << error << '\n';
        return 2;
    }

    fakehost::FakeHost host;
    // A real host leaves the plug-in loaded until the process ends.
    host.setUnloadOnDestruction(false);
    if (!host.load(plugin)) {
        std::cerr << "fontspanel-host: cannot load " << plugin << ": " << host.lastError() << '\n';
        return 1;
    }
    std::cout << "# " << session.path << " through " << plugin << "\n" << kLegend << '\n';
    int status = fontspanelhost::PlaySession(session, host, std::cout, options);

    // Printed whatever the status is, so a run that timed out still shows its totals.
    std::cout << "\n# " << host.sentCount() << " messages from the plug-in, " << host.logCount()
              << " log lines; host answers not freed: " << host.hostRepliesOutstanding()
              << ", bad frees: " << host.badFrees() << '\n';
    return status;
}
