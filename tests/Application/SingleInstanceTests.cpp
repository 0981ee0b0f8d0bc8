/*
 * Checks how a second launch hands its file paths to the running program over a Unix socket: the
 * socket's place, the message format, a normal hand-over, a socket left behind, and the limits on
 * unfinished connections. The listener works on the main queue, so a test has to keep that queue
 * running while a peer talks to it. Peers are either handOver on another thread or a raw socket
 * that sends part of a path and stays open. All listeners use the same socket path, so one has to
 * be gone before the next test can listen.
 */
#include "Kadrix/Core/Sources/Application/SingleInstance.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Hands the files over from another thread while this one runs the listener's loop, as a
// second program would.
bool handOverFromElsewhere(const std::vector<std::string>& paths, const std::function<bool()>& received)
{
    // launch::async forces a separate thread; run here, handOver would keep the main queue from
    // serving the listener. The paths are copied into the lambda, so that thread shares nothing
    // with the caller.
    auto result = std::async(std::launch::async, [paths] { return SingleInstance::handOver(paths, 5); });
    // Waits for both ends: the handler has run and handOver has returned. wait_for with zero
    // seconds only polls, so the queue keeps turning.
    dispatch_main_queue_run_until(
        [&] { return received() && result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10);
    // Gives handOver's own answer, not whether the handler ran; callers check what was received
    // themselves.
    return result.get();
}

} // namespace

TEST(SingleInstance, TheSocketLivesInTheUsersRuntimeFolder)
{
    const fs::path path = SingleInstance::socketPath();
    EXPECT_EQ(path, OrbelTest::sandboxDirectory() / "runtime" / "Kadrix" / "instance");
}

// A NUL byte ends each path, so bytes after the last NUL are an unfinished path. The cut message
// has 11 bytes: 6 for /a.mov, the NUL, and 4 for /b.m. Its length is passed because a plain C
// string would stop at the NUL.
TEST(SingleInstance, MessagesCarryAbsolutePathsAsBytes)
{
    const std::string here = fs::current_path().string();
    // Four entries go in and three come out: the empty one is dropped, the relative one gets the
    // current folder in front, and the byte 0xff, which is not valid UTF-8, passes unchanged.
    const std::string message = SingleInstance::encode({"/movies/a b.mov", "relative.mp4", "", "/x/\xff.mkv"});
    EXPECT_EQ(SingleInstance::decode(message),
              (std::vector<std::string>{"/movies/a b.mov", here + "/relative.mp4", "/x/\xff.mkv"}));
    // A message cut in the middle of a path loses only that path.
    EXPECT_EQ(SingleInstance::decode(std::string("/a.mov\0/b.m", 11)), (std::vector<std::string>{"/a.mov"}));
    EXPECT_TRUE(SingleInstance::decode("").empty());
}

TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst)
{
    EXPECT_FALSE(SingleInstance::handOver({"/tmp/a.mov"}, 1)); // nobody listens yet

    SingleInstance first;
    // One entry per call of the handler, so a hand-over without files still shows up, as an empty
    // list.
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(first.listen([&](const std::vector<std::string>& paths) { received.push_back(paths); }));
    EXPECT_TRUE(first.isListening());

    EXPECT_TRUE(handOverFromElsewhere({"/tmp/a.mov", "/tmp/b.mp4"}, [&] { return received.size() == 1; }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"/tmp/a.mov", "/tmp/b.mp4"}));

    // A launch without files still reaches the running program (it comes to the front).
    EXPECT_TRUE(handOverFromElsewhere({}, [&] { return received.size() == 2; }));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].empty());

    // Only one program listens.
    SingleInstance second;
    // The first instance is still alive and listening on the same path, so this one is refused.
    EXPECT_FALSE(second.listen([](const std::vector<std::string>&) {}));
}

TEST(SingleInstance, ASocketLeftByAProgramThatDiedIsTakenOver)
{
    // A bound socket nobody listens on any more, as a crash leaves it.
    const std::string path = SingleInstance::socketPath();
    // Nothing may have listened yet, and bind does not create missing folders.
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array; snprintf stays within it and ends the text with a NUL.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind creates the file, but listen is never called on it, so a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Closing the descriptor does not remove the file. That leftover is what the new instance has
    // to tell apart from a live listener.
    ASSERT_TRUE(fs::exists(path));

    SingleInstance instance;
    std::vector<std::string> received;
    bool got = false;
    ASSERT_TRUE(instance.listen([&](const std::vector<std::string>& paths) {
        received = paths;
        got = true;
    }));
    EXPECT_TRUE(handOverFromElsewhere({"/tmp/c.mov"}, [&] { return got; }));
    EXPECT_EQ(received, (std::vector<std::string>{"/tmp/c.mov"}));
}

namespace {

// A peer that starts a hand-over and never finishes it: connected, part of a path sent.
int unfinishedHandOver()
{
    // Non-blocking, because the listener runs on this same thread and could not serve a call that
    // waits for it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SingleInstance::socketPath().c_str());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    // The size less one leaves out the literal's closing NUL, so the listener never sees the end
    // of a path.
    const char partial[] = "/tmp/never-ends.mov";
    // MSG_NOSIGNAL turns a closed connection into an error result instead of a SIGPIPE that would
    // end the test program.
    if (::send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL) != ssize_t(sizeof partial - 1))
        return -1;
    // The caller owns the descriptor and has to close it; until then the hand-over stays open.
    return fd;
}

// Whether the listener has closed the peer's connection.
bool closedByListener(int fd)
{
    char byte = 0;
    // Zero means the other end has closed. EAGAIN means it is open with nothing to read, and other
    // errors, such as a reset, count as closed. errno is looked at only after a failure.
    const ssize_t read = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

} // namespace

TEST(SingleInstance, HandOversThatNeverFinishAreDroppedAfterTheTimeLimit)
{
    SingleInstance instance;
    // Two peers stay below the limit of 8, so they can be dropped only for taking too long.
    instance.setHandOverLimits(0.2, 8);
    int calls = 0;
    ASSERT_TRUE(instance.listen([&](const std::vector<std::string>&) { ++calls; }));
    const int first = unfinishedHandOver();
    const int second = unfinishedHandOver();
    ASSERT_TRUE(first >= 0 && second >= 0);
    EXPECT_TRUE(dispatch_main_queue_run_until(
        [&] { return closedByListener(first) && closedByListener(second) && instance.pendingConnectionCount() == 0; },
        20));
    // The partial path was sent but must not reach the handler.
    EXPECT_EQ(calls, 0);
    ::close(first);
    ::close(second);

    // A hand-over in time still goes through.
    instance.setHandOverLimits(20, 8);
    EXPECT_TRUE(handOverFromElsewhere({"/tmp/d.mov"}, [&] { return calls == 1; }));
    EXPECT_EQ(calls, 1);
}

TEST(SingleInstance, OnlyAFewHandOversAreHeldAtOnceTheOldestGoingFirst)
{
    SingleInstance instance;
    // A time limit of 60 lies well above the waits of 20 below, so here the limit of 3 connections
    // is what closes peers.
    instance.setHandOverLimits(60, 3);
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(instance.listen([&](const std::vector<std::string>& paths) { received.push_back(paths); }));
    std::vector<int> peers;
    std::size_t mostHeld = 0;
    for (int i = 0; i < 5; ++i) {
        peers.push_back(unfinishedHandOver());
        ASSERT_GE(peers.back(), 0);
        // Each one accepted before the next comes.
        ASSERT_TRUE(dispatch_main_queue_run_until(
            [&] {
                // Sampled on each check of the condition, so a passing excess over 3 can show as
                // well. The counts waited for are 1, 2, 3, 3 and 3.
                mostHeld = std::max(mostHeld, instance.pendingConnectionCount());
                return instance.pendingConnectionCount() == std::min<std::size_t>(peers.size(), 3);
            },
            20));
    }
    EXPECT_EQ(mostHeld, 3u);
    // Five peers for three places: 0 and 1, the oldest, are closed, while 2, 3 and 4 stay open.
    EXPECT_TRUE(
        dispatch_main_queue_run_until([&] { return closedByListener(peers[0]) && closedByListener(peers[1]); }, 20));
    for (std::size_t i = 2; i < peers.size(); ++i)
        EXPECT_FALSE(closedByListener(peers[i])) << i;

    // A real launch still hands its files over, in place of the oldest waiting.
    EXPECT_TRUE(handOverFromElsewhere({"/tmp/e.mov"}, [&] { return received.size() == 1; }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"/tmp/e.mov"}));
    // Peer 2 was the oldest still held, so it gave up its place to the real launch.
    EXPECT_TRUE(closedByListener(peers[2]));
    EXPECT_LE(instance.pendingConnectionCount(), 3u);
    for (int fd : peers)
        ::close(fd);
}
