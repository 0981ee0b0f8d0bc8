/*
 * Checks a view as a drop destination by sending it Qt's drag events and reading what it recorded.
 * The types a view has registered are matched against the formats of the QMimeData; on a match the
 * view's dragging methods are called with an NSDraggingInfo over that data, otherwise the Qt event
 * stays unaccepted and the view hears nothing. A taken drop runs entered, perform, conclude, and a
 * drag that leaves runs entered, exited. The events refer to the mime data without owning it, so
 * the data has to outlive them.
 */
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A drop destination that takes what it is offered and keeps the file names of the drop.
class DropView : public NSView {
public:
    explicit DropView(CGRect frame) : NSView(frame) {}

    // Agrees to whatever reaches it, so a refusal seen in a test comes from the check of
    // registered types before this call, not from the view.
    NSDragOperation draggingEntered(const NSDraggingInfo& info) override
    {
        calls.push_back("entered");
        enteredLocation = info.draggingLocation();
        return NSDragOperationCopy;
    }
    void draggingExited(const NSDraggingInfo*) override { calls.push_back("exited"); }
    bool performDragOperation(const NSDraggingInfo& info) override
    {
        calls.push_back("perform");
        // Copied into members here, so the tests can compare them after the drag is over.
        filenames = info.filenames();
        types = info.types();
        return true;
    }
    void concludeDragOperation(const NSDraggingInfo&) override { calls.push_back("conclude"); }

    // The order of the callbacks, which the tests compare as a whole.
    std::vector<std::string> calls;
    std::vector<std::string> filenames;
    std::vector<std::string> types;
    CGPoint enteredLocation{};
};

// The view's origin (20, 10) and height 50 are the numbers behind the expected location: Qt's y of
// 20 from the top is 50 - 20 = 30 from the bottom, and adding the origin gives (30, 40) in the
// window.
struct Scene {
    std::unique_ptr<NSWindow> window = std::make_unique<NSWindow>(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled);
    DropView* view = new DropView(CGRectMake(20, 10, 100, 50));
    Scene() { window->contentView()->addSubview(view); }

    // Enters the view at Qt's (10, 20) and drops there; answers whether each step was taken.
    std::pair<bool, bool> drag(const QMimeData& data)
    {
        QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        // Sent even when the enter was refused, so the second answer shows that a drop is turned
        // down on its own account too.
        QDropEvent drop(QPointF(10, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
};

// The caller owns the result. The bytes are set raw instead of through a list of QUrl, so
// comments, escapes and host names reach the code under test as written.
QMimeData* uriList(const QByteArray& list)
{
    auto* data = new QMimeData;
    data->setData("text/uri-list", list);
    return data;
}

} // namespace

TEST(DragDestination, FileNamesOfARegisteredTypeAreDropped)
{
    Scene scene;
    scene.view->registerForDraggedTypes({"NSFilenamesPboardType"});
    // Six lines go in and three names come out: the comment, the http link and the file on another
    // host are left out. An empty host and "localhost" both count as this machine, and %20 and %FF
    // are decoded to single bytes.
    std::unique_ptr<QMimeData> data(uriList("# a comment\r\n"
                                            "file:///tmp/first%20movie.mov\r\n"
                                            "http://example.com/not-a-file.mov\r\n"
                                            "file://localhost/tmp/second.mp4\r\n"
                                            "file://elsewhere/tmp/remote.mp4\r\n"
                                            "file:///tmp/%FFraw-bytes.mkv\r\n"));
    const auto [entered, dropped] = scene.drag(*data);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(scene.view->calls, (std::vector<std::string>{"entered", "perform", "conclude"}));
    // Only local files count; names that are not UTF-8 keep their bytes.
    EXPECT_EQ(scene.view->filenames,
              (std::vector<std::string>{"/tmp/first movie.mov", "/tmp/second.mp4", "/tmp/\xffraw-bytes.mkv"}));
    // A list of links is offered under three type names, although the view registered just the
    // first of them.
    EXPECT_EQ(scene.view->types, (std::vector<std::string>{"NSFilenamesPboardType", "public.file-url", "public.url"}));
    // Qt's (10, 20) in the view is (10, 30) of the view, (30, 40) of the window.
    EXPECT_EQ(scene.view->enteredLocation, CGPointMake(30, 40));
}

TEST(DragDestination, OtherTypesAndUnregisteredViewsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> registered;
        const char* format;
        QByteArray contents;
    };
    // A view is refused for the content as well as for the format: the web link and the mail
    // address arrive as a URI list, yet neither names a local file. In the last case both sides
    // use private types, but different ones.
    const Case cases[] = {
        {"text for a file view", {"NSFilenamesPboardType"}, "text/plain", "/tmp/a.mov"},
        {"a web link for a file view", {"NSFilenamesPboardType"}, "text/uri-list", "http://example.com/a.mov\r\n"},
        {"a mail address for a file view", {"public.file-url"}, "text/uri-list", "mailto:someone@example.com\r\n"},
        {"files for a view that registered nothing", {}, "text/uri-list", "file:///tmp/a.mov\r\n"},
        {"another program's private type",
         {"com.orbel.kadrix.GIFTableViewDragAndDrop"},
         "application/x-orbel-pasteboard.com.other.Type",
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that neither a registration nor a recorded call carries
        // over.
        Scene scene;
        if (!c.registered.empty())
            scene.view->registerForDraggedTypes(c.registered);
        QMimeData data;
        data.setData(c.format, c.contents);
        const auto [entered, dropped] = scene.drag(data);
        EXPECT_FALSE(entered);
        EXPECT_FALSE(dropped);
        // The view is not even asked; had draggingEntered run, it would have agreed and left
        // "entered" here.
        EXPECT_TRUE(scene.view->calls.empty());
    }
}

TEST(DragDestination, PrivateTypesTravelUnderTheirOwnMimeType)
{
    Scene scene;
    const std::string type = "com.orbel.kadrix.GIFTableViewDragAndDrop";
    scene.view->registerForDraggedTypes({type});
    QMimeData data;
    // The MIME name is taken from the program's own mapping, so the test holds for a drag made by
    // the same mapping without spelling out the prefix.
    data.setData(QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(type)), "3,1");
    const auto [entered, dropped] = scene.drag(data);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    // Unlike a list of links, a private type brings no further names with it.
    EXPECT_EQ(scene.view->types, (std::vector<std::string>{type}));
    // Built straight from the data, with no view or drag event, to check the reading of it alone:
    // the text comes back unchanged, and a type that is not there gives an empty answer.
    const NSDraggingInfo info(&data, {}, NSDragOperationEvery, nullptr);
    EXPECT_EQ(info.stringForType(type), "3,1");
    EXPECT_FALSE(info.dataForType("public.png"));
}

TEST(DragDestination, ADragThatLeavesIsToldSo)
{
    Scene scene;
    scene.view->registerForDraggedTypes({"public.file-url"});
    std::unique_ptr<QMimeData> data(uriList("file:///tmp/a.mov\r\n"));
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scene.view, &enter);
    // A leave event carries neither data nor position, so the view learns of it just through
    // draggingExited.
    QDragLeaveEvent leave;
    QApplication::sendEvent(scene.view, &leave);
    EXPECT_EQ(scene.view->calls, (std::vector<std::string>{"entered", "exited"}));
    scene.view->unregisterDraggedTypes();
    // Taking back the registration also turns off Qt's own acceptDrops flag on the widget.
    EXPECT_FALSE(scene.view->acceptDrops());
}
