#include "utils/platform/Users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <mutex>

namespace ESKAUtils {
namespace Platform {

namespace {
const char* const kDefaultSeatFile = "/run/systemd/seats/seat0";

std::mutex seatMutex;
std::string seatFile = kDefaultSeatFile;

std::string CurrentSeatFile() {
    std::lock_guard<std::mutex> lock(seatMutex);
    return seatFile;
}

template <typename Lookup>
bool ReadAccount(const Lookup& lookup, UserAccount& account) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr) {
            return false;
        }
        account.uid = found->pw_uid;
        account.gid = found->pw_gid;
        account.name = found->pw_name != nullptr ? found->pw_name : "";
        account.home = found->pw_dir != nullptr ? found->pw_dir : "";
        return true;
    }
}

// A decimal user id without sign, blanks or overflow.
bool ParseUid(const std::string& text, uid_t& uid) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // (uid_t)-1 means "no user" to the kernel.
    if (value >= UINT_MAX) {
        return false;
    }
    uid = static_cast<uid_t>(value);
    return true;
}
// Session ids are names such as "c2" or "3"; nothing that could leave the sessions folder.
bool IsSessionId(const std::string& id) {
    if (id.empty() || id.size() > 64) {
        return false;
    }
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// logind keeps seats and sessions side by side: .../seats/seat0 and .../sessions/<id>.
std::string SessionsFolderOf(const std::string& seatPath) {
    std::string folder = seatPath.substr(0, seatPath.find_last_of('/') + 1);
    return folder + "../sessions";
}

bool SessionIsGreeter(const std::string& sessionPath) {
    std::ifstream session(sessionPath);
    std::string line;
    while (std::getline(session, line)) {
        if (line == "CLASS=greeter") {
            return true;
        }
    }
    return false;
}
}  // namespace

bool AccountForUid(uid_t uid, UserAccount& account) {
    return ReadAccount(
        [uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return getpwuid_r(uid, entry, buffer, size, found);
        },
        account);
}

bool AccountForName(const std::string& name, UserAccount& account) {
    if (name.empty()) {
        return false;
    }
    return ReadAccount(
        [&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return getpwnam_r(name.c_str(), entry, buffer, size, found);
        },
        account);
}

std::string UserNameForUid(uid_t uid) {
    UserAccount account;
    return AccountForUid(uid, account) ? account.name : std::string();
}

bool GroupsOfAccount(const UserAccount& account, std::vector<gid_t>& groups) {
    int count = 32;
    for (int attempt = 0; attempt < 8; ++attempt) {
        groups.assign(static_cast<std::size_t>(count), 0);
        int wanted = count;
        if (getgrouplist(account.name.c_str(), account.gid, groups.data(), &wanted) >= 0) {
            groups.resize(static_cast<std::size_t>(wanted));
            return true;
        }
        if (wanted <= count) {
            break;
        }
        count = wanted;
    }
    groups.clear();
    return false;
}

void SetSeatFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(seatMutex);
    seatFile = path.empty() ? kDefaultSeatFile : path;
}

bool ConsoleUser(UserAccount& account) {
    const std::string seatPath = CurrentSeatFile();
    std::ifstream seat(seatPath);
    if (!seat) {
        return false;
    }
    // logind's KEY=VALUE records: the active session and its user.
    std::string line;
    std::string session;
    std::string uidText;
    bool haveUid = false;
    while (std::getline(seat, line)) {
        if (line.compare(0, 7, "ACTIVE=") == 0) {
            session = line.substr(7);
        } else if (line.compare(0, 11, "ACTIVE_UID=") == 0) {
            uidText = line.substr(11);
            haveUid = true;
        }
    }
    uid_t uid = 0;
    if (!haveUid || !ParseUid(uidText, uid)) {
        return false;
    }
    // A display manager's greeter at the screen means nobody is logged in.
    if (IsSessionId(session) && SessionIsGreeter(SessionsFolderOf(seatPath) + "/" + session)) {
        return false;
    }
    UserAccount found;
    if (!AccountForUid(uid, found)) {
        return false;
    }
    account = found;
    return true;
}

}  // namespace Platform
}  // namespace ESKAUtils
