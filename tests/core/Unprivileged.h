#pragma once
// Permission cases must hold for an ordinary user, and CI runs as root, who
// ignores permission bits. Such a case runs its body in a forked child that
// takes the identity of an unprivileged user (nobody:nogroup when started as
// root, the current user otherwise); the files it works on are handed to that
// user first with giveTo.

#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

inline uid_t uid()
{
    if (::geteuid() != 0) return ::geteuid();
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

inline gid_t gid()
{
    if (::geteuid() != 0) return ::getegid();
    const group* gr = ::getgrnam("nogroup");
    return gr ? gr->gr_gid : 65534;
}

// Makes path (and, as root, nothing else) belong to the unprivileged user.
inline bool giveTo(const std::string& path)
{
    return ::geteuid() != 0 || ::lchown(path.c_str(), uid(), gid()) == 0;
}

// Runs body as the unprivileged user with the given umask and returns its
// result (0 to 255), or -1 when the identity could not be taken or the child
// did not end normally. The body must not use test assertions: its result
// is checked by the caller.
inline int run(const std::function<int()>& body, mode_t mask = 022)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0) {
            const gid_t g = gid();
            if (::setgroups(0, nullptr) != 0 || ::setresgid(g, g, g) != 0) ::_exit(255);
            const uid_t u = uid();
            if (::setresuid(u, u, u) != 0) ::_exit(255);
            if (::geteuid() == 0) ::_exit(255);
        }
        ::umask(mask);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    const int rc = WEXITSTATUS(status);
    return rc == 255 ? -1 : rc;
}

}  // namespace unprivileged
