#include "Platform/Dispatch/DispatchQt.h"

#include "Platform/Dispatch/DispatchMainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

const char* const drainerName = "DispatchMainQueueDrainer";

// Lives on the GUI thread as a child of the application; the main queue's drain requests are
// posted to it. Destroyed with the application, it unplugs the hooks first.
class MainQueueDrainer : public QObject {
public:
    explicit MainQueueDrainer(QObject* application) : QObject(application) { setObjectName(drainerName); }

    ~MainQueueDrainer() override
    {
        // Waits for a wake-up in progress on another thread; none can start afterwards.
        dispatch_main_queue_set_wakeup_hook(nullptr);
        dispatch_main_queue_set_event_pump(nullptr);
    }
};

} // namespace

bool dispatchInstallQtMainQueueIntegration()
{
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return false;
    if (application->findChild<QObject*>(drainerName, Qt::FindDirectChildrenOnly))
        return true;

    dispatch_main_queue_set_main_thread();
    auto* const drainer = new MainQueueDrainer(application);
    dispatch_main_queue_set_event_pump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    dispatch_main_queue_set_wakeup_hook([drainer] {
        QMetaObject::invokeMethod(
            drainer, [] { dispatch_main_queue_drain(); }, Qt::QueuedConnection);
    });
    return true;
}
