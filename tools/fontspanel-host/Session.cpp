/*
 * Reads a script of one-line steps and plays it against a FakeHost. ParseSession runs a Parser,
 * which splits each line into tokens, checks them by verb and appends a Step to the session;
 * PlaySession then walks the steps, picks the host call by the same verb and prints the new events
 * after each one. The two halves agree only through the Step: the positions in words, the names in
 * fields, and value or isNull. A verb added or changed in one half therefore has to be changed in
 * the other.
 */
#include "Session.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

namespace fontspanelhost {
namespace {

using fakehost::FakeHost;
using fakehost::Message;
using fakehost::Text;

// The quoted flag is kept because a quoted word is taken literally where a bare one could be a
// comment, a field, a file reference, the start of a text block or null.
struct Token {
    std::string text;
    bool quoted = false;
};

// A quote opens a quoted word only where a word starts, so a"b is one bare word with the quote in
// it. A closing quote ends the word even with no space after it. Bare tokens have at least one
// character; only a quoted one can be empty.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    t.text += c;
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Returns false only if the file cannot be opened; an empty file gives an empty string. Binary
// mode leaves line ends inside the data as they are.
bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    contents = s.str();
    // A file written by an editor ends with a newline that is not part of the data.
    while (!contents.empty() && (contents.back() == '\n' || contents.back() == '\r'))
        contents.pop_back();
    return true;
}

// The names accepted before = in deliver and queue. A bare word such as foo=1, whose name is not
// listed, is treated as the message data instead. BaseMessage reads from, and ApplyFields handles
// the others.
const std::set<std::string> kMessageFields = {"targetType",
                                              "targetID",
                                              "targetVersion",
                                              "targetInstanceID",
                                              "sourceID",
                                              "sourceVersion",
                                              "sourceInstanceID",
                                              "requestID",
                                              "version",
                                              "async",
                                              "enableLog",
                                              "mainThread",
                                              "external",
                                              "from",
                                              "null"};
const std::set<std::string> kArgumentFields = {"appletID", "appletVersion", "appletInstanceID",
                                               "appletDIR", "isHighDPI"};
const std::set<std::string> kInitializeFields = {"send", "log"};

// Appends to the caller's Session through a reference, so the Session must outlive the parser.
class Parser {
public:
    Parser(const std::string& path, Session& session) : path_(path), session_(session) {
        size_t slash = path.find_last_of('/');
        // Gives a for a/s.txt, / for /s.txt and . for s.txt, so dir_ is never empty and a file
        // name can be joined to it with a slash.
        dir_ = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    }

    bool run(std::string& error) {
        std::ifstream in(path_);
        if (!in) return fail(error, 0, "cannot read the session file");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // parseLine takes n by reference and moves it to the closing line of a text block, so the
        // increment here continues behind the block.
        for (size_t n = 0; n < lines.size(); ++n) {
            std::string reason;
            if (!parseLine(lines, n, reason)) return fail(error, static_cast<int>(n) + 1, reason);
        }
        return true;
    }

private:
    bool fail(std::string& error, int line, const std::string& reason) {
        error = path_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + reason;
        return false;
    }

    // Resolves a data or reply word: "inline", @file, <<END (following lines), bare text.
    bool value(const std::vector<std::string>& lines, size_t& n, const Token& t, bool allowNull,
               Step& step, std::string& reason) {
        // A lone << is too short to name an end line and falls through to plain text.
        if (!t.quoted && t.text.rfind("<<", 0) == 0 && t.text.size() > 2) {
            const std::string end = t.text.substr(2);
            const size_t start = n;
            std::string body;
            bool first = true;
            for (++n; n < lines.size(); ++n) {
                std::string l = lines[n];
                // Drops the carriage return of a file with Windows line ends, which would
                // otherwise keep the end line from matching. The match is on the whole line, so an
                // indented end word does not close the block.
                if (!l.empty() && l.back() == '\r') l.pop_back();
                if (l == end) {
                    step.value = body;
                    return true;
                }
                // The flag, rather than an empty body, decides about the separator, so a blank
                // first line is kept: a blank line followed by x gives a newline and x.
                body += (first ? "" : "\n") + l;
                first = false;
            }
            // Goes back to the line that opened the block, so that the reported line number points
            // there and not past the end of the file.
            n = start;
            reason = "no line " + end + " ends the text begun here";
            return false;
        }
        if (!t.quoted && t.text.size() > 1 && t.text[0] == '@') {
            std::string file = expand(t.text.substr(1));
            if (file[0] != '/') file = dir_ + "/" + file;
            std::string contents;
            // The file is read while parsing, so a missing one stops the session before any step
            // is played, and later changes to it have no effect.
            if (!ReadFile(file, contents)) {
                reason = "cannot read " + file;
                return false;
            }
            step.value = contents;
            return true;
        }
        // Sets isNull and leaves value unset, which keeps a null answer apart from an empty one.
        // The quoted word "null" is ordinary text.
        if (!t.quoted && t.text == "null") {
            if (!allowNull) {
                reason = "null is only an answer";
                return false;
            }
            step.isNull = true;
            return true;
        }
        // Only bare text has ${dir} replaced; quoted text keeps it as written.
        step.value = t.quoted ? t.text : expand(t.text);
        return true;
    }

    std::string expand(const std::string& word) const { return Replace(word, "${dir}", dir_); }

    bool parseLine(const std::vector<std::string>& lines, size_t& n, std::string& reason) {
        std::vector<Token> tokens;
        if (!Tokenize(lines[n], tokens, reason)) return false;
        // Blank lines and comments succeed without adding a step. The quoted test comes before the
        // look at the first character because a quoted word may be empty.
        if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#')) return true;
        Step step;
        step.line = static_cast<int>(n) + 1;
        step.verb = tokens[0].text;
        const std::string& verb = step.verb;
        // Counts the words after the verb and stores them expanded, so words[0] is the first
        // argument when the step is played.
        auto words = [&](size_t min, size_t max) {
            if (tokens.size() - 1 < min || tokens.size() - 1 > max) {
                reason = verb + ": " +
                         (min == max ? std::to_string(min)
                                     : std::to_string(min) + " to " + std::to_string(max)) +
                         " words expected";
                return false;
            }
            for (size_t i = 1; i < tokens.size(); ++i) step.words.push_back(expand(tokens[i].text));
            return true;
        };
        // NAME=VALUE words of `allowed` go to fields, at most one other word is the value.
        auto fieldsAndValue = [&](size_t first, const std::set<std::string>& allowed,
                                  bool valueAllowed) {
            for (size_t i = first; i < tokens.size(); ++i) {
                const Token& t = tokens[i];
                // Splits at the first =, so requestID=a=b sets requestID to a=b. If a name is
                // repeated on the line, the last one wins.
                size_t eq = t.text.find('=');
                if (!t.quoted && eq != std::string::npos && allowed.count(t.text.substr(0, eq))) {
                    step.fields[t.text.substr(0, eq)] = expand(t.text.substr(eq + 1));
                    continue;
                }
                // The value has to be the last word: in deliver ping "<a/>" async=1 the data is
                // followed by another word, so the line is refused with unexpected word <a/>.
                if (!valueAllowed || step.value || i + 1 < tokens.size()) {
                    reason = "unexpected word " + t.text;
                    return false;
                }
                if (!value(lines, n, t, false, step, reason)) return false;
            }
            return true;
        };

        bool ok = false;
        if (verb == "arguments") {
            ok = fieldsAndValue(1, kArgumentFields, false);
        } else if (verb == "initialize") {
            ok = fieldsAndValue(1, kInitializeFields, false);
        } else if (verb == "deliver" || verb == "queue") {
            if (tokens.size() < 2) {
                reason = verb + ": the message name is missing";
                return false;
            }
            step.words.push_back(tokens[1].text);
            ok = fieldsAndValue(2, kMessageFields, true);
        } else if (verb == "answer") {
            // Five tokens are the verb and four words. The first three become the route, and the
            // fourth is the one place where null is allowed.
            if (tokens.size() != 5) {
                reason = "answer TYPE ID MESSAGE REPLY expected";
                return false;
            }
            for (size_t i = 1; i < 4; ++i) step.words.push_back(tokens[i].text);
            ok = value(lines, n, tokens[4], true, step, reason);
        } else if (verb == "engine") {
            if (tokens.size() != 3) {
                reason = "engine fonts|preferences|answering|retry VALUE expected";
                return false;
            }
            step.words.push_back(tokens[1].text);
            const std::string& what = tokens[1].text;
            const std::string& arg = tokens[2].text;
            // The fonts text goes to step.value, so it can also come from a file or a text block;
            // the other settings put their argument in words[1].
            if (what == "fonts") {
                ok = value(lines, n, tokens[2], false, step, reason);
            } else if ((what == "preferences" &&
                        (arg == "success" || arg == "failure" || arg == "silent")) ||
                       (what == "answering" && (arg == "on" || arg == "off")) || what == "retry") {
                step.words.push_back(arg);
                ok = true;
            } else {
                reason = "engine: unknown setting " + what + " " + arg;
            }
        } else if (verb == "replies") {
            ok = words(1, 1) && (step.words[0] == "heap" || step.words[0] == "static");
            // An empty reason means the word count was right but the word was not; otherwise the
            // message set by words is kept.
            if (!ok && reason.empty()) reason = "replies heap|static expected";
        } else if (verb == "localize") {
            ok = words(1, 1) && (step.words[0] == "defaults" || step.words[0] == "undefined");
            if (!ok && reason.empty()) reason = "localize defaults|undefined expected";
        } else if (verb == "localconfig") {
            ok = words(1, 1);
            // Relative paths start from the session file's directory, not from the working
            // directory of the process.
            if (ok && step.words[0][0] != '/') step.words[0] = dir_ + "/" + step.words[0];
        } else if (verb == "preference") {
            ok = words(3, 3);
        } else if (verb == "wait") {
            ok = words(1, 1) && isNumber(step.words[0], reason);
        } else if (verb == "wait-for") {
            // The second word is an optional time limit in milliseconds; PlaySession supplies the
            // default.
            ok = words(1, 2) && (step.words.size() == 1 || isNumber(step.words[1], reason));
        } else if (verb == "echo") {
            ok = words(0, 1000);
        } else if (verb == "finalize") {
            ok = words(0, 1);
        } else if (verb == "deliver-queued" || verb == "unload") {
            ok = words(0, 0);
        } else {
            reason = "unknown step " + verb;
        }
        // Moved only here, after the last use of verb, which refers to a string inside step. A
        // failed line adds nothing.
        if (ok) session_.steps.push_back(std::move(step));
        return ok;
    }

    // Allows digits only and at most eight of them, so no sign gets through and the largest value,
    // 99999999, fits the long that PlaySession converts it to.
    static bool isNumber(const std::string& word, std::string& reason) {
        if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
            word.size() < 9)
            return true;
        reason = "a number of milliseconds expected, not " + word;
        return false;
    }

    std::string path_;
    std::string dir_;
    Session& session_;
};

// Anything but 1 and true counts as false, including yes and an empty value.
bool Flag(const std::string& v) {
    return v == "1" || v == "true";
}

// Overrides only what the step names; everything else stays as BaseMessage made it.
bool ApplyFields(const Step& step, Message& m) {
    static const std::map<std::string, Text> kTexts = {
        {"targetType", Text::TargetType},
        {"targetID", Text::TargetID},
        {"targetVersion", Text::TargetVersion},
        {"targetInstanceID", Text::TargetInstanceID},
        {"sourceID", Text::SourceID},
        {"sourceVersion", Text::SourceVersion},
        {"sourceInstanceID", Text::SourceInstanceID},
        {"requestID", Text::RequestID},
    };
    for (const auto& [name, v] : step.fields) {
        auto text = kTexts.find(name);
        if (text != kTexts.end()) {
            m.text(text->second) = v;
        } else if (name == "version") {
            // Text that does not start with a number gives 0.
            m.version = std::atoi(v.c_str());
        } else if (name == "async") {
            m.isAsync = Flag(v);
        } else if (name == "enableLog") {
            m.enableLog = Flag(v);
        } else if (name == "mainThread") {
            m.mainThread = Flag(v);
        } else if (name == "external") {
            m.isMsgExternal = Flag(v);
        }
    }
    if (step.value) m.xmlData = *step.value;
    // Applied after the fields, so null wins when a line has both requestID=x and null=requestID.
    // Several names are separated by commas without spaces, and a name that matches no text field
    // is skipped.
    auto nulls = step.fields.find("null");
    if (nulls != step.fields.end()) {
        std::stringstream list(nulls->second);
        for (std::string field; std::getline(list, field, ',');) {
            for (unsigned i = 0; i < fakehost::kTextCount; ++i)
                if (field == fakehost::TextName(static_cast<Text>(i)))
                    m.setNull(static_cast<Text>(i));
        }
    }
    return true;
}

// Without from, a queued message comes from the command center and a delivered one from the host.
// Any value other than ui and cmdctr also selects the plain host message.
Message BaseMessage(const Step& step, FakeHost& host) {
    const std::string& name = step.words[0];
    auto from = step.fields.find("from");
    std::string origin =
        from == step.fields.end() ? (step.verb == "queue" ? "cmdctr" : "host") : from->second;
    if (origin == "ui") return host.fromUI(name);
    if (origin == "cmdctr") return host.fromCommandCenter(name);
    return host.message(name);
}

}  // namespace

// Clears earlier steps, so a Session can be parsed into again. After a failure it still holds the
// steps before the bad line, so check the result before playing it.
bool ParseSession(const std::string& path, Session& session, std::string& error) {
    session.path = path;
    session.steps.clear();
    Parser parser(path, session);
    return parser.run(error);
}

// Returns 0, or 3 if at least one wait-for ran out of time. A timeout does not end the session;
// the remaining steps are still played.
int PlaySession(const Session& session, FakeHost& host, std::ostream& out,
                const fakehost::PrintOptions& options) {
    int status = 0;
    // Collected over all arguments steps and handed over at initialize, so a later initialize
    // reuses whatever has not been set again.
    fakehost::Arguments arguments;
    size_t printed = 0;
    size_t waitMark = 0;
    // Prints just the events added since the last call, using printed as the running position. The
    // call before the loop shows what the host had already recorded.
    auto flush = [&] {
        std::vector<fakehost::Event> events = host.events(printed);
        printed += events.size();
        out << fakehost::FormatEvents(events, options);
        out.flush();
    };
    flush();
    for (const Step& step : session.steps) {
        const std::string& verb = step.verb;
        if (verb == "arguments") {
            for (const auto& [name, v] : step.fields) {
                std::optional<std::string> value;
                // A dash leaves the argument without a value, while appletID= with nothing behind
                // it passes an empty string.
                if (v != "-") value = v;
                if (name == "appletID") arguments.appletID = value;
                if (name == "appletVersion") arguments.appletVersion = value;
                if (name == "appletInstanceID") arguments.appletInstanceID = value;
                if (name == "appletDIR") arguments.appletDIR = value;
                if (name == "isHighDPI") arguments.isHighDPI = value;
            }
        } else if (verb == "initialize") {
            fakehost::InitOptions init;
            auto send = step.fields.find("send");
            auto log = step.fields.find("log");
            // Options that the step does not name keep the defaults of InitOptions.
            if (send != step.fields.end()) init.withSend = Flag(send->second);
            if (log != step.fields.end()) init.withLog = Flag(log->second);
            host.initialize(arguments, init);
        } else if (verb == "deliver") {
            Message m = BaseMessage(step, host);
            ApplyFields(step, m);
            host.deliver(m);
        } else if (verb == "queue") {
            Message m = BaseMessage(step, host);
            ApplyFields(step, m);
            host.queue(m);
        } else if (verb == "deliver-queued") {
            host.deliverQueued();
        } else if (verb == "answer") {
            fakehost::Route route{step.words[0], step.words[1], step.words[2]};
            if (step.isNull)
                host.setNullAnswer(route);
            else
                host.setAnswer(route, step.value.value_or(""));
        } else if (verb == "replies") {
            host.setReplyForm(step.words[0] == "heap" ? fakehost::ReplyForm::Heap
                                                      : fakehost::ReplyForm::Static);
        } else if (verb == "localize") {
            host.setLocalizeWithDefaults(step.words[0] == "defaults");
        } else if (verb == "localconfig") {
            host.setLocalConfigPath(step.words[0]);
        } else if (verb == "preference") {
            host.setPreference(step.words[0], step.words[1], step.words[2]);
        } else if (verb == "engine") {
            const std::string& what = step.words[0];
            fakehost::FakeSyncEngine& engine = host.engine();
            if (what == "fonts") {
                engine.setFontsInfo(step.value.value_or(""));
            } else if (what == "preferences") {
                const std::string& a = step.words[1];
                engine.setPreferencesAnswer(
                    a == "success"   ? fakehost::FakeSyncEngine::PreferencesAnswer::Success
                    : a == "failure" ? fakehost::FakeSyncEngine::PreferencesAnswer::Failure
                                     : fakehost::FakeSyncEngine::PreferencesAnswer::Silent);
            } else if (what == "answering") {
                engine.setAnswering(step.words[1] == "on");
            } else if (what == "retry") {
                engine.setRetryOutcome(step.words[1] == "none" ? "" : step.words[1]);
            }
        } else if (verb == "wait") {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::atol(step.words[0].c_str())));
        } else if (verb == "wait-for") {
            long ms = step.words.size() > 1 ? std::atol(step.words[1].c_str()) : 5000;
            std::optional<fakehost::SentMessage> found =
                host.waitForSent(step.words[0], std::chrono::milliseconds(ms), waitMark);
            // The next wait-for starts behind the message found here, so two equal steps in a row
            // need two messages. After a timeout the mark stays where it was.
            if (found) {
                waitMark = found->index + 1;
            } else {
                host.note("wait-for " + step.words[0] + ": not sent within " + std::to_string(ms) +
                          " ms");
                status = 3;
            }
        } else if (verb == "echo") {
            std::string text;
            for (const std::string& w : step.words) text += (text.empty() ? "" : " ") + w;
            // Written straight to the output, so the blank line comes before whatever the flush
            // below prints for this step.
            out << "\n";
            host.note(text);
        } else if (verb == "finalize") {
            if (step.words.empty())
                host.finalize();
            else
                host.finalize(step.words[0]);
        } else if (verb == "unload") {
            host.unload();
        }
        // Runs after unload too, so the host object must still be able to hand out its events
        // then.
        flush();
    }
    return status;
}

}  // namespace fontspanelhost
