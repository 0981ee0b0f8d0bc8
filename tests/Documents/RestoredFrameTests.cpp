// A restored window comes back with exactly the frame it had at the quit, however many times the
// program is relaunched, also when showing it puts a bar above its content (as the menu bar does).

#include "TestDocument.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "tests/Support/FileTestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace OrbelTest;

namespace {

// Gives every window that shows a 19-point bar above its content, once.
class BarOnShow : public QObject {
public:
    // The filter sits on the application object, so it also sees the Show events of windows that a
    // controller makes later.
    BarOnShow() { qApp->installEventFilter(this); }
    ~BarOnShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The toolbarView() check is what makes this happen once per window: a second Show finds
        // the bar in place.
        if (event->type() == QEvent::Show)
            if (auto* window = dynamic_cast<NSWindow*>(watched); window && !window->toolbarView()) {
                auto* bar = new QWidget;
                bar->setFixedHeight(19);
                window->setToolbarView(bar);
            }
        // The base class returns false, so the Show event still reaches the window.
        return QObject::eventFilter(watched, event);
    }
};

void quit(TestDocumentController& controller)
{
    // The notification goes out while the documents are still open, so its observers can still
    // reach their windows. Closing first would leave them nothing to look at.
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, nullptr);
    controller.closeAllDocuments();
    drainMainQueue();
}

} // namespace

TEST(RestoredFrame, ThreeRelaunchesKeepEveryWindowsFrame)
{
    const auto folder = freshFolder("restored-frame");
    for (const char* name : {"a.mp4", "b.mkv"})
        writeFile(folder / name, "movie");
    NSRestorationStore::shared().reset();
    NSRestorationStore::shared().setPath((folder / "Restoration.plist").string());
    // Declared before the controllers, so the filter is in place for the first opening and for the
    // relaunches alike.
    BarOnShow bars;

    std::vector<CGRect> quitFrames;
    {
        TestDocumentController controller;
        NSError error;
        for (const char* name : {"a.mp4", "b.mkv"}) {
            NSDocument* document = controller.openDocumentWithContentsOfURL(fileURL(folder / name), true, &error);
            ASSERT_NE(document, nullptr) << error.localizedDescription;
        }
        // The two frames differ in origin and size, so windows restored in the wrong order would
        // fail too.
        controller.documents()[0]->windowForSheet()->setFrame(CGRectMake(150, 220, 400, 300));
        controller.documents()[1]->windowForSheet()->setFrame(CGRectMake(300, 120, 520, 410));
        drainMainQueue();
        // The frames are read back after the queue has drained, so the test expects what the
        // windows really had and not the numbers passed in.
        for (NSDocument* document : controller.documents())
            quitFrames.push_back(document->windowForSheet()->frame());
        quit(controller);
    }
    for (int launch = 1; launch <= 3; ++launch) {
        NSRestorationStore::shared().reset();
        TestDocumentController controller;
        const auto reopened = controller.reopenDocumentsForRestoration();
        // Must stop here on a mismatch, because the loop below indexes quitFrames by the position
        // in reopened.
        ASSERT_EQ(reopened.size(), quitFrames.size()) << "launch " << launch;
        drainMainQueue();
        for (std::size_t i = 0; i < reopened.size(); ++i) {
            const CGRect frame = reopened[i]->windowForSheet()->frame();
            // The comparison is with the first quit, not the previous launch, so drift adds up: a
            // bar of 19 points counted into a height of 300 would give 319, then 338, then 357.
            EXPECT_TRUE(CGRectEqualToRect(frame, quitFrames[i]))
                << "launch " << launch << ", window " << i << ": " << frame.origin.x << "," << frame.origin.y << " "
                << frame.size.width << "x" << frame.size.height;
        }
        // This quit leaves behind the state that the next pass restores.
        quit(controller);
    }
    NSRestorationStore::shared().reset();
    NSRestorationStore::shared().setPath({});
}
