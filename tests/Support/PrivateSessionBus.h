#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>

#include <cstdlib>

namespace OrbelTest {

// A session bus of the test's own: a dbus-daemon whose address becomes the session bus of this
// process. Start it before the process first uses the session bus (each test runs in a process
// of its own); the daemon ends with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus() { stop(); }

    // False when dbus-daemon (Debian's dbus package) cannot be run.
    bool start()
    {
        m_daemon.setProgram("dbus-daemon");
        m_daemon.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return false;
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        m_address = QString::fromUtf8(address);
        return QDBusConnection::sessionBus().isConnected();
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    // Registers the object's slots as a bus service on a connection of its own, as another
    // program would.
    bool provide(const QString& service, const QString& path, QObject* object)
    {
        QDBusConnection provider = QDBusConnection::connectToBus(m_address, "provider-" + service);
        return provider.isConnected() && provider.registerObject(path, object, QDBusConnection::ExportAllSlots)
            && provider.registerService(service);
    }

    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace OrbelTest
