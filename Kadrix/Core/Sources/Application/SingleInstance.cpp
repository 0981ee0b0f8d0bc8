#include "Kadrix/Core/Sources/Application/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path runtimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && fs::path(runtime).is_absolute())
        return runtime;
    // No runtime folder: one of our own, private to the user.
    return fs::temp_directory_path() / ("Kadrix-" + std::to_string(::getuid()));
}

} // namespace

std::string SingleInstance::socketPath()
{
    return (runtimeFolder() / "Kadrix" / "instance").string();
}

std::string SingleInstance::encode(const std::vector<std::string>& paths)
{
    std::error_code error;
    const fs::path here = fs::current_path(error);
    std::string message;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        const fs::path given(path);
        message += (given.is_absolute() || error ? given : here / given).lexically_normal().string();
        message.push_back('\0');
    }
    return message;
}

std::vector<std::string> SingleInstance::decode(const std::string& message)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (std::size_t end = message.find('\0'); end != std::string::npos; end = message.find('\0', start)) {
        if (end > start)
            paths.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

bool SingleInstance::handOver(const std::vector<std::string>& paths, double timeout)
{
    const int milliseconds = int(timeout * 1000);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath()));
    if (!socket.waitForConnected(milliseconds))
        return false;
    const std::string message = encode(paths);
    socket.write(message.data(), qint64(message.size()));
    socket.write("\0", 1); // an empty path: the end of the message
    if (!socket.waitForBytesWritten(milliseconds))
        return false;
    // The running program's answer says it has the files.
    const bool answered = socket.bytesAvailable() > 0 || socket.waitForReadyRead(milliseconds);
    socket.disconnectFromServer();
    return answered;
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    // The server takes its connections with it, and they leave the list as they go.
    m_server.reset();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen(FilesHandler handler)
{
    const std::string path = socketPath();
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all, error);
    {
        // A socket that answers belongs to a running program; one that does not is left over.
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(path));
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(QString::fromStdString(path));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(QString::fromStdString(path))) {
        m_server.reset();
        return false;
    }
    m_handler = std::move(handler);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] { acceptConnections(); });
    return true;
}

void SingleInstance::setHandOverLimits(double seconds, std::size_t maximumPendingConnections)
{
    m_timeLimit = seconds;
    m_maximumPending = std::max<std::size_t>(1, maximumPendingConnections);
}

void SingleInstance::drop(QLocalSocket* socket)
{
    std::erase(m_pending, socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Room for this one: the oldest hand-over still waiting goes.
        while (m_pending.size() >= m_maximumPending)
            drop(m_pending.front());
        m_pending.push_back(socket);
        QObject::connect(socket, &QObject::destroyed, this, [this, socket] { std::erase(m_pending, socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bound to the socket: the timer goes with it.
        QTimer::singleShot(std::chrono::milliseconds(std::llround(m_timeLimit * 1000)), socket,
                           [this, socket] { drop(socket); });
        auto message = std::make_shared<std::string>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, message] {
            const QByteArray bytes = socket->readAll();
            if (message->size() + std::size_t(bytes.size()) > maximumMessageSize) {
                drop(socket);
                return;
            }
            message->append(bytes.constData(), std::size_t(bytes.size()));
            // The message ends with an empty path: two NULs in a row, or one alone.
            const bool complete = (message->size() == 1 && (*message)[0] == '\0')
                || (message->size() >= 2 && message->ends_with(std::string("\0\0", 2)));
            if (!complete)
                return;
            socket->write("1", 1);
            socket->flush();
            // Done: it no longer takes the place of one waiting, and closes once the answer
            // has gone.
            std::erase(m_pending, socket);
            socket->disconnectFromServer();
            const std::vector<std::string> paths = decode(*message);
            message->clear();
            if (m_handler)
                m_handler(paths);
        });
    }
}
