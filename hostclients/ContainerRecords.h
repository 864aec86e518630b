#pragma once
// The records the container client carries beside its commands: the identity block of the
// receiver of a record's answer, the sign-on jump URL, the self-update request and the proxy
// credentials. The alert, notice and bar records have headers of their own.
#include <map>
#include <string>

// The plug-in to which the container sends a record's onActionMessage when the user acts.
struct ActionReceiverClientInfo {
    std::string id;
    std::string version;
    std::string instanceId;
};

// A sign-on jump URL request, written as a JumpUrlData document.
struct ORVJumpUrlData {
    std::string clientId;
    std::string redirectURI;
    std::string scope;
    std::string responseType;
    std::string proxyUserName;
    std::string proxyPassword;
    std::string errorHandlingEnabled;

    // The JumpUrlData document; "" when it cannot be built.
    std::string toXmlString() const;
};

// A self-update request: argument name to value, written in ascending order of the names.
struct SelfUpdateData {
    std::map<std::string, std::string> arguments;

    // The SelfUpdateData document; "" when it cannot be built.
    std::string toXmlString() const;
};

// The proxy credentials the container holds, read from its proxy-preferences reply.
struct ProxyCredentials {
    std::string user;
    std::string password;

    // False, both fields untouched, when the text is not a proxy-preferences document.
    // Otherwise true; a missing element leaves its field as it was.
    bool parseXml(const std::string& xml);
};
