#pragma once
// The few XML operations the fake host needs to read the plug-in's requests and to build its
// answers. Display and test helpers only; nothing here changes libxml2's global defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakehost {

// `text` escaped for element content or an attribute value.
std::string EscapeXml(std::string_view text);

// The string values of every node `xpath` selects in `xml`; empty when `xml` does not parse.
std::vector<std::string> XmlValues(const std::string& xml, const std::string& xpath);

// The string value of the first node `xpath` selects; nullopt when none or `xml` does not parse.
std::optional<std::string> XmlValue(const std::string& xml, const std::string& xpath);

// The markup of every node `xpath` selects, serialised as UTF-8 without a declaration.
std::vector<std::string> XmlNodes(const std::string& xml, const std::string& xpath);

// True when `xml` is a well-formed document with a root element.
bool IsXmlDocument(const std::string& xml);

// `xml` indented for reading; nullopt when it is not a document.
std::optional<std::string> PrettyXml(const std::string& xml);

}  // namespace fakehost
