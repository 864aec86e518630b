#pragma once
// Addresses and folders handed to the user's default handler (xdg-open), detached.
#include <string>

namespace ESKAUtils {
namespace Platform {

// Test seam: the opener program and whether a start waits until it ends; "" restores
// /usr/bin/xdg-open without waiting.
void SetOpener(const std::string& program, bool waitForExit = false);

// An absolute address: a scheme (a letter, then letters, digits, "+", "-" or "."), ":", and a
// non-empty rest of address characters, "%" only before two hexadecimal digits, at most one
// "#". Blanks, controls and bytes outside ASCII make it invalid.
bool IsValidAddress(const std::string& address);

// "file://" and the absolute path, percent-encoded where needed.
std::string FileAddressOfPath(const std::string& absolutePath);

// Starts the opener with the address as its only argument. False when the address is not
// valid (nothing is started) or the opener could not be started.
bool OpenAddress(const std::string& address);

}  // namespace Platform
}  // namespace ESKAUtils
