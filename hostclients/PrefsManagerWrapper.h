#pragma once
// The client of the host's preference extension, and the holder of the host's local
// configuration with its URL redirections. Used on the host thread only; there is no lock.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class ExternalGatewayBase;

struct PrefsManagerClientInfo {
    std::string clientId;          // sender id of every request
    std::string clientVersion;     // sender version
    std::string clientInstanceId;  // sender instance id
    std::string targetId;          // applet id of the preference extension
    std::string targetVersion;     // its version
    std::string appId;             // the `appID` element of every request
    bool encrypted = false;        // the `encrypted` element of GetValue, SetValue, ClearPrefCache
};

class PrefsManagerWrapper {
public:
    // The gateway is borrowed and must outlive the wrapper. Sends nothing.
    PrefsManagerWrapper(ExternalGatewayBase* gateway, PrefsManagerClientInfo& info);

    // Sends synchronously to the extension; reply is replaced by the host's reply ("" for none).
    void sendMessageFromClient(const std::string& message, const std::string& xmlData,
                               std::string& reply);

    // "GetLocalConfigXmlPath": out is the reply unchanged.
    bool getKORVConfigXmlPath(std::string& out);
    // "GetValue": out is the reply (the value text) unchanged.
    bool getValue(const std::string& key, const std::string& defaultValue, std::string& out,
                  bool global);
    // "SetValue": true exactly when the reply is "Success".
    bool setValue(const std::string& key, const std::string& value, bool persist, bool global);
    // "Save": true exactly when the reply is "Success"; the argument changes nothing.
    bool save(bool);
    // "ClearPrefCache": true once sent; the reply is not examined.
    bool clearPrefCache(bool global);

    // Loads the local configuration file the extension names into the namespaces and
    // redirections; true when the file was found and parsed. Existing keys are kept.
    bool initLocalConfig();
    // The entry `key` of namespace `ns`, else a copy of defaultValue (which must not be null).
    std::string getNamespaceProperty(const std::string& ns, const std::string& key,
                                     const char* defaultValue) const;
    // The address rewritten by the first redirection that matches it: the whole address before
    // its query, then scheme and host, then host alone; unchanged when none does.
    std::string getRedirectionUrl(const std::string& url) const;
    // The scheme with its "://"; "http://" when there is none; "" for "".
    static std::string getProtocolFromURL(const std::string& url);
    // The text after the first "://" up to the first "/" (port and user information included).
    static std::string getHostNameWithPortFromURL(const std::string& url);

private:
    // A fresh "<z8prefs/>" document with one child per (name, text), serialised into xml.
    bool buildRequest(std::initializer_list<std::pair<const char*, std::string>> children,
                      bool global, std::string& xml) const;
    std::string encryptedText() const { return clientInfo.encrypted ? "true" : "false"; }

    ExternalGatewayBase* gateway;
    PrefsManagerClientInfo clientInfo;
    std::map<std::string, std::string> redirections;
    std::map<std::string, std::map<std::string, std::string>> namespaces;
};
