#pragma once
// An open file descriptor that closes itself.
#include <unistd.h>

namespace ESKAUtils {
namespace Platform {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    // Closes now, so that a failing close (a lost write) can be seen.
    bool closeNow() {
        const int result = close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

}  // namespace Platform
}  // namespace ESKAUtils
