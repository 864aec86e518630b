// The readers of the host's records: the container records, the proxy credentials and the
// command message's XML form. The first byte picks the reader, the rest is the text. What a
// record writes must parse, and writing what was read settles after one round (the parse drops
// white-space-only texts, so the first round may lose those).
#include <libxml/parser.h>

#include <string>

#include "frame/MessageObject.h"
#include "fuzz/FuzzInput.h"
#include "hostclients/ContainerAlertRecords.h"
#include "hostclients/ContainerBarRecords.h"
#include "hostclients/ContainerNoticeRecords.h"
#include "hostclients/ContainerRecords.h"
#include "utils/XMLParser.h"

namespace {

void MustParse(const std::string& xml, const char* what) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xml)) fuzz::Fail(what, xml);
}

template <typename Record>
void RoundTrip(const std::string& text) {
    const std::string first = Record(text).toXmlString();
    if (first.empty()) return;
    MustParse(first, "a record's document does not parse");
    const std::string second = Record(first).toXmlString();
    MustParse(second, "a record's document does not parse");
    const std::string third = Record(second).toXmlString();
    if (second != third)
        fuzz::Fail("a record does not read back what it wrote", second + "\n" + third);
}

void SameEnvelope(const MessageObject& a, const MessageObject& b, const std::string& xml) {
    if (a.requestID != b.requestID || a.targetType != b.targetType || a.targetID != b.targetID ||
        a.targetVersion != b.targetVersion || a.targetInstanceID != b.targetInstanceID ||
        a.sourceID != b.sourceID || a.sourceVersion != b.sourceVersion ||
        a.sourceInstanceID != b.sourceInstanceID || a.message != b.message ||
        a.isAsync != b.isAsync || a.enableLog != b.enableLog || a.mainThread != b.mainThread)
        fuzz::Fail("a command message does not read back what it wrote", xml);
}

void Command(const std::string& text) {
    const MessageObject read(text);
    const std::string xml = read.ConvertToXMLString();
    MustParse(xml, "a command message's document does not parse");
    if (xml == "<undefined/>") return;
    const MessageObject again(xml);
    SameEnvelope(read, again, xml);
    // A payload that is a document settles after one round. A text payload reads back as its
    // markup, references included, so each round escapes it once more: that is the form's rule.
    ESKAUtils::XMLParser payload;
    if (payload.initWithXMLString(again.xmlData)) {
        const std::string xml2 = again.ConvertToXMLString();
        const MessageObject third(xml2);
        if (third.xmlData != again.xmlData)
            fuzz::Fail("a command message's data does not settle", xml2);
    }
    // And through the boundary structure.
    const MessageObject copied(*again.convertToMessageStruct());
    SameEnvelope(again, copied, xml);
    if (copied.xmlData != again.xmlData) fuzz::Fail("the structure changed the data", xml);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t which = in.byte();
    const std::string text = in.rest();
    switch (which % 10) {
        case 0:
            RoundTrip<AlertData>(text);
            break;
        case 1:
            RoundTrip<AlertWithListData>(text);
            break;
        case 2:
            RoundTrip<NotificationIconData>(text);
            break;
        case 3:
            RoundTrip<StatusBarData>(text);
            break;
        case 4:
            RoundTrip<TrayNotificationData>(text);
            break;
        case 5:
            RoundTrip<DockData>(text);
            break;
        case 6:
            RoundTrip<PinData>(text);
            break;
        case 7:
            RoundTrip<HeaderBarData>(text);
            break;
        case 8: {
            ProxyCredentials creds;
            creds.user = "kept";
            if (!creds.parseXml(text) && creds.user != "kept")
                fuzz::Fail("a failed read changed the credentials", text);
            break;
        }
        default:
            Command(text);
            break;
    }
    return 0;
}
