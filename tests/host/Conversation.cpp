// The readable form of a recorded conversation.
//
//   ==> NAME        a message the host delivers to the plug-in      <== its reply
//   <-- NAME        a message the plug-in sends to the host         --> the host's answer
//   log L M/C: ...  a log line (level, module, component)
//   [thread N]      recorded on a thread other than the host's (the plug-in's update thread)
#include <sstream>

#include "FakeHost.h"
#include "HostXml.h"

namespace fakehost {
namespace {

// Escaping line breaks keeps any text on one printed line. Other bytes pass through unchanged, so
// UTF-8 text stays readable.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Keeps a null pointer distinguishable from an empty text, which would otherwise print alike.
std::string Field(const Message& m, Text t) {
    return m.isNull(t) ? std::string("(null)") : m.text(t);
}

// "[Type ]ID/Version #Instance", leaving out what is empty.
std::string Address(const Message& m, bool withType, Text id, Text version, Text instance) {
    // For type Applet, ID P, version 1.0 and instance i1 the result is "Applet P/1.0 #i1". With
    // nothing but the type Core, the space added here is stripped again at the end and "Core"
    // remains.
    std::string out = withType ? Field(m, Text::TargetType) + " " : std::string();
    std::string idText = Field(m, id), versionText = Field(m, version);
    // Either part is enough to print the slash, so a version without an ID shows as "/1.0".
    if (!idText.empty() || !versionText.empty()) out += idText + "/" + versionText;
    std::string instanceText = Field(m, instance);
    if (!instanceText.empty()) out += " #" + instanceText;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? std::string("-") : out;
}

// Version and sync or async are printed every time; the rest appears only when it departs from the
// usual case of logging on, not on the main thread and not external.
std::string Flags(const Message& m) {
    std::string out = "v" + std::to_string(m.version);
    out += m.isAsync ? " async" : " sync";
    if (!m.enableLog) out += " nolog";
    if (m.mainThread) out += " main-thread";
    if (m.isMsgExternal) out += " external";
    // Null has to be tested first, because the stored text alone cannot tell a null request ID
    // from an empty one.
    if (m.isNull(Text::RequestID))
        out += " requestID=(null)";
    else if (!m.requestID.empty())
        out += " requestID=" + Quoted(m.requestID);
    return out;
}

class Printer {
public:
    explicit Printer(const PrintOptions& options) : options_(options) {}

    // One printed line; only the first line of an event names its thread.
    void line(const Event& e, int extraIndent, const std::string& text) {
        out_ << std::string(static_cast<size_t>(2 * (e.depth + extraIndent)), ' ');
        if (e.thread != 1) {
            std::string label = "[thread " + std::to_string(e.thread) + "] ";
            // The event's address tells whether this is its first line. Later lines get blanks of
            // the label's width, 11 for "[thread 2] ", so that the columns stay aligned. This
            // relies on events being passed by reference and staying in place while they are
            // printed.
            out_ << (&e == current_ ? std::string(label.size(), ' ') : label);
            current_ = &e;
        }
        out_ << text << '\n';
    }

    // A text under a label: pretty XML on lines of its own, anything else quoted.
    void block(const Event& e, const std::string& label, const std::string& text, bool isNull) {
        // The label is padded to 7 characters, giving a head of 3 + 7 + 1 = 11 columns, the same
        // width as the fixed "to", "from" and "flags" heads.
        std::string head =
            "   " + label + std::string(label.size() < 7 ? 7 - label.size() : 0, ' ') + " ";
        if (isNull) return line(e, 0, head + "(null)");
        std::optional<std::string> pretty;
        if (options_.prettyXml) pretty = PrettyXml(text);
        // Reached both when pretty printing is off and when the text could not be formatted as
        // XML, so malformed data still shows up exactly, in quoted form.
        if (!pretty) return line(e, 0, head + Quoted(text));
        std::istringstream lines(*pretty);
        std::string l;
        bool first = true;
        while (std::getline(lines, l)) {
            // The label stands on the first line; the others are indented by its width to keep the
            // XML's own nesting visible.
            line(e, 0, (first ? head : std::string(head.size(), ' ')) + l);
            first = false;
        }
    }

    void message(const Event& e, const std::string& arrow) {
        const Message& m = e.message;
        line(e, 0, arrow + " " + (m.isNull(Text::MessageName) ? "(null)" : m.message));
        line(e, 0,
             "   to      " +
                 Address(m, true, Text::TargetID, Text::TargetVersion, Text::TargetInstanceID));
        line(e, 0,
             "   from    " +
                 Address(m, false, Text::SourceID, Text::SourceVersion, Text::SourceInstanceID));
        line(e, 0, "   flags   " + Flags(m));
        block(e, "data", m.xmlData, m.isNull(Text::XmlData));
    }

    // Calls such as initialize or a delivery are recorded as separate begin and end events.
    // Whatever lies between them is printed in recorded order, and its depth sets the indentation.
    void print(const Event& e) {
        switch (e.kind) {
            case Event::Kind::Note:
                line(e, 0, "# " + e.text);
                break;
            case Event::Kind::Load:
                line(e, 0, (e.result == 0 ? "load " : "load failed: ") + e.text);
                break;
            case Event::Kind::InitializeBegin:
                line(e, 0, "initialize");
                block(e, "args", e.text, e.textIsNull);
                break;
            case Event::Kind::InitializeEnd:
                line(e, 0, "initialize returned " + std::to_string(e.result));
                break;
            case Event::Kind::DeliverBegin:
                // A delivery may carry no message at all; then its description stands in for one
                // and the address and data lines are left out.
                if (!e.hasMessage) {
                    line(e, 0, "==> (" + e.text + ")");
                    break;
                }
                message(e, "==>");
                if (!e.text.empty()) line(e, 0, "   (" + e.text + ")");
                break;
            case Event::Kind::DeliverEnd:
                reply(e);
                break;
            case Event::Kind::Sent:
                message(e, "<--");
                answer(e);
                break;
            case Event::Kind::Log:
                if (options_.logs) log(e);
                break;
            case Event::Kind::Queued:
                // The data is printed when the message is delivered.
                line(e, 0,
                     "queued by the command center: " + e.message.message + " from " +
                         Address(e.message, false, Text::SourceID, Text::SourceVersion,
                                 Text::SourceInstanceID) +
                         " (" + std::to_string(e.message.xmlData.size()) + " bytes)");
                break;
            case Event::Kind::Dropped:
                line(e, 0,
                     "dropped by the command center: " + e.message.message + " (" + e.text + ")");
                break;
            case Event::Kind::FinalizeBegin:
                // A null argument prints as (null) and an empty one as a pair of quotes, so the
                // two calls can be told apart.
                line(e, 0, "finalize " + (e.textIsNull ? std::string("(null)") : Quoted(e.text)));
                break;
            case Event::Kind::FinalizeEnd:
                line(e, 0, "finalize returned " + std::to_string(e.result));
                break;
            case Event::Kind::UnloadBegin:
                line(e, 0, "dlclose");
                break;
            case Event::Kind::UnloadEnd:
                line(e, 0, "dlclose returned " + std::to_string(e.result));
                break;
        }
    }

    // "log LEVEL MODULE/COMPONENT [text1="…"] (text2): text"
    void log(const Event& e) {
        const LogLine& l = e.log;
        // The slash belongs to the component and disappears with it. Module M, component C, level
        // 20 and text2 T give "log 20 M/C (T): " followed by the text.
        std::string where = l.module + (l.component.empty() ? "" : "/" + l.component);
        if (!l.text1.empty()) where += " [text1=" + Quoted(l.text1) + "]";
        if (!l.text2.empty()) where += " (" + l.text2 + ")";
        line(e, 0, "log " + std::to_string(l.level) + " " + where + ": " + l.text);
    }

    void reply(const Event& e) {
        const PluginReply& r = e.reply;
        std::string how;
        // Whether the free function was written is checked before its value: a null function means
        // a static reply only if the plug-in actually stored that null.
        if (!r.freeOutWritten)
            how = "free function not written";
        else if (r.freeFunction == nullptr)
            how = "static";
        else
            how = std::string("heap, ") +
                  (r.freed ? "freed with the plug-in's free function" : "not freed");
        if (r.isNull) return line(e, 0, "<== (null)  [" + how + "]");
        std::optional<std::string> pretty;
        if (options_.prettyXml && !r.text.empty()) pretty = PrettyXml(r.text);
        // XML that fits on one line stays beside the arrow, printed from the original text and not
        // from the formatted copy. Longer XML moves below, where block formats it again.
        if (!pretty || pretty->find('\n') == std::string::npos)
            return line(e, 0, "<== " + Quoted(r.text) + "  [" + how + "]");
        line(e, 0, "<== [" + how + "]");
        block(e, "", r.text, false);
    }

    void answer(const Event& e) {
        const HostAnswer& a = e.answer;
        std::string how =
            a.isNull ? ""
            : a.heap ? (a.freedByPlugin ? "heap, freed by the plug-in" : "heap, not freed yet")
                     : "static";
        // The remark is joined to the ownership note: a null answer gives "[no table entry]", a
        // static one "[static, no table entry]". A null answer that did have an entry leaves the
        // note empty and gets no brackets.
        if (a.rule == "fallback") how += how.empty() ? "no table entry" : ", no table entry";
        std::string suffix = how.empty() ? "" : "  [" + how + "]";
        if (a.isNull) return line(e, 0, "--> (null)" + suffix);
        std::optional<std::string> pretty;
        if (options_.prettyXml && !a.text.empty()) pretty = PrettyXml(a.text);
        if (!pretty || pretty->find('\n') == std::string::npos)
            return line(e, 0, "--> " + Quoted(a.text) + suffix);
        line(e, 0, "-->" + suffix);
        block(e, "", a.text, false);
    }

    std::string str() const { return out_.str(); }

private:
    PrintOptions options_;
    std::ostringstream out_;
    // Last event printed from a thread other than 1. It is compared by address and never
    // dereferenced.
    const Event* current_ = nullptr;
};

}  // namespace

// One printer serves the whole list in its stored order. Every line ends with a newline, and an
// empty list gives an empty string.
std::string FormatEvents(const std::vector<Event>& events, const PrintOptions& options) {
    Printer printer(options);
    for (const Event& e : events) printer.print(e);
    return printer.str();
}

}  // namespace fakehost
