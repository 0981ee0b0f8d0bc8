// The sound output on the system's default device, through Qt Multimedia's QAudioSink.
//
// The sinks live on the application's own (GUI) thread. Qt Multimedia 6.4 on PulseAudio may
// crash the process at exit once a sink has lived on another thread, so none does: the players'
// decode threads post their requests to the application's thread and read what it publishes,
// and never wait for it. The sink keeps a quarter of a second of sound, so that a busy
// interface does not starve it; a device starved all the same only stalls, and the player then
// goes on without following it.
//
// Without a sound server Qt answers a null default device: the output is Unavailable at once.
// A device that goes away stops its sink with an error: the output becomes Failed. When the
// application is destroyed the open sinks are closed first, and nothing more is opened. Qt 6.4
// takes its PulseAudio connection down at process exit, which now and then aborts the process
// when a sink was closed just before: the application's destruction then lets a quarter of a
// second pass after the last sink closed.

#include "Platform/AVFoundation/Player/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace PlayerEngine {

namespace {

struct OutputState;

// The application's thread, as the home of the sinks.
class SoundHost {
public:
    static SoundHost& shared()
    {
        static auto* const host = new SoundHost(); // never destroyed: outputs may outlive exit
        return *host;
    }

    // Runs `work` on the application's thread, later. False without an application, or once
    // it is being destroyed.
    bool post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        QCoreApplication* application = QCoreApplication::instance();
        if (m_ending || !application)
            return false;
        if (!m_registered) {
            // Qt Multimedia's device layer starts on the application's thread, before any sink,
            // and the sinks are closed before anything of it is taken down.
            m_registered = true;
            QMetaObject::invokeMethod(
                application,
                [] {
                    QMediaDevices::audioOutputs();
                    qAddPostRoutine(&SoundHost::closeAll);
                },
                Qt::QueuedConnection);
        }
        return QMetaObject::invokeMethod(
            application,
            [this, work = std::move(work)] {
                if (!ending())
                    work();
            },
            Qt::QueuedConnection);
    }

    bool ending()
    {
        std::lock_guard lock(m_mutex);
        return m_ending;
    }

    // The outputs whose sinks are to be closed when the application goes (application thread).
    void remember(const std::shared_ptr<OutputState>& state);
    // A sink was closed now (application thread).
    void sinkClosed() { m_lastClose = std::chrono::steady_clock::now(); }

private:
    // Run by the application's destructor, first thing, on its thread.
    static void closeAll();

    std::mutex m_mutex;
    bool m_ending = false;
    bool m_registered = false;
    std::vector<std::weak_ptr<OutputState>> m_open; // application thread only
    std::chrono::steady_clock::time_point m_lastClose{}; // application thread only
};

// The ring as a device that the sink pulls from.
class RingDevice final : public QIODevice {
public:
    explicit RingDevice(std::shared_ptr<AudioRing> ring) : m_ring(std::move(ring)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return static_cast<qint64>(m_ring->availableBytes()) + QIODevice::bytesAvailable();
    }
    // The ring offset of the next byte the sink gets (sound the player skipped counts too).
    std::uint64_t consumed() const { return m_ring->bytesRead(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (maxSize <= 0)
            return 0;
        return static_cast<qint64>(
            m_ring->read(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(maxSize)));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<AudioRing> m_ring;
};

// What a player's decode thread and the application's thread share about one output.
struct OutputState : std::enable_shared_from_this<OutputState> {
    std::atomic<AudioOutput::State> state{AudioOutput::State::Stopped};
    std::atomic<std::uint64_t> generation{0}; // counts start() and stop() calls
    mutable std::mutex mutex;
    std::optional<AudioOutput::Position> position; // guarded by mutex

    // Application thread only.
    QPointer<QAudioSink> sink;
    QPointer<RingDevice> device;
    QPointer<QTimer> timer;

    void publish(AudioOutput::State newState, std::uint64_t forGeneration)
    {
        if (generation.load() == forGeneration)
            state.store(newState);
    }

    void tearDown()
    {
        if (timer) {
            timer->stop();
            delete timer.data();
        }
        if (sink) {
            sink->stop();
            delete sink.data();
            SoundHost::shared().sinkClosed();
        }
        if (device) {
            device->close();
            delete device.data();
        }
    }

    void measure(std::uint64_t forGeneration)
    {
        if (!sink || !device || generation.load() != forGeneration)
            return;
        if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            publish(AudioOutput::State::Failed, forGeneration);
            return;
        }
        const qint64 queued = std::max<qint64>(0, sink->bufferSize() - sink->bytesFree());
        const std::uint64_t consumed = device->consumed();
        const std::uint64_t played = consumed - std::min<std::uint64_t>(consumed, static_cast<std::uint64_t>(queued));
        std::lock_guard lock(mutex);
        position = AudioOutput::Position{played, SteadyClock::now()};
    }

    void startOnApplicationThread(std::shared_ptr<AudioRing> ring, std::uint64_t forGeneration)
    {
        tearDown();
        if (generation.load() != forGeneration)
            return;
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) {
            publish(AudioOutput::State::Unavailable, forGeneration);
            return;
        }
        QAudioFormat format;
        format.setSampleRate(AudioRing::kSampleRate);
        format.setChannelCount(AudioRing::kChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        auto* newSink = new QAudioSink(output, format);
        newSink->setBufferSize(AudioRing::kBytesPerSecond / 4);
        auto* newDevice = new RingDevice(std::move(ring));
        newDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink = newSink;
        device = newDevice;
        SoundHost::shared().remember(shared_from_this());
        QObject::connect(newSink, &QAudioSink::stateChanged, newSink, [this, newSink, forGeneration](QAudio::State s) {
            if (s == QAudio::StoppedState && newSink->error() != QAudio::NoError)
                publish(AudioOutput::State::Failed, forGeneration);
        });
        newSink->start(newDevice);
        const QAudio::Error error = newSink->error();
        if (newSink->state() == QAudio::StoppedState || (error != QAudio::NoError && error != QAudio::UnderrunError)) {
            tearDown();
            publish(error == QAudio::OpenError ? AudioOutput::State::Unavailable : AudioOutput::State::Failed,
                    forGeneration);
            return;
        }
        auto* newTimer = new QTimer();
        newTimer->setInterval(20);
        QObject::connect(newTimer, &QTimer::timeout, newTimer, [this, forGeneration] { measure(forGeneration); });
        newTimer->start();
        timer = newTimer;
        publish(AudioOutput::State::Playing, forGeneration);
    }
};

void SoundHost::remember(const std::shared_ptr<OutputState>& state)
{
    std::erase_if(m_open, [](const auto& weak) { return weak.expired(); });
    m_open.push_back(state);
}

void SoundHost::closeAll()
{
    SoundHost& host = shared();
    {
        std::lock_guard lock(host.m_mutex);
        host.m_ending = true;
    }
    for (const auto& weak : host.m_open)
        if (auto state = weak.lock())
            state->tearDown();
    host.m_open.clear();
    const auto settled = host.m_lastClose + std::chrono::milliseconds(250);
    if (std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_until(settled);
}

class QtAudioOutput final : public AudioOutput {
public:
    QtAudioOutput() : m_state(std::make_shared<OutputState>()) {}
    ~QtAudioOutput() override { stop(); }

    void start(std::shared_ptr<AudioRing> ring) override
    {
        const std::uint64_t generation = ++m_state->generation;
        m_state->state.store(State::Starting);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->position.reset();
        }
        auto state = m_state;
        const bool posted = SoundHost::shared().post([state, ring = std::move(ring), generation]() mutable {
            state->startOnApplicationThread(std::move(ring), generation);
        });
        if (!posted)
            m_state->publish(State::Unavailable, generation);
    }

    // Returns at once: the sink is closed on the application's thread soon after (or when the
    // application goes).
    void stop() override
    {
        ++m_state->generation;
        m_state->state.store(State::Stopped);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->position.reset();
        }
        auto state = m_state;
        SoundHost::shared().post([state] { state->tearDown(); });
    }

    State state() const override { return m_state->state.load(); }

    std::optional<Position> position() const override
    {
        if (m_state->state.load() != State::Playing)
            return std::nullopt;
        std::lock_guard lock(m_state->mutex);
        return m_state->position;
    }

private:
    std::shared_ptr<OutputState> m_state;
};

} // namespace

void prepareQtAudioOutput()
{
    SoundHost::shared().post([] {});
}

std::unique_ptr<AudioOutput> makeQtAudioOutput()
{
    if (!QCoreApplication::instance() || SoundHost::shared().ending())
        return nullptr;
    return std::make_unique<QtAudioOutput>();
}

} // namespace PlayerEngine
