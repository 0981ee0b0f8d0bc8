#include "Platform/AppKit/NSSound.h"

#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Player/AudioDecoder.h"
#include "Platform/AVFoundation/Player/AudioOutput.h"
#include "Platform/AVFoundation/Player/AudioRing.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

using PlayerEngine::AudioOutput;
using PlayerEngine::AudioRing;

// A sound on its way to the device.
struct NSSound::Playback {
    std::shared_ptr<AudioRing> ring;
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<QTimer> watch;
    int ticksSinceEnd = 0;
};

namespace {

// Longer sounds are cut: a sound is an alert, not a movie.
constexpr std::size_t kMaximumBytes = std::size_t(AudioRing::kBytesPerSecond) * 60;

std::vector<std::uint8_t> decodeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const MediaEngine::ProbeResult probe = MediaEngine::probeFile(path);
    if (!probe.opened || probe.audioStream < 0 || !probe.streams[std::size_t(probe.audioStream)].decodable)
        return {};
    NSError decodeError;
    auto decoder = PlayerEngine::AudioDecoder::open(path, probe.audioStream, probe.origin, &decodeError);
    if (!decoder || !decoder->start(0, 1.0))
        return {};
    std::vector<std::uint8_t> pcm;
    PlayerEngine::AudioChunk chunk;
    while (pcm.size() < kMaximumBytes && decoder->next(chunk))
        pcm.insert(pcm.end(), chunk.bytes.begin(), chunk.bytes.end());
    pcm.resize(std::min(pcm.size(), kMaximumBytes) / AudioRing::kBytesPerFrame * AudioRing::kBytesPerFrame);
    return pcm;
}

// A private file for data that only a path can be decoded from; removed with its owner.
class ScratchFile {
public:
    explicit ScratchFile(const std::vector<std::uint8_t>& data)
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "nssound-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        m_path = pattern;
        std::size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::close(fd);
        m_complete = written == data.size();
    }
    ~ScratchFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }
    bool complete() const { return m_complete; }

private:
    std::string m_path;
    bool m_complete = false;
};

} // namespace

std::shared_ptr<NSSound> NSSound::soundWithContentsOfURL(const NSURL& url)
{
    if (!url.isFileURL())
        return nullptr;
    return withPCM(decodeFile(url.path()));
}

std::shared_ptr<NSSound> NSSound::withPCM(std::vector<std::uint8_t> pcm)
{
    if (pcm.empty())
        return nullptr;
    std::shared_ptr<NSSound> sound(new NSSound);
    sound->m_pcm = std::move(pcm);
    return sound;
}

std::shared_ptr<NSSound> NSSound::soundWithData(const std::vector<std::uint8_t>& data)
{
    if (data.empty())
        return nullptr;
    const ScratchFile file(data);
    if (!file.complete())
        return nullptr;
    return withPCM(decodeFile(file.path()));
}

std::shared_ptr<NSSound> NSSound::soundWithSamples(std::vector<std::int16_t> samples)
{
    samples.resize(samples.size() / AudioRing::kChannels * AudioRing::kChannels);
    if (samples.empty())
        return nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    return withPCM(std::vector<std::uint8_t>(bytes, bytes + std::min(samples.size() * 2, kMaximumBytes)));
}

NSSound::~NSSound() = default;

double NSSound::duration() const
{
    return double(m_pcm.size()) / AudioRing::kBytesPerSecond;
}

void NSSound::setVolume(float volume)
{
    m_volume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
    if (m_playback)
        m_playback->ring->setVolume(m_volume);
}

bool NSSound::play()
{
    if (m_playing)
        return false;
    m_playing = true;
    auto playback = std::make_unique<Playback>();
    playback->ring = std::make_shared<AudioRing>(m_pcm.size());
    playback->ring->write(m_pcm.data(), m_pcm.size(), 0, 1e9 / AudioRing::kBytesPerSecond);
    playback->ring->markEnd();
    playback->ring->setVolume(m_volume);
    playback->output = AudioOutput::makeDefault();
    QCoreApplication* app = QCoreApplication::instance();
    if (!playback->output || !app) {
        // No sound at all: the sound is over as soon as it began.
        m_playback = std::move(playback);
        finish(true);
        return true;
    }
    playback->output->start(playback->ring);
    // The device plays on a thread of its own: its end is noticed here, on the main thread. The
    // sound holds itself until then.
    playback->watch = std::make_unique<QTimer>();
    playback->watch->setInterval(20);
    std::shared_ptr<NSSound> self = shared_from_this();
    QObject::connect(playback->watch.get(), &QTimer::timeout, app, [self] {
        if (!self->m_playback)
            return;
        const AudioOutput::State state = self->m_playback->output->state();
        const bool gone = state == AudioOutput::State::Unavailable || state == AudioOutput::State::Failed
            || state == AudioOutput::State::Stopped;
        // The device still holds the last of the sound when the ring is empty: it has finished
        // when it says it played everything, or after half a second at the latest.
        Playback& playback = *self->m_playback;
        if (!gone && playback.ring->ended()) {
            const auto position = playback.output->position();
            const bool allPlayed = position && position->bytesPlayed >= self->m_pcm.size();
            if (!allPlayed && ++playback.ticksSinceEnd < 25)
                return;
        }
        if (gone || playback.ring->ended())
            self->finish(true);
    });
    playback->watch->start();
    m_playback = std::move(playback);
    return true;
}

bool NSSound::stop()
{
    if (!m_playing)
        return false;
    finish(false);
    return true;
}

void NSSound::finish(bool finished)
{
    if (!m_playing)
        return;
    m_playing = false;
    // Keep the sound alive through the delegate's call; the timer is stopped before it goes.
    const std::shared_ptr<NSSound> keep = weak_from_this().lock();
    if (std::unique_ptr<Playback> playback = std::move(m_playback)) {
        if (playback->watch)
            playback->watch->stop();
        if (playback->output)
            playback->output->stop();
        // The timer may be the one calling: it goes once the call is over.
        if (playback->watch)
            playback->watch.release()->deleteLater();
    }
    if (const auto delegate = m_delegate.lock())
        delegate->soundDidFinishPlaying(*this, finished);
}

void NSBeep()
{
    // A soft 880 Hz tone of a tenth of a second, faded in and out.
    static const std::vector<std::int16_t> tone = [] {
        const int frames = AudioRing::kSampleRate / 10;
        std::vector<std::int16_t> samples(std::size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            const double envelope = std::sin(M_PI * i / frames);
            const auto value = std::int16_t(8000 * envelope * std::sin(2 * M_PI * 880 * i / AudioRing::kSampleRate));
            samples[std::size_t(i) * 2] = samples[std::size_t(i) * 2 + 1] = value;
        }
        return samples;
    }();
    if (const auto sound = NSSound::soundWithSamples(tone))
        sound->play();
}
