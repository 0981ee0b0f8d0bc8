#include "Kadrix/Core/Sources/Application/FirstPaintReporter.h"

#include "Kadrix/Core/Sources/Document/Document.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/Dispatch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

bool isDocumentWindow(QWidget* widget)
{
    auto* window = dynamic_cast<NSWindow*>(widget ? widget->window() : nullptr);
    NSWindowController* controller = window ? window->windowController() : nullptr;
    return controller && dynamic_cast<Document*>(controller->document());
}

} // namespace

bool FirstPaintReporter::installIfRequested()
{
    const char* request = std::getenv("KADRIX_REPORT_FIRST_PAINT");
    if (!request || !*request)
        return false;
    // Lives as long as the program.
    qApp->installEventFilter(new FirstPaintReporter(std::string(request) == "quit"));
    return true;
}

FirstPaintReporter::FirstPaintReporter(bool quitAfterReport) : m_quitAfterReport(quitAfterReport) {}

bool FirstPaintReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_reported && event->type() == QEvent::Paint && isDocumentWindow(qobject_cast<QWidget*>(watched))) {
        m_reported = true;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::cout << "first-paint " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
        if (m_quitAfterReport)
            dispatch_async(dispatch_get_main_queue(), [] { NSApp()->terminate(nullptr); });
    }
    return QObject::eventFilter(watched, event);
}
