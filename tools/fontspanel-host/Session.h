#pragma once
// A session file: the steps fontspanel-host plays through the fake host. The format is
// described at the top of examples/main.session.
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/FakeHost.h"

namespace fontspanelhost {

struct Step {
    int line = 0;
    std::string verb;
    std::vector<std::string> words;             // the plain words after the verb
    std::map<std::string, std::string> fields;  // NAME=VALUE words
    std::optional<std::string> value;           // data or reply; nullopt with `isNull` or none
    bool isNull = false;
};

struct Session {
    std::string path;
    std::vector<Step> steps;
};

// Reads and checks the whole file (data files included) before anything is played; false with
// "file:line: reason" in `error`.
bool ParseSession(const std::string& path, Session& session, std::string& error);

// Plays the steps, printing the conversation to `out` after each one. Returns 0, or 3 when a
// wait-for ran out of time.
int PlaySession(const Session& session, fakehost::FakeHost& host, std::ostream& out,
                const fakehost::PrintOptions& options);

}  // namespace fontspanelhost
