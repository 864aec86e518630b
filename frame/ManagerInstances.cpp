// The manager-instance registry and the applet's resource folder.
#include "frame/ProcessMessageManager.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

// A known id returns its manager whatever `create` says. Otherwise the manager from
// GetMessageManager() acts as the factory, and null comes back when there is none or it makes
// nothing.
ProcessMessageManager* ProcessMessageManager::getInstance(const std::string& instanceID,
                                                          bool create) {
    auto found = mInstances.find(instanceID);
    if (found != mInstances.end()) return found->second;
    if (!create) return nullptr;
    ProcessMessageManager* factory = GetMessageManager();
    ProcessMessageManager* manager = factory != nullptr ? factory->createNewInstance() : nullptr;
    if (manager == nullptr) return nullptr;
    std::string key = instanceID;
    if (key.empty()) StringUtils::GUIDString(key);
    // Last resort when no GUID could be made: with three managers registered the key is "3". The
    // caller finds the key that was chosen in mAppletInstanceID.
    if (key.empty()) key = StringUtils::IntToNativeString(static_cast<int>(mInstances.size()));
    ProcessMessageManager*& slot = mInstances[key];
    // Replacing an entry releases the manager it held.
    if (slot != nullptr && slot != manager) delete slot;
    slot = manager;
    manager->mAppletInstanceID = key;
    return manager;
}

bool ProcessMessageManager::removeInstance(const std::string& instanceID) {
    auto found = mInstances.find(instanceID);
    if (found == mInstances.end()) return false;
    // Erase first: the manager is never read after it is deleted.
    ProcessMessageManager* manager = found->second;
    mInstances.erase(found);
    delete manager;
    return true;
}

bool ProcessMessageManager::removeInstance(ProcessMessageManager* manager) {
    if (manager == nullptr) return false;
    // A copy, because the call below deletes the manager and its member with it. Removal goes by
    // this id, so a manager that was never registered gives false.
    const std::string id = manager->mAppletInstanceID;
    return removeInstance(id);
}

std::string ProcessMessageManager::getResourceDir() const {
    std::string name;
    ESKAUtils::FileUtils::GetFileNameFromPath(mAppletDIR, name, nullptr);
    name = StringUtils::Trim(name, "/\\");
    std::string candidate = mAppletDIR;
    // For an applet folder named "Fonts" this looks for "FontsUI.bundle/Contents/Resources" inside
    // it. The fallback is returned without checking that it exists.
    ESKAUtils::FileUtils::AppendPath(candidate, name + "UI.bundle/Contents/Resources", nullptr);
    if (ESKAUtils::FileUtils::PathExists(candidate, nullptr)) return candidate;
    std::string fallback = mAppletDIR;
    ESKAUtils::FileUtils::AppendPath(fallback, "resource", nullptr);
    return fallback;
}
