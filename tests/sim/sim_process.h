#pragma once
// The zelksim program as a separate process, for the tests that run it (their targets define
// ZELKSIM_PATH). Its first output lines name the pseudo-terminal and the ports it serves;
// its standard error carries the trace. A simulator that does not end when it should fails
// the test and is killed, so that it cannot hold the test until CTest's time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class SimProcess {
public:
    // Far more than a simulator under a sanitizer on a loaded machine takes to end.
    static constexpr std::chrono::seconds kEndWait{20};

    explicit SimProcess(std::vector<std::string> args)
    {
        int out[2], err[2];
        EXPECT_EQ(::pipe(out), 0);
        EXPECT_EQ(::pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), ZELKSIM_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, ZELKSIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~SimProcess()
    {
        if (pid_ > 0)
            stop();
        ::close(out_);
        ::close(err_);
    }
    // The next line of standard output, or of standard error; empty at the end.
    std::string line() { return readLine(out_); }
    std::string errorLine() { return readLine(err_); }
    // Standard output to its end (the program must end by itself).
    std::string rest()
    {
        std::string text, next;
        while (!(next = line()).empty())
            text += next + "\n";
        return text;
    }
    // Ends the program as INT or TERM from outside do; its exit code as exitCode() gives it.
    int stop()
    {
        ::kill(pid_, SIGTERM);
        return exitCode();
    }
    // Waits for the program to end: its exit code, -1 when a signal ended it. One still running
    // after kEndWait fails the test and is killed.
    int exitCode()
    {
        const auto until = std::chrono::steady_clock::now() + kEndWait;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ADD_FAILURE() << "zelksim did not end within " << kEndWait.count() << " s: killed";
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string readLine(int fd)
    {
        std::string text;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};
