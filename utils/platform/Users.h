#pragma once
// Accounts from the password database and the user at the machine's screen (seat0).
#include <sys/types.h>

#include <string>
#include <vector>

namespace ESKAUtils {
namespace Platform {

struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;
};

// The password entry of a user id or a login name.
bool AccountForUid(uid_t uid, UserAccount& account);
bool AccountForName(const std::string& name, UserAccount& account);

// The login name of a user id, "" when it has no password entry.
std::string UserNameForUid(uid_t uid);

// The user's supplementary groups, its primary group included.
bool GroupsOfAccount(const UserAccount& account, std::vector<gid_t>& groups);

// Test seam: the seat file read for the console user; "" restores /run/systemd/seats/seat0.
void SetSeatFile(const std::string& path);

// The active user of seat0 (its ACTIVE_UID, which must have a password entry). False when
// nobody is logged in at the screen (no active user, or a greeter session) or the seat cannot
// be read.
bool ConsoleUser(UserAccount& account);

}  // namespace Platform
}  // namespace ESKAUtils
