/*
 * Builds NSScreen snapshots from Qt's screens, or from a test list when one is set, and tells
 * observers when the screens change. The test list, the observers and the watching flag share one
 * function-local static, and both Qt's signals and setScreensForTesting() end in announce(). A
 * snapshot keeps the values it was built with, so an observer has to ask screens() again.
 */
#include "Platform/AppKit/NSScreen.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <map>

namespace {

struct ScreenState {
    std::optional<std::vector<NSScreen::Description>> forTesting;
    std::map<int, std::function<void()>> observers;
    int nextHandle = 1;
    bool watching = false;
};

ScreenState& state()
{
    static ScreenState instance;
    return instance;
}

void announce()
{
    // A copy: an observer may remove itself.
    const auto observers = state().observers;
    for (const auto& [handle, observer] : observers)
        if (observer)
            observer();
}

void watchScreen(QScreen* screen)
{
    // With qApp as the context, each connection ends when either the screen or the application is
    // destroyed.
    QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { announce(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [] { announce(); });
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, [] { announce(); });
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, qApp, [] { announce(); });
}

// Qt tells of new, removed and changed screens through signals of the GUI application: they are
// connected once, when the first observer comes.
void startWatching()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application the flag stays false, so the next addScreensObserver() tries
    // again.
    if (state().watching || !app)
        return;
    state().watching = true;
    QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen* screen) {
        watchScreen(screen);
        announce();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { announce(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { announce(); });
    // Resetting the flag lets a later application object be watched in its turn.
    QObject::connect(app, &QObject::destroyed, [] { state().watching = false; });
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

CGRect yUp(const QRect& rect, const QRect& primary)
{
    // y up from the bottom edge of the primary screen.
    const qreal bottom = primary.y() + primary.height();
    // With a 1920x1080 primary at (0, 0), a 1280x1024 screen at (1920, 0) in Qt's y-down terms
    // gets y = 1080 - (0 + 1024) = 56, so its frame starts at (1920, 56).
    return CGRectMake(rect.x() - primary.x(), bottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

} // namespace

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens()
{
    std::vector<std::shared_ptr<NSScreen>> out;
    if (state().forTesting) {
        for (const auto& description : *state().forTesting)
            out.push_back(std::make_shared<NSScreen>(description));
        return out;
    }
    if (!QtBridge::hasGuiApplication())
        return out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return out;
    QList<QScreen*> list = QGuiApplication::screens();
    // mainScreen() takes the front entry, so the primary screen is moved there whatever its place
    // in the list.
    list.removeAll(primary);
    list.prepend(primary);
    const QRect primaryGeometry = primary->geometry();
    for (QScreen* screen : list) {
        Description d;
        d.frame = yUp(screen->geometry(), primaryGeometry);
        d.visibleFrame = yUp(screen->availableGeometry(), primaryGeometry);
        d.backingScaleFactor = screen->devicePixelRatio();
        d.localizedName = screen->name().toStdString();
        out.push_back(std::make_shared<NSScreen>(std::move(d)));
    }
    return out;
}

std::shared_ptr<NSScreen> NSScreen::mainScreen()
{
    const auto all = screens();
    return all.empty() ? nullptr : all.front();
}

void NSScreen::setScreensForTesting(std::optional<std::vector<Description>> screens)
{
    state().forTesting = std::move(screens);
    announce();
}

int NSScreen::addScreensObserver(std::function<void()> observer)
{
    startWatching();
    // Handles count up from 1 and are not reused, so removing one a second time erases nothing.
    const int handle = state().nextHandle++;
    state().observers[handle] = std::move(observer);
    return handle;
}

void NSScreen::removeScreensObserver(int handle)
{
    state().observers.erase(handle);
}
