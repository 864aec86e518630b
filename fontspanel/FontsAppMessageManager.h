#pragma once
// The Fonts panel's controller: the process's one message manager.
#include <atomic>
#include <string>

#include "frame/ProcessMessageManager.h"

class FontsAppMessageManager : public ProcessMessageManager {
public:
    // The process's controller, created once on first use and destroyed at process exit.
    static FontsAppMessageManager* GetInstance();

    ~FontsAppMessageManager() override;

    int initialize(const char* commandLine, InitializationStructure* initStructure) override;

private:
    FontsAppMessageManager();

    // A second initialize only sets the host callbacks again.
    std::atomic<bool> initialized{false};
};
