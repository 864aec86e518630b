// PrefsManagerWrapper: the host's local configuration and the URL redirections it lists.
#include <map>
#include <string>

#include "hostclients/PrefsManagerWrapper.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {
const char kLinkQuery[] = "//Z8Config/redirections/hostRedirections/link";
const char kSchemeSeparator[] = "://";
}  // namespace

bool PrefsManagerWrapper::initLocalConfig() {
    std::string reply;
    if (!getKORVConfigXmlPath(reply)) {
        return false;
    }
    ESKAUtils::XMLParser replyParser;
    if (!replyParser.initWithXMLString(reply)) {
        return false;
    }
    std::string path;
    if (!replyParser.stringValueForXQuery("//output", path) || path.empty()) {
        return false;
    }
    ESKAUtils::XMLParser config;
    if (!config.initWithXMLPath(path)) {
        return false;
    }

    int namespaceCount = 0;
    void* namespaceList =
        config.getNodeListForXQuery("//Z8Config/config/namespace", &namespaceCount);
    for (int i = 0; i < namespaceCount; ++i) {
        void* node = config.getNodeAtIndexFromNodeList(namespaceList, i);
        const std::map<std::string, std::string> attributes = config.getAttrsMapOfNode(node);
        const auto name = attributes.find("name");
        if (name == attributes.end()) {
            continue;
        }
        int childCount = 0;
        void* children = config.getChildrenNodeList(node, &childCount);
        if (childCount <= 0) {
            continue;
        }
        std::map<std::string, std::string>& entries = namespaces[name->second];
        for (int j = 0; j < childCount; ++j) {
            void* child = config.getNodeAtIndexFromNodeList(children, j);
            std::string value;
            if (!config.getNodeXMLString(child, value) || value.empty()) {
                continue;
            }
            const std::map<std::string, std::string> childAttributes =
                config.getAttrsMapOfNode(child);
            const auto key = childAttributes.find("name");
            entries.emplace(key != childAttributes.end() ? key->second : std::string(), value);
        }
    }

    int linkCount = 0;
    config.getNodeListForXQuery(kLinkQuery, &linkCount);
    // Positions count the links of every group in document order, as the count does; without
    // the parentheses "[i]" would be the i-th link within each group.
    for (int i = 1; i <= linkCount; ++i) {
        const std::string link =
            "(" + std::string(kLinkQuery) + ")[" + StringUtils::IntToNativeString(i) + "]";
        std::string from;
        std::string to;
        if (config.stringValueForXQuery(link + "/from", from) &&
            config.stringValueForXQuery(link + "/to", to) && !from.empty() && !to.empty()) {
            redirections.emplace(from, to);
        }
    }
    return true;
}

std::string PrefsManagerWrapper::getNamespaceProperty(const std::string& ns, const std::string& key,
                                                      const char* defaultValue) const {
    const auto space = namespaces.find(ns);
    if (space != namespaces.end()) {
        const auto entry = space->second.find(key);
        if (entry != space->second.end()) {
            return entry->second;
        }
    }
    return defaultValue != nullptr ? std::string(defaultValue) : std::string();
}

std::string PrefsManagerWrapper::getProtocolFromURL(const std::string& url) {
    if (url.empty()) {
        return "";
    }
    const std::string::size_type p = url.find(kSchemeSeparator);
    if (p == std::string::npos) {
        return "http://";
    }
    return url.substr(0, p + 3);
}

std::string PrefsManagerWrapper::getHostNameWithPortFromURL(const std::string& url) {
    if (url.empty()) {
        return "";
    }
    const std::string::size_type p = url.find(kSchemeSeparator);
    std::string rest = p == std::string::npos ? url : url.substr(p + 3);
    const std::string::size_type slash = rest.find('/');
    if (slash != std::string::npos) {
        rest.erase(slash);
    }
    return rest;
}

std::string PrefsManagerWrapper::getRedirectionUrl(const std::string& url) const {
    if (url.empty()) {
        return "";
    }
    const std::string::size_type mark = url.find('?');
    const std::string key = mark == std::string::npos ? url : url.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : url.substr(mark);

    const auto whole = redirections.find(key);
    if (whole != redirections.end()) {
        return whole->second + query;
    }
    const std::string host = getHostNameWithPortFromURL(url);
    const auto base = redirections.find(getProtocolFromURL(url) + host);
    if (base != redirections.end()) {
        std::string result = url;
        StringUtils::Replace(result, base->first, base->second);
        return result;
    }
    const auto bare = redirections.find(host);
    if (bare != redirections.end()) {
        std::string result = url;
        StringUtils::Replace(result, bare->first, bare->second);
        return result;
    }
    return url;
}
