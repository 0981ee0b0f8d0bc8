#include "tests/Support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs the program that shows the welcome window and quits; answers its exit code and all it
// printed on both channels.
std::pair<int, QString> runWelcomeAndQuit()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // What a user's console gets: none of the variables the tests use to make the engine talk
    // or to turn the sandbox off loudly.
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    environment.remove("QT_LOGGING_RULES");
    environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    // Chromium's sandbox cannot start as root (CI containers); the flag does not print.
    if (::geteuid() == 0)
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Leaks at exit are the memory tests' business; their report would be console output too.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(WELCOME_QUIT_PROGRAM), {});
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// What the offscreen platform of the tests adds, which a user's display never prints: it has no
// OpenGL for the engine and cannot raise windows.
QString withoutOffscreenLines(const QString& output)
{
    static const QStringList offscreen = {
        "WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation failed.",
        "No suitable graphics backend found",
        "This plugin does not support raise()",
    };
    QStringList kept;
    for (const QString& line : output.split('\n'))
        if (!offscreen.contains(line.trimmed()) && !line.trimmed().isEmpty())
            kept.append(line);
    return kept.join('\n');
}

} // namespace

TEST(WelcomeConsole, ALaunchAndQuitPrintNothing)
{
    const auto [code, output] = runWelcomeAndQuit();
    EXPECT_EQ(code, 0);
    // Neither the engine's start-up parameters nor its warning about a page that outlived its
    // profile; nothing at all when nothing went wrong.
    EXPECT_FALSE(output.contains("Init Parameters")) << output.toStdString();
    EXPECT_FALSE(output.contains("Release of profile requested")) << output.toStdString();
    EXPECT_EQ(withoutOffscreenLines(output).toStdString(), "");
}
