#pragma once
// Opening an address for the user from the panel.
#include <string>

namespace FontsPanel {

// Opens the address with the system's default handler; true.
bool openURL(const std::string& url);

}  // namespace FontsPanel
