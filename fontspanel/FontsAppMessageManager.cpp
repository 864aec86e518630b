// The controller object, its start-up and its shut-down.
#include "fontspanel/FontsAppMessageManager.h"

#include "utils/ESKALog.h"

ProcessMessageManager* GetMessageManager() { return FontsAppMessageManager::GetInstance(); }

FontsAppMessageManager* FontsAppMessageManager::GetInstance() {
    static FontsAppMessageManager instance;
    return &instance;
}

FontsAppMessageManager::FontsAppMessageManager() = default;

FontsAppMessageManager::~FontsAppMessageManager() = default;

int FontsAppMessageManager::initialize(const char* commandLine,
                                       InitializationStructure* initStructure) {
    if (initialized.exchange(true)) {
        mGateway.registerHost(initStructure);
        ESKAUtils::SetLogger(
            initStructure != nullptr ? reinterpret_cast<void*>(initStructure->logCallback)
                                     : nullptr,
            nullptr);
        return 0;
    }
    ProcessMessageManager::initialize(commandLine, initStructure);
    return 0;
}
