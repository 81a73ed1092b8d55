// The terminal front end in a pseudo-terminal of 100 x 30 characters: the
// picture is drawn 4:3 in the middle with 24-bit colour half blocks, and q
// ends the intro through its shutdown with the terminal given back.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>

#include "subprocess.h"

namespace {

// Reads what the child writes until `enough` bytes came, it closed the
// terminal, or the time is up.
std::string read_until(int fd, size_t enough, std::chrono::seconds how_long) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + how_long;
    while (out.size() < enough && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;  // EIO: the child has closed the terminal
        out.append(buf, size_t(n));
    }
    return out;
}

TEST(TerminalFrontEnd, DrawsInTheMiddleAndEndsOnQ) {
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 30;
    int fd = -1;
    const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);  // the 24-bit colours
        const std::string binary = retrace_binary();
        execl(binary.c_str(), binary.c_str(), "--terminal", static_cast<char*>(nullptr));
        _exit(127);
    }
    // A few frames: the first draws every one of the 80 x 30 cells.
    std::string out = read_until(fd, 200'000, std::chrono::seconds(30));
    ASSERT_EQ(write(fd, "q", 1), 1);
    out += read_until(fd, SIZE_MAX, std::chrono::seconds(30));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u) << "the alternate screen is not entered first";
    EXPECT_NE(out.find("\x1b[?1049l", out.size() - 16), std::string::npos) << "the screen is not given back";
    // 30 rows hold 80 x 30 cells of two pixels each: 80 x 60, 4:3, from
    // column 11 to 90.
    const std::regex move("\x1b\\[(\\d+);(\\d+)H");
    int moves = 0, min_col = 1000, max_col = 0, max_row = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), move); it != std::sregex_iterator(); ++it) {
        ++moves;
        max_row = std::max(max_row, std::stoi((*it)[1]));
        min_col = std::min(min_col, std::stoi((*it)[2]));
        max_col = std::max(max_col, std::stoi((*it)[2]));
    }
    EXPECT_GT(moves, 30);
    EXPECT_EQ(min_col, 11);
    EXPECT_LE(max_col, 90);
    EXPECT_LE(max_row, 30);
    EXPECT_NE(out.find("\xE2\x96\x80"), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[38;2;\\d+;\\d+;\\d+m")));
}

}  // namespace
