#pragma once
// A second local user on the workstation, for tests of what another user may plant: the
// user "nobody", played by a child process that drops to it. Only root can become another
// user, so tests that need one skip when the tests do not run as root (CI runs them as root):
//
//   if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
//   ASSERT_TRUE(otheruser::run([&] { return ::mkdir(shared + "/MORVANTA", 0777) == 0; }));
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace otheruser {

inline const passwd* account() { return ::getpwnam("nobody"); }

inline bool available() { return ::geteuid() == 0 && account() != nullptr; }

inline std::string whyNot() {
    if (::geteuid() != 0) return "only root can act as a second user (nobody); the tests run as root in CI";
    return "this system has no user nobody";
}

inline uid_t uid() { return account()->pw_uid; }
inline gid_t gid() { return account()->pw_gid; }

// Runs `act` as nobody in a child process (with umask 0, so it sets the modes it names); true
// when it returned true.
inline bool run(const std::function<bool()>& act) {
    const uid_t u = uid();
    const gid_t g = gid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::umask(0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(g) != 0 || ::setuid(u) != 0) ::_exit(2);
        ::_exit(act() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder that every user may write into, as /tmp is (sticky unless `sticky` is false),
// made fresh under /tmp; removed with its content by the destructor.
class SharedFolder {
public:
    explicit SharedFolder(bool sticky = true) {
        char name[] = "/tmp/talvo-shared-XXXXXX";
        if (::mkdtemp(name)) {
            path_ = name;
            ::chmod(name, sticky ? 01777 : 0777);
        }
    }
    ~SharedFolder() {
        if (!path_.empty()) (void)std::system(("rm -rf '" + path_ + "'").c_str());
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace otheruser
