// The window's wait between frames: on the display's socket, until it has
// something to read or the time runs out.
#include "platform/sdl/display_wait.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using plat::display_wait;
using plat::DisplayConnection;

// Both ends of a local socket, closed at the end.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    ~SocketPair() {
        close(fd[0]);
        close(fd[1]);
    }
    void send_byte() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
};

TEST(DisplayWaitTest, ReadyExactlyWhenTheSocketHasSomethingToRead) {
    struct Case {
        const char* what;
        bool byte_waiting;
        int timeout_ms;
        bool ready;
    };
    const Case cases[] = {
        {"nothing, no wait", false, 0, false},
        {"nothing, a short wait", false, 20, false},
        {"a byte waiting, no wait", true, 0, true},
        {"a byte waiting, a long wait", true, 10000, true},
    };
    for (const Case& c : cases) {
        SocketPair s;
        if (c.byte_waiting) s.send_byte();
        EXPECT_EQ(display_wait(DisplayConnection{nullptr, s.fd[0]}, c.timeout_ms), c.ready)
            << c.what;
    }
}

// Something that comes during the wait ends it; the loop then reads.
TEST(DisplayWaitTest, WhatComesDuringTheWaitEndsIt) {
    SocketPair s;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.send_byte();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(display_wait(DisplayConnection{nullptr, s.fd[0]}, 60000));
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
        << "the wait ran to its end";
}

// Without a socket (not X11) there is nothing to wait on here: SDL waits.
TEST(DisplayWaitTest, NoConnectionIsAlwaysReady) {
    EXPECT_TRUE(display_wait(DisplayConnection{}, 0));
    EXPECT_TRUE(display_wait(DisplayConnection{}, 10000));
}

}  // namespace
