// Measures the player on a movie it makes itself (1920x1080 H.264 at 30 fps, 250-frame groups of
// pictures with B-frames, AAC sound), on 2 cores unless told otherwise:
//  1. exact seeks to random times, each against decoding from the keyframe before the target to
//     the target with FFmpeg directly (the same decoder, with FFmpeg's own choice of threads; and
//     apart, with the player's one thread a core), measured in the same run,
//     target by target. FFmpeg's side seeks back to the keyframe, flushes its decoder and decodes
//     every picture until the one after the target comes out (which tells that the one before it
//     is the target's); the player's side is the request to its completion on the main thread,
//     with the picture converted to RGB and handed over (the player then decodes back to the
//     picture while idle, for stepping or playing on; that is waited for and its processor time
//     given apart). Each target is measured --rounds times,
//     the sides taking turns at going first, after a pause that lets the other side's frame
//     threads finish what they were given; the figures are each side's median per target. The
//     processor time of each side is given too: it holds when other work shares the cores;
//  2. playing the whole movie at rate 1 and at rate 2: pictures shown and dropped;
//  3. the CPU time a paused player uses (with a 25-per-second time observer installed).
// There is no Qt application: no sound device, the clock is the steady one. With --noisy the
// pictures carry grain that changes every frame, which costs the decoder several times more.
// With --busy a process of the benchmark's own keeps the last allowed core busy while the movie
// plays (other work on the machine), and is stopped after.
//
//   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -- bench_player
//   build/release/bench/Player/bench_player [--cores N] [--seeks N] [--rounds N] [--seconds N] [--noisy] [--busy]
//                                           [--only-seeks] [--work DIR]

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

bool limitToCores(int cores)
{
    cpu_set_t current;
    CPU_ZERO(&current);
    if (sched_getaffinity(0, sizeof current, &current) != 0)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &current)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    return taken == cores && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// A child that spins on the last core this process may use until stopped (and dies with its
// parent). Answers its process id, or -1.
pid_t startBusyCore()
{
    cpu_set_t current;
    CPU_ZERO(&current);
    if (sched_getaffinity(0, sizeof current, &current) != 0)
        return -1;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &current))
            last = cpu;
    if (last < 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        sched_setaffinity(0, sizeof one, &one);
        volatile unsigned long spins = 0;
        for (;;)
            spins = spins + 1;
    }
    return child;
}

void stopBusyCore(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

double sum(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// Decoding from the keyframe before a target to the target with FFmpeg itself: seek back to
// the keyframe, decode every picture until the one shown at the target comes out.
class DirectDecoder {
public:
    // `threads` 0: FFmpeg's own choice (one more than the cores).
    DirectDecoder(const std::string& path, int threads)
    {
        if (avformat_open_input(&m_input, path.c_str(), nullptr, nullptr) < 0
            || avformat_find_stream_info(m_input, nullptr) < 0)
            return;
        m_stream = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return;
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            m_input->streams[i]->discard = static_cast<int>(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVCodecParameters* parameters = m_input->streams[m_stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        m_decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_decoder, parameters);
        m_decoder->thread_count = threads;
        m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(m_decoder, codec, nullptr) < 0)
            return;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        m_ok = true;
    }
    ~DirectDecoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_input);
    }
    bool ok() const { return m_ok; }
    AVRational timeBase() const { return m_input->streams[m_stream]->time_base; }

    // Decodes to the frame shown at `ticks`; answers its presentation time and the pictures
    // decoded, or -1.
    std::int64_t frameAt(std::int64_t ticks, int* decoded)
    {
        *decoded = 0;
        if (av_seek_frame(m_input, m_stream, ticks, AVSEEK_FLAG_BACKWARD) < 0)
            return -1;
        avcodec_flush_buffers(m_decoder);
        std::int64_t best = -1;
        bool flushed = false;
        for (;;) {
            const int got = avcodec_receive_frame(m_decoder, m_frame);
            if (got == 0) {
                ++*decoded;
                const std::int64_t pts = m_frame->best_effort_timestamp;
                av_frame_unref(m_frame);
                if (pts > ticks)
                    return best >= 0 ? best : pts;
                best = pts;
                continue;
            }
            if (got == AVERROR_EOF)
                return best;
            if (flushed)
                return best;
            if (av_read_frame(m_input, m_packet) < 0) {
                avcodec_send_packet(m_decoder, nullptr);
                flushed = true;
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_decoder, m_packet);
            av_packet_unref(m_packet);
        }
    }

private:
    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    bool m_ok = false;
};

std::shared_ptr<AVPlayer> openPlayer(const fs::path& movie, double* openSeconds)
{
    const auto start = Clock::now();
    auto player = AVPlayer::playerWithURL(NSURL::fileURLWithPath(movie.string()));
    dispatch_main_queue_run_until([&] { return player->currentItem()->status() != AVPlayerItemStatus::Unknown; }, 120);
    *openSeconds = secondsSince(start);
    if (player->currentItem()->status() != AVPlayerItemStatus::ReadyToPlay)
        return nullptr;
    return player;
}

} // namespace

int main(int argc, char** argv)
{
    int cores = 2;
    int seeks = 30;
    int rounds = 3;
    bool onlySeeks = false;
    int movieSeconds = 40;
    fs::path work = fs::temp_directory_path() / "kadrix-player-bench";
    bool noisy = false;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--noisy")
            noisy = true;
        if (std::string(argv[i]) == "--busy")
            busy = true;
        if (std::string(argv[i]) == "--only-seeks")
            onlySeeks = true;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--noisy" || option == "--busy" || option == "--only-seeks") {
            --i;
            continue;
        }
        if (option == "--cores")
            cores = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seeks")
            seeks = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seconds")
            movieSeconds = std::max(10, std::atoi(argv[i + 1]));
        else if (option == "--work")
            work = argv[i + 1];
    }
    dispatch_main_queue_set_main_thread();
    av_log_set_level(AV_LOG_FATAL);
    if (!limitToCores(cores))
        std::printf("(could not limit the process to %d cores: running on all)\n", cores);
    std::printf("cores: %d%s\n", cores, noisy ? ", pictures with grain" : "");

    fs::create_directories(work);
    const fs::path movie =
        work / ("movie-1080p30-gop250-" + std::to_string(movieSeconds) + "s" + (noisy ? "-noisy" : "") + ".mp4");
    const std::string length = std::to_string(movieSeconds);
    const std::string source = std::string("testsrc2=size=1920x1080:rate=30") + (noisy ? ",noise=alls=6:allf=t" : "");
    const bool made = makeOnce(movie, [&](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                source,
                "-f",
                "lavfi",
                "-i",
                "sine=frequency=440:sample_rate=48000",
                "-t",
                length,
                "-c:v",
                "libx264",
                "-preset",
                "veryfast",
                "-pix_fmt",
                "yuv420p",
                "-colorspace",
                "bt709",
                "-color_primaries",
                "bt709",
                "-color_trc",
                "bt709",
                "-x264-params",
                "keyint=250:min-keyint=250:scenecut=0:bframes=3",
                "-c:a",
                "aac",
                "-shortest",
                part.string()};
    });
    if (!made) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }

    // --- 1. Exact seeks against decoding from the keyframe before the target.
    double openSeconds = 0;
    auto player = openPlayer(movie, &openSeconds);
    if (!player) {
        std::fprintf(stderr, "the player cannot open the movie\n");
        return 1;
    }
    std::printf("\nopening (ready, first picture shown): %.3f s\n", openSeconds);
    DirectDecoder direct(movie.string(), 0);
    // The player decodes with one thread a core: FFmpeg so too, to tell what that alone gives.
    DirectDecoder directPerCore(movie.string(), cores);
    if (!direct.ok() || !directPerCore.ok()) {
        std::fprintf(stderr, "FFmpeg cannot decode the movie\n");
        return 1;
    }
    const int frames = movieSeconds * 30;
    std::mt19937 random(2024);
    std::vector<int> targets;
    for (int i = 0; i < seeks; ++i)
        targets.push_back(static_cast<int>(random() % static_cast<unsigned>(frames)));
    const AVRational base = direct.timeBase();
    // Both sides hand pictures to frame threads that may still be decoding pictures after the
    // answer when it is given (what playing on would show next): the other side is measured only
    // once they are done.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    struct Measure {
        double seconds = 0, cpu = 0;
        double cpuWithReposition = 0; // the player: with its decoding back to the picture afterwards
    };
    // An exact seek is answered before the player decodes back to its picture (for stepping or
    // playing on from it): that runs while the player is idle, and must not share the cores
    // with FFmpeg's side.
    const auto waitForReposition = [&] {
        const auto repositioned = [&] {
            const auto s = player->playbackStatistics();
            return s.repositionsCarriedOut >= s.seeksAnsweredAlone;
        };
        const auto start = Clock::now();
        while (!repositioned() && secondsSince(start) < 30)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<std::vector<Measure>> seekRuns(targets.size()), directRuns(targets.size()), perCoreRuns(targets.size());
    std::vector<int> directDecoded(targets.size());
    int mismatches = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::int64_t ticks = av_rescale_q(targets[i], AVRational{1, 30}, base);
            std::int64_t directPts = -1;
            const auto measureDecoder = [&](DirectDecoder& decoder, std::vector<Measure>& runs, int* decoded) {
                settle();
                const double cpuStart = cpuSeconds();
                const auto start = Clock::now();
                const std::int64_t pts = decoder.frameAt(ticks, decoded);
                runs.push_back({secondsSince(start), cpuSeconds() - cpuStart});
                return pts;
            };
            const auto measureDirect = [&] { directPts = measureDecoder(direct, directRuns[i], &directDecoded[i]); };
            const auto measurePerCore = [&] {
                int decoded = 0;
                measureDecoder(directPerCore, perCoreRuns[i], &decoded);
            };
            const auto measurePlayer = [&] {
                settle();
                bool done = false;
                const double cpuStart = cpuSeconds();
                const auto start = Clock::now();
                player->seekToTime(CMTimeMake(targets[i], 30), kCMTimeZero, kCMTimeZero, [&](bool) { done = true; });
                dispatch_main_queue_run_until([&] { return done; }, 60);
                Measure measure{secondsSince(start), cpuSeconds() - cpuStart};
                waitForReposition();
                measure.cpuWithReposition = cpuSeconds() - cpuStart;
                seekRuns[i].push_back(measure);
            };
            // The player's reader decodes on from where the last target left it, as it does for
            // anyone seeking in order: every round visits the targets in the same order.
            const std::function<void()> sides[] = {measureDirect, measurePlayer, measurePerCore};
            for (int k = 0; k < 3; ++k)
                sides[(round + static_cast<int>(i) + k) % 3]();
            dispatch_main_queue_run_until([] { return false; }, 0.01); // the picture reaches the main thread
            const CMTime shown = player->pictureFeed()->currentPicture().presentationTime;
            const std::int64_t shownTicks = av_rescale_q(shown.value, AVRational{1, shown.timescale}, base);
            if (std::llabs(shownTicks - directPts) > 1)
                ++mismatches;
        }
    }
    const auto medianOf = [](const std::vector<Measure>& runs, double Measure::*field) {
        std::vector<double> values;
        for (const Measure& m : runs)
            values.push_back(m.*field);
        return median(values);
    };
    std::vector<double> seekTimes, directTimes, cpuRatios, cpuWithRepositionRatios, perCoreRatios;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        perCoreRatios.push_back(medianOf(seekRuns[i], &Measure::seconds)
                                / std::max(medianOf(perCoreRuns[i], &Measure::seconds), 1e-9));
        seekTimes.push_back(medianOf(seekRuns[i], &Measure::seconds));
        directTimes.push_back(medianOf(directRuns[i], &Measure::seconds));
        const double directCpu = std::max(medianOf(directRuns[i], &Measure::cpu), 1e-9);
        cpuRatios.push_back(medianOf(seekRuns[i], &Measure::cpu) / directCpu);
        cpuWithRepositionRatios.push_back(medianOf(seekRuns[i], &Measure::cpuWithReposition) / directCpu);
    }
    std::printf("\nexact seeks to %d random times, %d round%s (one group of pictures is 250 frames, 8.3 s):\n", seeks,
                rounds, rounds == 1 ? "" : "s");
    std::printf("  %-44s median %7.1f ms   total %7.2f s\n",
                "player (request to completion, picture on main):", 1000 * median(seekTimes), sum(seekTimes));
    std::printf("  %-44s median %7.1f ms   total %7.2f s   (median %.0f pictures decoded)\n",
                "FFmpeg decoding from the keyframe before:", 1000 * median(directTimes), sum(directTimes),
                median(std::vector<double>(directDecoded.begin(), directDecoded.end())));
    int faster = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (seekTimes[i] <= directTimes[i])
            ++faster;
        else
            std::printf("  slower: %d pictures decoded from the keyframe, player %.1f ms, FFmpeg %.1f ms\n",
                        directDecoded[i], 1000 * seekTimes[i], 1000 * directTimes[i]);
    }
    std::printf("  player no slower on %d of %zu targets; pictures that differ from FFmpeg's frame: %d\n", faster,
                targets.size(), mismatches);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < targets.size(); ++i)
        ratios.push_back(seekTimes[i] / std::max(directTimes[i], 1e-9));
    // By how far the target lies from its keyframe (the pictures FFmpeg decodes to reach it).
    std::printf("  %-24s %7s %11s %11s %9s %9s\n", "pictures from keyframe", "targets", "player ms", "FFmpeg ms",
                "ratio", "CPU ratio");
    for (const auto& [low, high] : std::vector<std::pair<int, int>>{{0, 16}, {17, 64}, {65, 128}, {129, 1000}}) {
        std::vector<double> player, ffmpeg, ratio, cpu;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (directDecoded[i] < low || directDecoded[i] > high)
                continue;
            player.push_back(seekTimes[i]);
            ffmpeg.push_back(directTimes[i]);
            ratio.push_back(ratios[i]);
            cpu.push_back(cpuRatios[i]);
        }
        if (player.empty())
            continue;
        std::printf("  %-24s %7zu %11.1f %11.1f %8.2fx %8.2fx\n",
                    (std::to_string(low) + " to " + std::to_string(high)).c_str(), player.size(), 1000 * median(player),
                    1000 * median(ffmpeg), median(ratio), median(cpu));
    }
    const double medianRatio = median(ratios), worstRatio = *std::max_element(ratios.begin(), ratios.end());
    std::printf("  player against decoding from the keyframe: median %.2fx, worst %.2fx (processor time: median %.2fx, "
                "worst %.2fx)\n",
                medianRatio, worstRatio, median(cpuRatios), *std::max_element(cpuRatios.begin(), cpuRatios.end()));
    std::printf("goal: exact seek within 0.55x at the median (%.2fx): %s\n", medianRatio,
                medianRatio <= 0.55 ? "met" : "NOT met");
    std::printf("goal: exact seek never slower (worst %.2fx): %s\n", worstRatio, worstRatio <= 1 ? "met" : "NOT met");
    std::printf("goal: the picture shown is FFmpeg's frame at every target (%d differ): %s\n", mismatches,
                mismatches == 0 ? "met" : "NOT met");
    std::printf("  against FFmpeg decoding from the keyframe with one thread a core, as the player does: median "
                "%.2fx\n",
                median(perCoreRatios));
    std::printf("  processor time with the player's decoding back to the picture afterwards, while idle: median "
                "%.2fx\n",
                median(cpuWithRepositionRatios));
    const auto engine = player->playbackStatistics();
    std::printf("  (seeks carried out %lld, answered alone %lld, decoded back to %lld)\n",
                static_cast<long long>(engine.seeksCarriedOut), static_cast<long long>(engine.seeksAnsweredAlone),
                static_cast<long long>(engine.repositionsCarriedOut));

    if (onlySeeks)
        return 0;

    // --- 2. Playing the whole movie at rates 1 and 2.
    std::printf("\nplaying %d s of 1080p30 (%d pictures)%s:\n", movieSeconds, frames,
                busy ? ", another process keeping one core busy" : "");
    const pid_t busyCore = busy ? startBusyCore() : -1;
    if (busy && busyCore < 0)
        std::printf("  (could not start the busy process)\n");
    long long droppedAt[2] = {0, 0};
    for (float rate : {1.0f, 2.0f}) {
        bool atStart = false;
        player->seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero, [&](bool) { atStart = true; });
        dispatch_main_queue_run_until([&] { return atStart; }, 60);
        const auto before = player->playbackStatistics();
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        player->setRate(rate);
        dispatch_main_queue_run_until([&] { return player->rate() == 0; }, 4.0 * movieSeconds / rate + 30);
        const double wall = secondsSince(start);
        const double cpu = cpuSeconds() - cpuBefore;
        const auto after = player->playbackStatistics();
        const auto shown = after.picturesPresented - before.picturesPresented;
        const auto dropped = after.picturesDropped - before.picturesDropped;
        std::printf("  rate %.0f: %lld shown, %lld dropped (%.1f %%), %.2f s for %.2f s of playing, CPU %.0f %% of "
                    "one core\n",
                    rate, static_cast<long long>(shown), static_cast<long long>(dropped),
                    100.0 * static_cast<double>(dropped) / std::max<double>(1, static_cast<double>(shown + dropped)),
                    wall, movieSeconds / rate, 100 * cpu / wall);
        droppedAt[rate > 1 ? 1 : 0] = static_cast<long long>(dropped);
    }
    stopBusyCore(busyCore);
    for (int r = 0; r < 2; ++r)
        std::printf("goal: no picture dropped at rate %d%s (%lld): %s\n", r + 1, busy ? " beside a busy core" : "",
                    droppedAt[r], droppedAt[r] == 0 ? "met" : "NOT met");

    // --- 3. A paused player.
    auto observer = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, [](const CMTime&) {});
    bool settled = false;
    player->seekToTime(CMTimeMake(movieSeconds / 2, 1), kCMTimeZero, kCMTimeZero, [&](bool) { settled = true; });
    dispatch_main_queue_run_until([&] { return settled; }, 60);
    dispatch_main_queue_run_until([] { return false; }, 0.2);
    const double pausedCpuBefore = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double pausedCpu = cpuSeconds() - pausedCpuBefore;
    std::printf("\npaused player (time observer installed): %.2f ms of CPU over 3 s\n", 1000 * pausedCpu);
    player->removeTimeObserver(observer);
    player.reset();
    return 0;
}
