#pragma once
// Analytics events for the host's analytics extension, written as an `event` document.
#include <string>
#include <utility>
#include <vector>

namespace Analytics {

struct YRTEvent {
    // False, with nothing added, when either pointer is null. Names may repeat.
    bool addEventAttribute(const char* name, const char* value);
    // The event's XML into out; false leaves out as it was.
    bool toXMLString(std::string& out);

    std::vector<std::pair<std::string, std::string>> attributes;  // in the order added
    std::string eventCode;
    std::string eventSubCode;
    std::string userGuid;
    std::string eventReqActionCode;
    std::string userTID;
    std::string blob;
};

// The client application as the analytics service knows it.
struct ClientAppDescriptor {
    // True only when every element was written; false leaves out as it was.
    bool toXMLString(std::string& out);

    std::string clientAppName;
    std::string clientAppVersion;
    std::string yrtPrefix;
};

}  // namespace Analytics
