// Measures the image generator against the ffmpeg command-line tool on movies it makes itself:
//  1. 100 evenly spread exact frames of a 1920x1080 60 s H.264 movie (30 fps, 250-frame groups of
//     pictures, B-frames), written as PNG: our batch generator (one decoder per core, PNG encoding
//     on other threads) and one generator grabbing them in order, against ffmpeg's single-pass
//     select filter and against 100 separate "ffmpeg -ss T -i movie -frames:v 1" runs, 8 at a time;
//  2. 10 exact frames of a 10-minute movie: the batch generator against the select filter;
//  3. the peak memory of one generator grabbing frames of a 4K movie (in a child process).
// Every frame we write is checked against ffmpeg's own for the same frame number.

#include "Platform/AVFoundation/AVAssetImageGenerator.h"

#include <png.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Times several ways of turning frames of a movie into PNG files, then scores the pictures against
// the select filter's. main makes each movie once, and spreadFrames picks the frame numbers, which
// become a filter expression, -ss seconds or CMTime values depending on the route. The routes
// number their files from 001 in the order of the frame list, so compareFolders can pair them by
// name alone. The select filter's folder is the reference and has to be filled before any
// comparison. The memory figure comes from this program started again as a child, which hands two
// numbers back through a text file.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// hardware_concurrency may answer 0 when the count is unknown; the lower bound of 1 keeps the
// writer pools from having no thread to empty their queue.
int coreCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Starts a program without waiting for it and returns its pid, or -1 if it could not be started.
// The caller passes the pid to wait, which takes -1 as a failure.
pid_t spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which therefore have to outlive the spawn call;
    // the cast is there because posix_spawnp takes non-const pointers.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end with a null pointer, which is how the spawn call finds its end.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // ffmpeg reads keys from its standard input while it runs; with /dev/null there it cannot take
    // the terminal's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True only if the child ended by itself with exit code 0; death by a signal counts as failure.
// The test pid > 0 comes first because waitpid with -1 would wait for any child and could reap
// another command's.
bool wait(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run(const std::vector<std::string>& argv) { return wait(spawn(argv)); }

// Runs the commands, `parallel` at a time.
bool runAll(const std::vector<std::vector<std::string>>& commands, int parallel)
{
    std::deque<pid_t> running;
    bool ok = true;
    for (const auto& command : commands) {
        // With the limit reached, the oldest child is awaited, not the first to finish, so a slow
        // one at the front holds back the next start even if others have ended.
        if (static_cast<int>(running.size()) >= parallel) {
            // wait stands before ok, so that the child is still reaped after an earlier failure;
            // with the operands swapped, && would skip the call.
            ok = wait(running.front()) && ok;
            running.pop_front();
        }
        // A failed start is queued as -1 and turns the result false when its turn to be awaited
        // comes. The remaining commands still run.
        running.push_back(spawn(command));
    }
    for (pid_t pid : running)
        ok = wait(pid) && ok;
    return ok;
}

// Writes the image as 8-bit RGB, one row at a time, dropping the top byte of each 32-bit pixel.
// Returns false if the file cannot be opened or libpng reports an error.
bool writePNG(const CGImage& image, const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Made before setjmp, so that a jump back from a libpng error does not pass over its
    // construction and the buffer is still released at return.
    std::vector<std::uint8_t> row(image.width() * 3);
    // libpng reports errors by jumping back here with a value other than 0, which leads to the
    // else branch; both paths then reach the clean-up below.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // As ffmpeg's PNG encoder does by default: no prediction filter, zlib's default level.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::size_t y = 0; y < image.height(); ++y) {
            const std::uint32_t* pixels = image.row(y);
            for (std::size_t x = 0; x < image.width(); ++x) {
                // Red lies in bits 16 to 23, green in 8 to 15, blue in 0 to 7: the pixel
                // 0xFF102030 gives the bytes 10, 20, 30 in hexadecimal.
                row[x * 3] = static_cast<std::uint8_t>(pixels[x] >> 16);
                row[x * 3 + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
                row[x * 3 + 2] = static_cast<std::uint8_t>(pixels[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// Mean absolute difference per channel between two PNG files of the same size (-1 if unreadable).
double pngDifference(const fs::path& a, const fs::path& b)
{
    const auto load = [](const fs::path& path, png_image* image, std::vector<std::uint8_t>* pixels) {
        // libpng's simplified reader needs the structure zeroed and its version set before the
        // first call.
        std::memset(image, 0, sizeof *image);
        image->version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(image, path.c_str()))
            return false;
        // Asking for RGB makes libpng convert whatever the file holds to three 8-bit channels, so
        // files from both encoders compare byte by byte.
        image->format = PNG_FORMAT_RGB;
        pixels->resize(PNG_IMAGE_SIZE(*image));
        return png_image_finish_read(image, nullptr, pixels->data(), 0, nullptr) != 0;
    };
    png_image ia, ib;
    std::vector<std::uint8_t> pa, pb;
    if (!load(a, &ia, &pa) || !load(b, &ib, &pb) || pa.size() != pb.size())
        return -1;
    double sum = 0;
    for (std::size_t i = 0; i < pa.size(); ++i)
        sum += std::abs(int(pa[i]) - int(pb[i]));
    // The divisor counts channels, not pixels: one pixel of 10, 20, 30 against 10, 23, 30 gives 3
    // / 3 = 1.
    return sum / static_cast<double>(pa.size());
}

// Encodes images on threads of its own, off the decoding threads.
class PNGWriterPool {
public:
    explicit PNGWriterPool(int threads)
    {
        // The threads start in the constructor's body, when all members are already initialised,
        // including those declared after m_threads.
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~PNGWriterPool() { finish(); }
    // Queues one image and wakes one worker. It has to be called before finish: afterwards the
    // workers have gone and the job would stay in the queue.
    void add(CGImageRef image, fs::path path)
    {
        std::lock_guard lock(m_mutex);
        m_jobs.emplace_back(std::move(image), std::move(path));
        m_ready.notify_one();
    }
    // Lets the workers empty the queue, then joins them. A second call, such as the destructor's
    // after an explicit one, finds no joinable thread and does nothing more.
    void finish()
    {
        {
            // The lock is released before the joins, since a worker needs the mutex to wake up and
            // see m_closing.
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_ready.notify_all();
        }
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // The count is final only after finish has returned; before that, workers may still add to it.
    int failures() const { return m_failures.load(); }

private:
    void work()
    {
        for (;;) {
            std::pair<CGImageRef, fs::path> job;
            {
                std::unique_lock lock(m_mutex);
                // Closing alone does not end a worker: it returns only when the queue is empty as
                // well, so jobs queued before finish are still written.
                m_ready.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // This runs outside the lock, so several workers encode at once and add is not held up
            // by an encoding. A null image counts as a failure.
            if (!job.first || !writePNG(*job.first, job.second))
                ++m_failures;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::pair<CGImageRef, fs::path>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_closing = false;
    std::atomic<int> m_failures{0};
};

// frames is the length in frames, which spreadFrames divides into parts.
struct Movie {
    fs::path path;
    int fps;
    int frames;
};

// Returns the movie of that name, making it if it is not there. Only the name is looked up, so a
// change to the size, length or encoding needs a new name, or the old file is used again.
Movie makeMovie(const fs::path& folder, const std::string& name, const std::string& size, int seconds,
                const std::string& preset)
{
    // The rate of 30 is also written into the ffmpeg command below, seekText, timesOf and
    // memoryChild; these have to change together.
    Movie movie{folder / (name + ".mp4"), 30, 30 * seconds};
    if (!fs::exists(movie.path)) {
        std::printf("making %s (%s, %d s)...\n", movie.path.c_str(), size.c_str(), seconds);
        std::fflush(stdout);
        // ffmpeg writes under another name and the file is renamed once complete, so an
        // interrupted run leaves nothing that the exists test would accept.
        const fs::path partial = folder / (name + ".partial.mp4");
        if (!run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30", "-t",
                  std::to_string(seconds), "-c:v", "libx264", "-preset", preset, "-pix_fmt", "yuv420p",
                  "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-x264-params",
                  "keyint=250:min-keyint=250:scenecut=0:bframes=3", partial.string()})) {
            std::fprintf(stderr, "ffmpeg failed to make %s\n", movie.path.c_str());
            std::exit(1);
        }
        fs::rename(partial, movie.path);
    }
    return movie;
}

// Frame numbers in the middles of n equal parts of the movie.
std::vector<int> spreadFrames(int frames, int n)
{
    std::vector<int> out;
    // For 1800 frames and n = 100 this gives 9, 27, 45 up to 1791. The numbers increase, which
    // ffmpegSelect relies on.
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<int>((2 * i + 1) * static_cast<long>(frames) / (2 * n)));
    return out;
}

// Builds a filter that passes just the listed frames: 9 and 27 give eq(n\,9)+eq(n\,27) within
// select's quotes. The sum acts as an "or", being nonzero when one term matches. The backslash
// keeps the comma from being read as a separator between filters.
std::string selectExpression(const std::vector<int>& frames)
{
    std::string expression;
    for (int f : frames)
        expression += (expression.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
    return "select='" + expression + "'";
}

// Decodes the movie in one run and returns the wall time, start of the process and PNG writing
// included. ffmpeg numbers its output in stream order, so the list has to be increasing for file i
// + 1 to hold frames[i].
double ffmpegSelect(const Movie& movie, const std::vector<int>& frames, const fs::path& out)
{
    fs::create_directories(out);
    const auto start = Clock::now();
    // -vsync 0 passes the frames through with their own times; at a constant output rate ffmpeg
    // would fill the gaps between the chosen frames with duplicates and upset the numbering.
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", movie.path.string(), "-vf", selectExpression(frames), "-vsync", "0",
              (out / "%03d.png").string()}))
        std::fprintf(stderr, "ffmpeg select failed\n");
    return secondsSince(start);
}

// A time for ffmpeg's -ss that gives frame f: ffmpeg answers the first frame that starts at or
// after the time, so a little before the frame's start.
std::string seekText(int frame)
{
    char text[32];
    // Frame 10 starts at 0.3333 s and frame 9 at 0.3 s; 9.75 / 30 = 0.325 lies between them, so
    // frame 10 is the first at or after it. Frame 0 has nothing before it and uses 0.
    std::snprintf(text, sizeof text, "%.6f", frame > 0 ? (frame - 0.25) / 30.0 : 0.0);
    return text;
}

// Runs one ffmpeg process per frame, so each pays for its own start, opening and seek. The
// commands are put together before the clock starts.
double ffmpegSeparate(const Movie& movie, const std::vector<int>& frames, const fs::path& out, int parallel)
{
    fs::create_directories(out);
    std::vector<std::vector<std::string>> commands;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.png", i + 1);
        commands.push_back({"ffmpeg", "-v", "error", "-y", "-ss", seekText(frames[i]), "-i", movie.path.string(),
                            "-frames:v", "1", (out / name).string()});
    }
    const auto start = Clock::now();
    if (!runAll(commands, parallel))
        std::fprintf(stderr, "some ffmpeg runs failed\n");
    return secondsSince(start);
}

std::vector<CMTime> timesOf(const std::vector<int>& frames)
{
    std::vector<CMTime> times;
    // Frame 9 lasts from 0.3 to 0.3333 s and 19/60 = 0.3167 is its middle, so rounding at a
    // frame's edge cannot pick a neighbour.
    for (int f : frames)
        times.push_back(CMTimeMake(2 * f + 1, 60)); // inside frame f
    return times;
}

// With zero tolerance on both sides the generator has to give the frame shown at the requested
// time, not a nearby one that is cheaper to decode.
std::shared_ptr<AVAssetImageGenerator> exactGenerator(const Movie& movie)
{
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(
        AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(movie.path.string())));
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    return generator;
}

// Our batch: all cores decoding separate stretches, PNG encoding on a pool of its own.
double ourBatch(const Movie& movie, const std::vector<int>& frames, const fs::path& out, int* failures)
{
    fs::create_directories(out);
    const auto start = Clock::now();
    auto generator = exactGenerator(movie);
    PNGWriterPool pool(coreCount());
    std::mutex mutex;
    std::condition_variable done;
    std::size_t answered = 0;
    std::atomic<int> failed{0};
    const std::vector<CMTime> times = timesOf(frames);
    generator->generateCGImagesAsynchronouslyForTimes(
        times, [&](const CMTime& requested, const CGImageRef& image, const CMTime&, AVAssetImageGeneratorResult result,
                   const NSError*) {
            // The file name comes from the requested time's place in the list, not from the order
            // of the answers, so the numbers match the select filter's. The times have to be
            // distinct, as a repeated one would find the first place again.
            const auto index = std::find_if(times.begin(), times.end(),
                                            [&](const CMTime& t) { return CMTimeCompare(t, requested) == 0; }) -
                               times.begin();
            char name[32];
            std::snprintf(name, sizeof name, "%03ld.png", static_cast<long>(index + 1));
            if (result == AVAssetImageGeneratorResult::Succeeded)
                pool.add(image, out / name);
            else
                ++failed;
            // The answer is counted after its image was queued, so once all are counted the pool
            // has every job. Notifying under the lock keeps the waiting function from returning,
            // and destroying done, in the middle of the call.
            std::lock_guard lock(mutex);
            ++answered;
            done.notify_all();
        });
    {
        std::unique_lock lock(mutex);
        // The callback uses this function's locals by reference, so the function must not leave
        // before the last answer.
        done.wait(lock, [&] { return answered == times.size(); });
    }
    // Joining the writers before reading the clock puts the PNG work into the measured time and
    // makes the pool's failure count final.
    pool.finish();
    *failures = failed.load() + pool.failures();
    return secondsSince(start);
}

// One generator, grabs in increasing time on the calling thread, PNG encoding off it.
double ourSequential(const Movie& movie, const std::vector<int>& frames, const fs::path& out, int* failures)
{
    fs::create_directories(out);
    const auto start = Clock::now();
    auto generator = exactGenerator(movie);
    PNGWriterPool pool(coreCount());
    const std::vector<CMTime> times = timesOf(frames);
    *failures = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        NSError error;
        CGImageRef image = generator->copyCGImageAtTime(times[i], nullptr, &error);
        char name[32];
        // The number follows the place in the list even after a failed grab, so later files keep
        // their partners and the absent one shows up in compareFolders.
        std::snprintf(name, sizeof name, "%03zu.png", i + 1);
        if (image)
            pool.add(image, out / name);
        else
            ++*failures;
    }
    pool.finish();
    *failures += pool.failures();
    return secondsSince(start);
}

// Largest mean difference between our frames and ffmpeg's.
double compareFolders(const fs::path& ours, const fs::path& theirs, std::size_t count)
{
    double worst = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.png", i);
        const double d = pngDifference(ours / name, theirs / name);
        // An unreadable file, or a pair of different sizes, scores 999, beyond the 255 that a real
        // difference can reach; max then keeps it through the later files.
        worst = d < 0 ? 999 : std::max(worst, d);
    }
    return worst;
}

// The kernel's high-water mark of this process's resident memory, in kilobytes, or -1 if the line
// is not found. stol skips the blanks after the colon and stops at the unit.
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Prints the peak before and after 20 grabs. The mark never falls, so it is taken in a fresh
// process, where the earlier batches cannot hide what one generator needs.
int memoryChild(const fs::path& moviePath)
{
    const long before = peakKilobytes();
    auto generator = exactGenerator(Movie{moviePath, 30, 300});
    for (int i = 0; i < 20; ++i) {
        NSError error;
        // The times are the starts of frames 1, 16, 31 up to 286, half a second apart and within
        // the 300 frames of the 10-second movie.
        if (!generator->copyCGImageAtTime(CMTimeMake(i * 15 + 1, 30), nullptr, &error)) {
            std::fprintf(stderr, "%s\n", error.localizedDescription.c_str());
            return 1;
        }
    }
    std::printf("%ld %ld\n", before, peakKilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path work = fs::temp_directory_path() / "kadrix-bench-media";
    bool separateRuns = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The child's work is done and returned here, before the folder is created or any
        // benchmark begins.
        if (a == "--memory-child" && i + 1 < argc)
            return memoryChild(argv[i + 1]);
        if (a == "--skip-separate-runs")
            separateRuns = false;
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
    }
    fs::create_directories(work);
    std::printf("cores: %d\n", coreCount());

    // 1. 100 frames of a 1080p minute.
    const Movie hd = makeMovie(work, "hd-60s-bt709", "1920x1080", 60, "veryfast");
    const std::vector<int> frames = spreadFrames(hd.frames, 100);
    // Removes pictures of earlier runs, which could otherwise stand in for ones that failed this
    // time. The movies lie beside this folder and are kept.
    fs::remove_all(work / "out");
    const double select = ffmpegSelect(hd, frames, work / "out/select");
    int failures = 0;
    const double batch = ourBatch(hd, frames, work / "out/batch", &failures);
    const double batchDifference = compareFolders(work / "out/batch", work / "out/select", frames.size());
    std::printf("\n100 exact frames of a 1920x1080 60 s movie, as PNG\n");
    std::printf("  ffmpeg select filter, one pass:   %6.2f s  (%5.1f grabs/s)\n", select, 100 / select);
    std::printf("  our generator, batch on %d cores:  %6.2f s  (%5.1f grabs/s), %d failed, largest mean difference "
                "from ffmpeg's frames %.2f/255\n",
                coreCount(), batch, 100 / batch, failures, batchDifference);
    const double sequential = ourSequential(hd, frames, work / "out/sequential", &failures);
    std::printf("  our generator, one, in order:     %6.2f s  (%5.1f grabs/s), %d failed, difference %.2f/255\n",
                sequential, 100 / sequential, failures,
                compareFolders(work / "out/sequential", work / "out/select", frames.size()));
    if (separateRuns) {
        const double separate = ffmpegSeparate(hd, frames, work / "out/separate", 8);
        std::printf("  100 ffmpeg -ss runs, 8 at a time: %6.2f s  (%5.1f grabs/s), difference %.2f/255\n", separate,
                    100 / separate, compareFolders(work / "out/separate", work / "out/select", frames.size()));
        std::printf("  batch is %.1fx faster than the separate runs\n", separate / batch);
    }
    // A ratio of times, so a value above 1 means the batch took less time than the filter.
    std::printf("  batch is %.2fx the speed of the select filter\n", select / batch);

    // 2. 10 frames of ten minutes.
    const Movie longMovie = makeMovie(work, "hd-600s-bt709", "1280x720", 600, "ultrafast");
    // Ten parts of 18000 frames give 900, 2700 up to 17100, so the select filter has to decode
    // nearly the whole movie for ten pictures.
    const std::vector<int> ten = spreadFrames(longMovie.frames, 10);
    const double longSelect = ffmpegSelect(longMovie, ten, work / "out/long-select");
    const double longBatch = ourBatch(longMovie, ten, work / "out/long-batch", &failures);
    std::printf("\n10 exact frames of a 1280x720 10-minute movie, as PNG\n");
    std::printf("  ffmpeg select filter, one pass:   %6.2f s\n", longSelect);
    std::printf("  our generator, batch:             %6.2f s, %d failed, difference %.2f/255: %.1fx faster\n",
                longBatch, failures, compareFolders(work / "out/long-batch", work / "out/long-select", ten.size()),
                longSelect / longBatch);

    // 3. Peak memory of one generator on 4K.
    const Movie uhd = makeMovie(work, "uhd-10s-bt709", "3840x2160", 10, "ultrafast");
    // The link leads to the running program itself, so the child is the same build wherever it was
    // started from.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path report = work / "memory.txt";
    {
        std::vector<std::string> argv2 = {self.string(), "--memory-child", uhd.path.string()};
        std::vector<char*> args;
        for (auto& a : argv2)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output into the report file, emptied first so that no figures
        // of an earlier run remain.
        posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The report is read only after the child has ended and its output has been flushed to the
        // file.
        wait(pid);
    }
    long before = 0, peak = 0;
    std::ifstream(report) >> before >> peak;
    // A decoded 4:2:0 frame takes 1.5 bytes per pixel, one for brightness and half for the two
    // quarter-size colour planes: 12.4 MB here. At 4 bytes per pixel the finished image takes 33.2
    // MB, hence the factor 4 / 1.5 below.
    const double frameMB = 3840.0 * 2160 * 1.5 / 1e6;
    std::printf("\nOne generator, 20 grabs of a 3840x2160 movie\n");
    std::printf("  peak resident memory %.0f MB (%.0f MB before the first grab); one decoded frame is %.1f MB, one "
                "image %.1f MB: about %.1f frames\n",
                peak / 1024.0, before / 1024.0, frameMB, frameMB * 4 / 1.5, (peak - before) / 1024.0 / frameMB);
    return 0;
}
