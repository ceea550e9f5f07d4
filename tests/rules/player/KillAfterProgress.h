#pragma once
// A child process that reports each step it finished with one byte on a pipe is killed with SIGKILL once
// `progress` steps have arrived: a kill at a known point of a real run of the save store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace kbtest {

inline void KillAfterProgress(pid_t child, int readFd, int progress) {
    int seen = 0;
    char buf[64];
    while (seen < progress) {
        ssize_t n = read(readFd, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(progress - seen)));
        ASSERT_GT(n, 0);
        seen += static_cast<int>(n);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(readFd);
    EXPECT_TRUE(WIFSIGNALED(status));
}

} // namespace kbtest
