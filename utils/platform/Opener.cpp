#include "utils/platform/Opener.h"

#include <mutex>

#include "utils/platform/Spawn.h"

namespace ESKAUtils {
namespace Platform {

namespace {
const char* const kDefaultOpener = "/usr/bin/xdg-open";

std::mutex openerMutex;
std::string openerProgram = kDefaultOpener;
bool openerWaits = false;

bool IsAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(unsigned char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsAddressCharacter(unsigned char c) {
    if (IsUnreserved(c)) {
        return true;
    }
    static const std::string others = ":/?#[]@!$&'()*+,;=";
    return others.find(static_cast<char>(c)) != std::string::npos;
}
}  // namespace

void SetOpener(const std::string& program, bool waitForExit) {
    std::lock_guard<std::mutex> lock(openerMutex);
    openerProgram = program.empty() ? kDefaultOpener : program;
    openerWaits = program.empty() ? false : waitForExit;
}

bool IsValidAddress(const std::string& address) {
    const std::string::size_type colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) {
        return false;
    }
    if (!IsAlpha(static_cast<unsigned char>(address[0]))) {
        return false;
    }
    for (std::string::size_type i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    int fragments = 0;
    for (std::string::size_type i = colon + 1; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c == '%') {
            if (i + 2 >= address.size() || !IsHex(static_cast<unsigned char>(address[i + 1])) ||
                !IsHex(static_cast<unsigned char>(address[i + 2]))) {
                return false;
            }
            i += 2;
            continue;
        }
        if (c == '#' && ++fragments > 1) {
            return false;
        }
        if (!IsAddressCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string FileAddressOfPath(const std::string& absolutePath) {
    static const char* const hex = "0123456789ABCDEF";
    std::string address = "file://";
    for (char byte : absolutePath) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c) || c == '/') {
            address += byte;
        } else {
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 0x0F];
        }
    }
    return address;
}

bool OpenAddress(const std::string& address) {
    if (!IsValidAddress(address)) {
        return false;
    }
    std::string program;
    SpawnOptions options;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        program = openerProgram;
        options.waitForDetached = openerWaits;
    }
    options.newSession = true;
    // An address begins with its scheme's letter, so it can never be taken for an option.
    pid_t pid = -1;
    int error = 0;
    return SpawnDetached(program, {address}, options, pid, error);
}

}  // namespace Platform
}  // namespace ESKAUtils
