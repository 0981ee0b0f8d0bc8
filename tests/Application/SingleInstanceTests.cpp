#include "Kadrix/Core/Sources/Application/SingleInstance.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>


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
    auto result = std::async(std::launch::async, [paths] { return SingleInstance::handOver(paths, 5); });
    dispatch_main_queue_run_until([&] {
        return received() && result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 10);
    return result.get();
}

} // namespace

TEST(SingleInstance, TheSocketLivesInTheUsersRuntimeFolder)
{
    const fs::path path = SingleInstance::socketPath();
    EXPECT_EQ(path, OrbelTest::sandboxDirectory() / "runtime" / "Kadrix" / "instance");
}

TEST(SingleInstance, MessagesCarryAbsolutePathsAsBytes)
{
    const std::string here = fs::current_path().string();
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
    EXPECT_FALSE(second.listen([](const std::vector<std::string>&) {}));
}

TEST(SingleInstance, ASocketLeftByAProgramThatDiedIsTakenOver)
{
    // A bound socket nobody listens on any more, as a crash leaves it.
    const std::string path = SingleInstance::socketPath();
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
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
