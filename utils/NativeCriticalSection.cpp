#include "utils/NativeCriticalSection.h"

#include <utility>

namespace ESKAUtils {

NativeCriticalSection::NativeCriticalSection(std::string sectionName) {
    if (!sectionName.empty()) {
        name = std::move(sectionName);
        lockObject = std::make_unique<std::recursive_mutex>();
        usesMutex = false;
    } else {
        usesMutex = true;
    }
}

NativeCriticalSection::~NativeCriticalSection() = default;

void NativeCriticalSection::enter() {
    if (usesMutex) {
        mutex.lock();
    } else {
        lockObject->lock();
    }
}

void NativeCriticalSection::leave() {
    if (usesMutex) {
        mutex.unlock();
    } else {
        lockObject->unlock();
    }
}

}  // namespace ESKAUtils
