// The process table: counting, ending and listing processes, and who holds a file open. Every
// process a case looks for is a copy of /bin/sleep under a name no other test process uses.
#include "utils/platform/ProcessTable.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "utils/ProcessUtils.h"
#include "utils/platform/Users.h"

namespace {

namespace PU = ESKAUtils::ProcessUtils;
using ostest::Child;
using ostest::TempFolder;

std::string CurrentUser() {
    std::string user;
    PU::GetProcessUserName(user);
    return user;
}

class ProcessTableTest : public ::testing::Test {
protected:
    void TearDown() override { ESKAUtils::Platform::SetProcFolder(""); }

    // A copy of sleep at folder/relative, returned as its path.
    std::string sleepCopy(const std::string& relative) {
        const std::string path = folder / relative;
        ostest::CopySleep(path);
        return path;
    }

    TempFolder folder;
    const std::string name = ostest::UniqueName("fpsleep") + "x";
};

TEST_F(ProcessTableTest, ProcessNameFromPid) {
    std::string path = "previous";
    EXPECT_TRUE(ESKAUtils::getProcessNameFromPID(getpid(), path));
    EXPECT_EQ(path, std::filesystem::read_symlink("/proc/self/exe").string());

    const std::string copy = sleepCopy(name);
    Child child(copy);
    EXPECT_TRUE(ESKAUtils::getProcessNameFromPID(child.pid(), path));
    EXPECT_EQ(path, copy);

    for (int pid : {0, -1, 2147483000}) {
        SCOPED_TRACE(pid);
        path = "previous";
        EXPECT_FALSE(ESKAUtils::getProcessNameFromPID(pid, path));
        EXPECT_EQ(path, "");
    }
}

TEST_F(ProcessTableTest, NameOfTypeApp) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {{"Tool.app", true}, {".app", true},       {"Tool.APP", false}, {".APP", false},
                 {"app", false},     {"Tool.app/", false}, {"", false},         {"Toolapp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ESKAUtils::ifProcessNameOfTypeApp(c.name), c.expected);
    }
}

TEST_F(ProcessTableTest, UserNameIsTheRealUsersLoginName) {
    std::string user = "previous";
    EXPECT_EQ(PU::GetProcessUserName(user), 0);
    EXPECT_EQ(user, ESKAUtils::Platform::UserNameForUid(getuid()));
    EXPECT_FALSE(user.empty());
}

TEST_F(ProcessTableTest, Counting) {
    const std::string copy = sleepCopy("bin/" + name);
    Child first(copy);
    Child second(copy);
    const std::string user = CurrentUser();
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);

    const struct {
        const char* label;
        std::string name;
        std::string prefix;
        bool regex;
        std::string user;
        int expected;
    } cases[] = {
        {"exact name", name, "", false, "", 2},
        {"name in another case", upper, "", false, "", 2},
        {"part of the name is no match", name.substr(0, name.size() - 1), "", false, "", 0},
        {"regex within the name", "sleep" + name.substr(7) + "$", "", true, "", 2},
        {"regex ignores case", "^FPSLEEP" + name.substr(7), "", true, "", 2},
        {"regex that does not match", "^" + name + "x", "", true, "", 0},
        {"bad regex counts nothing", "([", "", true, "", 0},
        {"the running user", name, "", false, user, 2},
        {"another user", name, "", false, "nobody", 0},
        {"a user without an account", name, "", false, "no-such-user-here", 0},
        {"path prefix of the folder", name, folder.path() + "/bin/", false, "", 2},
        {"another path prefix", name, folder.path() + "/other/", false, "", 0},
        {"prefix and regex", "^" + name, folder.path(), true, user, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PU::GetProcessInstancesCountForGivenPath(c.name, c.prefix, c.regex, c.user),
                  c.expected);
        if (c.prefix.empty()) {
            EXPECT_EQ(PU::GetProcessInstancesCount(c.name, c.regex, c.user), c.expected);
        }
    }
    EXPECT_EQ(PU::GetUserProcessInstancesCount(upper, false), 2);
}

TEST_F(ProcessTableTest, CountingAnApplicationBundleByItsName) {
    const std::string bundle = name + ".app";
    Child inside(sleepCopy(bundle + "/Contents/MacOS/runner"));
    EXPECT_EQ(PU::GetProcessInstancesCount(bundle, false, ""), 1);
    // The bundle's name is looked for in the path with its case.
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(PU::GetProcessInstancesCount(upper + ".app", false, ""), 0);
}

TEST_F(ProcessTableTest, KillSelectsByEveryGivenFilter) {
    const std::string user = CurrentUser();
    const std::string inBin = sleepCopy("bin/" + name);
    const std::string inOther = sleepCopy("other/" + name);
    const std::string otherName = sleepCopy("bin/" + name + "b");

    struct Case {
        const char* label;
        std::string name;
        std::string prefix;
        bool pathOnly;
        std::string user;
        int expected;
        bool killsBin, killsOther, killsOtherName;
    };
    const Case cases[] = {
        {"path only without a prefix selects nothing", name, "", true, "", 0, false, false, false},
        {"a name nobody has", name + "zz", "", false, "", 0, false, false, false},
        {"name, prefix and user", name, folder.path() + "/bin/", false, user, 1, true, false,
         false},
        {"name and prefix of another user", name, folder.path() + "/bin/", false, "nobody", 0,
         false, false, false},
        {"name alone", name, "", false, "", 2, true, true, false},
        {"path only with a prefix", "ignored", folder.path() + "/bin/", true, "", 2, true, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Child bin(inBin);
        Child other(inOther);
        Child second(otherName);
        std::string failed = "untouched";
        EXPECT_EQ(PU::KillAllProcessInstancesEx(c.name, failed, c.prefix, c.pathOnly, c.user),
                  c.expected);
        EXPECT_EQ(failed, "untouched");
        EXPECT_EQ(bin.endWith(SIGTERM), c.killsBin ? SIGKILL : SIGTERM);
        EXPECT_EQ(other.endWith(SIGTERM), c.killsOther ? SIGKILL : SIGTERM);
        EXPECT_EQ(second.endWith(SIGTERM), c.killsOtherName ? SIGKILL : SIGTERM);
    }
}

TEST_F(ProcessTableTest, KillWrappersEndTheirProcesses) {
    const std::string copy = sleepCopy(name);
    {
        Child child(copy);
        PU::KillAllProcessInstances(name, folder.path(), false, "");
        EXPECT_EQ(child.waitEnd(), SIGKILL);
    }
    {
        Child child(copy);
        PU::KillAllUserProcessInstances(name, "", false);
        EXPECT_EQ(child.waitEnd(), SIGKILL);
    }
    {
        Child child(copy);
        PU::QuitAllProcessInstances(name, folder.path(), false, CurrentUser());
        EXPECT_EQ(child.waitEnd(), SIGTERM);
    }
    {
        Child child(copy);
        PU::QuitAllProcessInstances(name, "", true, "");
        PU::QuitAllProcessInstances(name, "", false, "nobody");
        EXPECT_EQ(child.endWith(SIGKILL), SIGKILL);
    }
}

// A fake process folder: one record for a real child, one for a process id that cannot exist,
// both naming the same program. The signal to the second fails.
TEST_F(ProcessTableTest, AFailedTerminationMakesTheResultMinusOne) {
    const std::string copy = sleepCopy(name);
    Child child(copy);
    const std::string proc = folder / "proc";
    const std::string uid = std::to_string(geteuid());
    for (const std::string& pid : {std::to_string(child.pid()), std::string("2147483000")}) {
        ostest::WriteFile(proc + "/" + pid + "/status",
                          "Name:\tx\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\n");
        ostest::WriteFile(proc + "/" + pid + "/comm", name + "\n");
        std::filesystem::create_symlink(copy, proc + "/" + pid + "/exe");
    }
    ESKAUtils::Platform::SetProcFolder(proc);
    std::string failed;
    EXPECT_EQ(PU::KillAllProcessInstancesEx(name, failed, "", false, ""), -1);
    EXPECT_EQ(failed, name);
    EXPECT_EQ(child.waitEnd(), SIGKILL);
}

TEST_F(ProcessTableTest, AnUnreadableTableIsAFailure) {
    ESKAUtils::Platform::SetProcFolder(folder / "missing");
    std::string failed = "untouched";
    EXPECT_EQ(PU::KillAllProcessInstancesEx("sleep", failed, "", false, ""), -1);
    EXPECT_EQ(failed, "untouched");
    EXPECT_EQ(PU::GetProcessInstancesCount("sleep", false, ""), 0);
    std::vector<PU::ProcessInfo> processes(1);
    EXPECT_TRUE(PU::GetRunningProcesses(processes));
    EXPECT_TRUE(processes.empty());
}

TEST_F(ProcessTableTest, TableRecordsTheEffectiveUser) {
    const std::string proc = folder / "proc";
    ostest::WriteFile(proc + "/42/status", "Name:\ta\nUid:\t1000\t65534\t1000\t1000\n");
    ostest::WriteFile(proc + "/42/comm", "a\n");
    ostest::WriteFile(proc + "/43/comm", "no status\n");
    ostest::WriteFile(proc + "/self/status", "Uid:\t0\t0\t0\t0\n");
    ESKAUtils::Platform::SetProcFolder(proc);
    std::vector<ESKAUtils::Platform::ProcessEntry> table;
    ASSERT_TRUE(ESKAUtils::Platform::ReadProcessTable(table));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].pid, 42);
    EXPECT_EQ(table[0].effectiveUid, 65534u);
    EXPECT_EQ(table[0].command, "a");
}

TEST_F(ProcessTableTest, RunningProcessesWithLongAndShortNames) {
    // The kernel keeps 15 characters of a command name; the path gives the whole.
    const std::string longName = name + "withaverylongname";
    const std::string shortName = "fps" + std::to_string(getpid() % 100000);
    const std::string longCopy = sleepCopy(longName);
    const std::string shortCopy = sleepCopy(shortName);
    Child longChild(longCopy);
    Child shortChild(shortCopy);

    std::vector<PU::ProcessInfo> processes;
    ASSERT_TRUE(PU::GetRunningProcesses(processes));
    std::map<int, PU::ProcessInfo> byPid;
    for (const PU::ProcessInfo& info : processes) {
        byPid[info.pid] = info;
    }
    ASSERT_EQ(byPid.count(longChild.pid()), 1u);
    ASSERT_EQ(byPid.count(shortChild.pid()), 1u);
    const PU::ProcessInfo& longInfo = byPid[longChild.pid()];
    EXPECT_EQ(longInfo.executableName, longName);
    EXPECT_EQ(longInfo.displayName, longName);
    EXPECT_EQ(longInfo.executablePath, longCopy);
    const PU::ProcessInfo& shortInfo = byPid[shortChild.pid()];
    EXPECT_EQ(shortInfo.executableName, shortName);
    EXPECT_EQ(shortInfo.displayName, shortName);
    EXPECT_EQ(shortInfo.executablePath, shortCopy);
    EXPECT_EQ(byPid.count(getpid()), 1u);
}

TEST_F(ProcessTableTest, ProcessesUsingAFile) {
    const std::string copy = sleepCopy(name);
    const std::string held = folder / "data/sub/held.txt";
    const std::string free = folder / "data/free.txt";
    ostest::WriteFile(held, "held");
    ostest::WriteFile(free, "free");
    Child child(copy, held);

    std::vector<std::string> paths = {"kept"};
    EXPECT_TRUE(PU::GetPathsOfProcessesUsingFileAtPath(held, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"kept", copy}));

    paths = {"kept"};
    EXPECT_FALSE(PU::GetPathsOfProcessesUsingFileAtPath(free, paths));
    EXPECT_FALSE(PU::GetPathsOfProcessesUsingFileAtPath(folder / "missing", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"kept"}));

    // The program's own file is in use while it runs.
    paths.clear();
    EXPECT_TRUE(PU::GetPathsOfProcessesUsingFileAtPath(copy, paths));
    EXPECT_NE(std::find(paths.begin(), paths.end(), copy), paths.end());
}

TEST_F(ProcessTableTest, ProcessesUsingFilesBelowAFolder) {
    const std::string copy = sleepCopy("bin/" + name);
    const std::string data = folder / "data";
    const std::string held = data + "/a/b/held.txt";
    ostest::WriteFile(held, "held");
    ostest::WriteFile(data + "/free.txt", "free");
    ostest::WriteFile(data + "/z/free2.txt", "free");
    std::filesystem::create_directories(folder / "empty/inner");
    Child child(copy, held);

    using Users = std::multimap<std::string, std::string>;
    const Users kept = {{"k", "v"}};
    for (bool stopAtFirst : {false, true}) {
        SCOPED_TRACE(stopAtFirst);
        Users users = kept;
        EXPECT_TRUE(PU::GetPathOfProcessesUsingFilesAtPath(data, users, stopAtFirst));
        EXPECT_EQ(users, (Users{{"k", "v"}, {held, copy}}));
    }

    Users users = kept;
    EXPECT_TRUE(PU::GetPathOfProcessesUsingFilesAtPath(held, users, false));
    EXPECT_EQ(users, (Users{{"k", "v"}, {held, copy}}));

    users = kept;
    EXPECT_FALSE(PU::GetPathOfProcessesUsingFilesAtPath(folder / "missing", users, false));
    EXPECT_FALSE(PU::GetPathOfProcessesUsingFilesAtPath(folder / "empty", users, false));
    EXPECT_FALSE(PU::GetPathOfProcessesUsingFilesAtPath(data + "/free.txt", users, false));
    EXPECT_EQ(users, kept);

    EXPECT_TRUE(PU::GetListOfProcessesUsingFilesAtPath(data, users));
    EXPECT_EQ(users, kept);
}

}  // namespace
