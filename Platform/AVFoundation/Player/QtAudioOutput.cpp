// The sound output on the system's default device, through Qt Multimedia's QAudioSink.
//
// Every sink lives on one process-wide audio thread with a Qt event loop of its own: a sink needs
// an event loop for its timers and notifications, the main thread's loop would let the sound
// stutter whenever the interface is busy, and the dispatch pool runs no Qt event loops. The
// thread is made on first use (only while a Qt application exists). Players talk to it by
// posting work and reading what it publishes; only stopping waits, briefly, for the sink to be
// closed, so that no sink outlives the player that used it.
//
// The application's destruction takes parts of Qt Multimedia down: from then on the thread runs
// nothing more and ends, and a sink still open then (a player that outlives the application) is
// left as it is for the end of the process.
//
// Without a sound server Qt answers a null default device: the output is Unavailable at once.
// A device that goes away stops its sink with an error: the output becomes Failed.

#include "Platform/AVFoundation/Player/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace PlayerEngine {

namespace {

class AudioThread {
public:
    // The audio thread, made on first use; nullptr without a Qt application, or once the
    // application object has been destroyed.
    static std::shared_ptr<AudioThread> shared()
    {
        std::lock_guard lock(sharedMutex());
        std::shared_ptr<AudioThread>& instance = sharedInstance();
        if (instance)
            return instance->m_ended ? nullptr : instance;
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return nullptr;
        instance.reset(new AudioThread());
        QObject::connect(application, &QObject::destroyed, [] { endShared(); });
        return instance;
    }

    // Runs `work` on the audio thread, later; false once the thread is ending. Work not begun
    // when the application is destroyed is dropped.
    bool post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return false;
        return QMetaObject::invokeMethod(
            m_context,
            [this, work = std::move(work)] {
                if (!m_ending.load())
                    work();
            },
            Qt::QueuedConnection);
    }

    // The parent of the sinks and devices (on the audio thread only).
    QObject* context() const { return m_context; }

private:
    AudioThread()
    {
        m_thread = new QThread();
        m_thread->setObjectName(QStringLiteral("Player audio"));
        m_context = new QObject();
        m_context->moveToThread(m_thread);
        m_thread->start();
    }

    static std::mutex& sharedMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::shared_ptr<AudioThread>& sharedInstance()
    {
        // Never destroyed: outputs may still hold it while the process exits.
        static auto* instance = new std::shared_ptr<AudioThread>();
        return *instance;
    }

    // Ends the thread (on the thread that destroys the application), leaving what it holds.
    static void endShared()
    {
        std::shared_ptr<AudioThread> instance;
        {
            std::lock_guard lock(sharedMutex());
            instance = sharedInstance();
        }
        if (!instance)
            return;
        {
            std::lock_guard lock(instance->m_mutex);
            if (instance->m_ended)
                return;
            instance->m_ended = true;
            instance->m_ending.store(true);
            QMetaObject::invokeMethod(
                instance->m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
        }
        // A sound server that hangs must not hang the application's exit: after a while the
        // thread is left to the end of the process.
        instance->m_thread->wait(QDeadlineTimer(3000));
    }

    std::mutex m_mutex;
    bool m_ended = false;
    std::atomic<bool> m_ending{false};
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
};

// The ring as a device that the sink pulls from.
class RingDevice final : public QIODevice {
public:
    RingDevice(std::shared_ptr<AudioRing> ring, QObject* parent) : QIODevice(parent), m_ring(std::move(ring)) {}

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
        return static_cast<qint64>(m_ring->read(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(maxSize)));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<AudioRing> m_ring;
};

// What the player's thread and the audio thread share about one output.
struct OutputState {
    std::atomic<AudioOutput::State> state{AudioOutput::State::Stopped};
    std::atomic<std::uint64_t> generation{0}; // counts start() and stop() calls
    mutable std::mutex mutex;
    std::optional<AudioOutput::Position> position; // guarded by mutex

    // Audio thread only.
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

    void startOnAudioThread(QObject* context, std::shared_ptr<AudioRing> ring, std::uint64_t forGeneration)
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
        auto* newSink = new QAudioSink(output, format, context);
        auto* newDevice = new RingDevice(std::move(ring), context);
        newDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink = newSink;
        device = newDevice;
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
        auto* newTimer = new QTimer(context);
        newTimer->setInterval(20);
        QObject::connect(newTimer, &QTimer::timeout, newTimer, [this, forGeneration] { measure(forGeneration); });
        newTimer->start();
        timer = newTimer;
        publish(AudioOutput::State::Playing, forGeneration);
    }
};

class QtAudioOutput final : public AudioOutput {
    static constexpr auto kStopWait = std::chrono::milliseconds(500);

public:
    explicit QtAudioOutput(std::shared_ptr<AudioThread> thread)
        : m_thread(std::move(thread)), m_state(std::make_shared<OutputState>())
    {
    }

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
        auto thread = m_thread;
        const bool posted = m_thread->post([state, thread, ring = std::move(ring), generation]() mutable {
            state->startOnAudioThread(thread->context(), std::move(ring), generation);
        });
        if (!posted)
            m_state->publish(State::Unavailable, generation);
    }

    // Waits (a little at most) until the sink is closed: a player that stops its sound, or
    // goes away, leaves no sink behind.
    void stop() override
    {
        ++m_state->generation;
        m_state->state.store(State::Stopped);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->position.reset();
        }
        struct Done {
            std::mutex mutex;
            std::condition_variable condition;
            bool done = false;
        };
        auto done = std::make_shared<Done>();
        auto state = m_state;
        const bool posted = m_thread->post([state, done] {
            state->tearDown();
            std::lock_guard lock(done->mutex);
            done->done = true;
            done->condition.notify_all();
        });
        if (!posted)
            return;
        std::unique_lock lock(done->mutex);
        done->condition.wait_for(lock, kStopWait, [&] { return done->done; });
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
    std::shared_ptr<AudioThread> m_thread;
    std::shared_ptr<OutputState> m_state;
};

} // namespace

std::unique_ptr<AudioOutput> makeQtAudioOutput()
{
    std::shared_ptr<AudioThread> thread = AudioThread::shared();
    if (!thread)
        return nullptr;
    return std::make_unique<QtAudioOutput>(std::move(thread));
}

} // namespace PlayerEngine
