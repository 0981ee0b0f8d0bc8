#pragma once

#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "tests/Support/EventLoop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BatchTest {

// Runs the main queue (and Qt's events) until the condition holds; false after `seconds`.
bool waitFor(const std::function<bool()>& condition, double seconds = OrbelTest::patienceSeconds);

// A folder of the sandbox holding links named `names` to the playable fixture movie
// (Index25: 320x240, 5 s), made anew.
std::filesystem::path moviesFolder(const std::string& name, const std::vector<std::string>& names);
// A link named `name` in `folder` to the fixture file that is no movie (a text named .mov).
std::filesystem::path unplayableMovie(const std::filesystem::path& folder, const std::string& name);

// A batch window loaded from its form, with its window; held by a shared pointer as the tasks
// need.
std::shared_ptr<BatchWindowController> makeController();
// Loads the files into the controller's list and waits until they are in.
void loadAndWait(BatchWindowController& controller, const std::vector<std::filesystem::path>& paths,
                 std::optional<NSInteger> row = std::nullopt);
std::vector<std::string> filenames(const BatchWindowController& controller);
void selectMovies(BatchWindowController& controller, const NSIndexSet& rows);

// A grab task that holds its progress where the test puts it and works until it is cancelled
// or told to finish: a task whose state and progress the test controls.
class HeldTask : public GrabsTask {
public:
    explicit HeldTask(std::shared_ptr<Movie> movie, double progress = 0, NSInteger frames = 0);
    void finish() { m_finish = true; }

protected:
    bool checkSettings() override { return true; }
    void performTask() override;

private:
    double m_progress;
    std::atomic<bool> m_finish{false};
};

} // namespace BatchTest
