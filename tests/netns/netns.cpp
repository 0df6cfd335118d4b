/*
 * Puts the test program into a private network namespace by re-executing it under `unshare -rn`
 * with a marker variable set in its environment. Once inside, it brings loopback up and adds each
 * requested address with `ip`. enter() uses the marker to tell which side it runs on, and
 * prepare() runs the `ip` commands through run(). run() spawns a program with its output discarded
 * and its error output captured through a pipe to build a message. The outcome stays in g_failure,
 * which failure() returns for later checks.
 */
#include "tests/netns/netns.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so each child gets this process's environment as it stands, marker
// included.
extern char** environ;

namespace netns {
namespace {

// Set in the environment of the re-executed program: it already runs inside.
constexpr const char* kInsideVariable = "ZELK_TEST_NETNS";

// Holds a failure from the start, so a program that never calls enter() still fails the check made
// through failure().
std::string g_failure = "the network namespace was not entered";

// The tools live in sbin on Debian, which an unprivileged user's PATH often lacks.
std::string findProgram(const std::string& name)
{
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fallback folders come after PATH, so PATH's own entries are tried first.
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    size_t begin = 0;
    // The `<=` lets the last segment, which has no colon after it, be examined: find returns npos
    // and min clamps end to the size. Empty segments such as "::" are skipped by the `end > begin`
    // test instead of searching the current folder.
    while (begin <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', begin), dirs.size());
        const std::string path = dirs.substr(begin, end - begin) + "/" + name;
        if (end > begin && ::access(path.c_str(), X_OK) == 0)
            return path;
        begin = end + 1;
    }
    return {};
}

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// Runs a program to its end; empty when it succeeded, else the command with what it said.
std::string run(const std::vector<std::string>& args)
{
    int err[2];
    if (::pipe(err) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to /dev/null and error output to the pipe's write end. The child closes
    // the read end it inherits.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search here, so args[0] must be a full path, which findProgram
    // supplies. A failure is returned as an error number, not through errno.
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    std::string said;
    char buf[256];
    // The pipe is drained to end of file before waitpid, so a child that writes a lot cannot stall
    // on a full pipe.
    for (ssize_t n; spawned == 0 && (n = ::read(err[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    ::close(err[0]);
    if (spawned != 0)
        return joined(args) + ": " + std::strerror(spawned);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Any nonzero exit, or death by a signal, counts as a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return joined(args) + " failed" + (said.empty() ? std::string() : ": " + said);
}

std::string ownPath()
{
    char path[PATH_MAX];
    // readlink does not add a terminator, so only its n bytes are used. If it fails, the link's
    // own path is returned instead.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

} // namespace

std::string prepare(const std::vector<std::string>& addresses)
{
    const std::string ip = findProgram("ip");
    if (ip.empty())
        return "no `ip` program (package iproute2) to set up the private network namespace";
    std::string why = run({ip, "link", "set", "lo", "up"});
    // The loop stops at the first failure, and later addresses are not tried.
    for (size_t i = 0; why.empty() && i < addresses.size(); ++i)
        why = run({ip, "addr", "add", addresses[i] + "/32", "dev", "lo"});
    return why;
}

std::string enter(int argc, char** argv, const std::vector<std::string>& addresses)
{
    // In the re-executed program only preparation runs, and its result becomes the stored outcome.
    if (std::getenv(kInsideVariable))
        return g_failure = prepare(addresses);
    const std::string unshare = findProgram("unshare");
    if (unshare.empty())
        return g_failure = "no `unshare` program (package util-linux) to make a private network namespace";
    // A trial run first: when the kernel refuses, the tests still run and say why.
    if (std::string why = run({unshare, "-rn", "true"}); !why.empty())
        return g_failure = "cannot make a private network namespace (" + why + ")";

    // The "--" keeps unshare from reading the test's own options. The resolved path makes the
    // re-execution run this same binary.
    std::vector<std::string> args{unshare, "-rn", "--", ownPath()};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> execArgs;
    // data() gives a writable char* since C++17. The args strings must outlive the execv call.
    for (std::string& a : args)
        execArgs.push_back(a.data());
    execArgs.push_back(nullptr);
    ::setenv(kInsideVariable, "1", 1);
    ::execv(unshare.c_str(), execArgs.data());
    // execv returns only on failure. The marker is then removed because the process goes on
    // outside the namespace.
    g_failure = "cannot run " + unshare + ": " + std::strerror(errno);
    ::unsetenv(kInsideVariable);
    return g_failure;
}

const std::string& failure()
{
    return g_failure;
}

} // namespace netns
