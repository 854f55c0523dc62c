#pragma once
// A forked child that does some writing and is then killed with SIGKILL, as
// a crash or a power cut ends a recording: what it wrote stays on disk as it
// was at that moment, with nothing finished or flushed by an orderly exit.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yd::test {

// Runs `body` in a child process that then waits to be killed, and kills it
// with SIGKILL once the body is done: what the body wrote stays as a crash
// leaves it. A body that fails (returns false) is a fatal failure here.
inline void killAfter(const std::function<bool()> &body)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!body())
            _exit(2);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(3);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace yd::test
