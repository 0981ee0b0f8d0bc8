#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One program per user session. The first launch listens on a local socket in the user's
// runtime folder (only the user can reach it); a later launch hands its files to it and
// exits. A socket left behind by a program that died is taken over.
//
// The message is the files' absolute paths, each followed by a NUL byte (paths are bytes on
// Linux); the listener answers one byte once it has them. A peer has a few seconds to hand its
// files over, and only a few hand-overs are held at once: one that never finishes costs
// nothing for long, and many of them do not pile up.
class SingleInstance : public QObject {
public:
    using FilesHandler = std::function<void(const std::vector<std::string>& paths)>;

    // The socket's path: "<runtime folder>/Kadrix/instance", the runtime folder being
    // XDG_RUNTIME_DIR, or a private folder in the temporary folder without one.
    static std::string socketPath();

    // The files as a message, relative paths made absolute from the current folder.
    static std::string encode(const std::vector<std::string>& paths);
    // The paths of a message; a message that ends in the middle of a path drops that path.
    static std::vector<std::string> decode(const std::string& message);

    // Hands the files to the program already running and waits (at most `timeout` seconds)
    // for its answer; false when no program listens.
    static bool handOver(const std::vector<std::string>& paths, double timeout = 5);

    SingleInstance();
    ~SingleInstance() override;

    // Starts listening; `handler` runs on the main thread with each launch's files (maybe
    // none: a launch without files). False when the socket cannot be made, or when another
    // program listens already.
    bool listen(FilesHandler handler);
    bool isListening() const;

    // Messages larger than this are cut off: a bound on what a misbehaving peer can make us hold.
    static constexpr std::size_t maximumMessageSize = 4 << 20;
    // A hand-over not finished within this time is dropped.
    static constexpr double defaultHandOverTimeLimit = 5;
    // Hand-overs held at once; a new one beyond them drops the oldest.
    static constexpr std::size_t defaultMaximumPendingConnections = 8;

    // Other limits (tests); they apply to the connections that come after.
    void setHandOverLimits(double seconds, std::size_t maximumPendingConnections);
    // The hand-overs under way.
    std::size_t pendingConnectionCount() const { return m_pending.size(); }

private:
    void acceptConnections();
    void drop(QLocalSocket* socket);

    std::unique_ptr<QLocalServer> m_server;
    FilesHandler m_handler;
    double m_timeLimit = defaultHandOverTimeLimit;
    std::size_t m_maximumPending = defaultMaximumPendingConnections;
    std::deque<QLocalSocket*> m_pending; // oldest first; each removed as it ends
};
