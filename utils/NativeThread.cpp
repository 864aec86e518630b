#include "utils/NativeThread.h"

#include <memory>
#include <new>

namespace ESKAUtils {

NativeThreadData::~NativeThreadData() {
    function = nullptr;
    argument = nullptr;
}

NativeThread::~NativeThread() {
    handle = pthread_t{};
}

bool NativeThread::createNativeThread(void (*function)(void*), void* argument,
                                      pthread_t* handleOut) {
    if (function == nullptr) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);

    // Out of memory is a failed start, not an exception through the caller.
    auto* record = new (std::nothrow) NativeThreadData(function, argument);
    if (record == nullptr) {
        pthread_attr_destroy(&attributes);
        return false;
    }
    pthread_t created{};
    const int rc = pthread_create(&created, &attributes, threadProcHandlerMac, record);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete record;
        return false;
    }
    handle = created;
    if (handleOut != nullptr) {
        *handleOut = created;
    }
    return true;
}

bool NativeThread::waitForFinish(int* error, bool cancel) {
    if (handle == pthread_t{}) {
        return false;
    }
    if (cancel && pthread_cancel(handle) == 0) {
        // Nobody can join it once the handle is forgotten, so let it release itself when it ends.
        pthread_detach(handle);
        handle = pthread_t{};
        return true;
    }
    const int rc = pthread_join(handle, nullptr);
    if (rc == 0) {
        handle = pthread_t{};
    }
    if (error != nullptr) {
        *error = rc;
    }
    return rc == 0;
}

bool NativeThread::suspendNativeThread(int* /*error*/) {
    return false;
}

}  // namespace ESKAUtils

void* threadProcHandlerMac(void* record) {
    auto* data = static_cast<ESKAUtils::NativeThreadData*>(record);
    if (data == nullptr || data->function == nullptr) {
        return nullptr;
    }
    // Owned from here on; a cancellation unwinds through this frame and frees it too.
    std::unique_ptr<ESKAUtils::NativeThreadData> owned(data);
    owned->function(owned->argument);
    return nullptr;
}
