#include "fontspanel/OpenURL.h"

#include "utils/ProcessUtils.h"

namespace FontsPanel {

bool openURL(const std::string& url) {
    return ESKAUtils::ProcessUtils::OpenURL(url);
}

}  // namespace FontsPanel
