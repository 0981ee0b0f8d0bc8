/*
 * Checks how a Qt Designer form takes the place of a nib. Asking the controller for its window
 * runs loadWindow(), which lets the generated code fill the content view, copies the outlets,
 * connects the buttons to named actions and finally awakens the objects. The tests then look at
 * the converted frames, click the buttons to see which responder acts, and feed connectActions()
 * faulty entries to read its failure messages.
 */
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "tests/AppKit/TestViews.h"
#include "ui_TestForm.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The window of the test form: outlets from the form, actions from a table, awakeFromNib once.
class FormController : public NSWindowController {
public:
    FormController()
    {
        // Looked up by name when the button is clicked, not when it is connected: the last test
        // connects to "fine:", which its target never registers, without a failure being reported.
        registerAction("grab:", [this](NSObject*) { log.push_back("controller grab:"); });
    }

    // Runs when window() is first asked for; the test never calls it directly.
    void loadWindow() override
    {
        auto* window = new NSWindow(CGRectMake(0, 0, 320, 200), NSWindowStyleMaskTitled);
        setWindow(window);
        // Only holds pointers to the widgets it makes. Those belong to the content view and live
        // on after this local is gone, so the outlets are copied out before it goes.
        Ui::TestForm form;
        form.setupUi(window->contentView());
        canvas = form.canvas;
        badge = form.badge;
        grabButton = form.grabButton;
        // Returns one message for each connection that could not be made, so an empty list means
        // success.
        failures = NSNib::connectActions({
            {form.grabButton, "clicked()", this, "grab:"},
            // No target: the first responder along the chain performs it.
            {form.clearButton, "clicked(bool)", nullptr, "clear:"},
        });
        // Comes last, so that awakeFromNib() finds the outlets set and the actions connected. The
        // controller is not in the view tree and has to be named in addition.
        NSNib::awaken(window->contentView(), {this});
    }
    void awakeFromNib() override { ++awakeCount; }

    // The outlets are null until loadWindow() has run, and the window's views own what they point
    // to.
    ColourView* canvas = nullptr;
    RecordingView* badge = nullptr;
    QPushButton* grabButton = nullptr;
    std::vector<std::string> failures;
    std::vector<std::string> log;
    int awakeCount = 0;
};

class Clearer : public NSResponder {
public:
    explicit Clearer(std::vector<std::string>& log)
    {
        // Keeps a reference to the caller's log, which must therefore outlive this responder.
        registerAction("clear:", [&log](NSObject*) { log.push_back("clearer clear:"); });
    }
};

} // namespace

TEST(InterfaceFile, TheLoaderAssignsOutletsConnectsActionsAndAwakens)
{
    FormController controller;
    NSWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(controller.failures.empty());
    ASSERT_NE(controller.canvas, nullptr);
    ASSERT_NE(controller.badge, nullptr);
    // Made from the file: awakened once, each of them.
    EXPECT_EQ(controller.awakeCount, 1);
    EXPECT_EQ(controller.canvas->awakeCount, 1);
    // Qt's placement became y-up frames: the canvas is 20 from the top of 200.
    EXPECT_EQ(controller.canvas->frame(), CGRectMake(10, 60, 200, 120));
    // The canvas is 120 high, so this is 120 - 80 - 30 = 10 below its top edge.
    EXPECT_EQ(controller.badge->frame(), CGRectMake(5, 80, 40, 30));
    EXPECT_EQ(controller.badge->superview(), controller.canvas);
    EXPECT_EQ(controller.canvas->superview(), window->contentView());
    EXPECT_EQ(controller.badge->nextResponder(), controller.canvas);
    // The frames drive Qt from now on.
    controller.canvas->setFrameOrigin({10, 50});
    // 200 - 50 - 120 = 30 from the top.
    EXPECT_EQ(controller.canvas->geometry(), QRect(10, 30, 200, 120));

    // Has an explicit target, so it works although the window is not yet key.
    controller.grabButton->click();
    EXPECT_EQ(controller.log, (std::vector<std::string>{"controller grab:"}));

    // An action without target goes along the key window's chain.
    Clearer clearer(controller.log);
    // Take over the controller's old successor before becoming its next responder; in the reverse
    // order the clearer would point to itself.
    clearer.setNextResponder(controller.nextResponder());
    controller.setNextResponder(&clearer);
    window->makeKeyAndOrderFront();
    // No outlet was kept for this button, so it is found by its object name.
    window->findChild<QPushButton*>("clearButton")->click();
    EXPECT_EQ(controller.log, (std::vector<std::string>{"controller grab:", "clearer clear:"}));
}

TEST(InterfaceFile, AMissingConnectionIsReported)
{
    QPushButton button;
    button.setObjectName("lonely");
    NSResponder target;
    // The first entry is sound; the second names a signal that QPushButton lacks, and the third
    // has no sender.
    const auto failures = NSNib::connectActions({
        {&button, "clicked()", &target, "fine:"},
        {&button, "toggledOff()", &target, "missing:"},
        {nullptr, "clicked()", &target, "orphan:"},
    });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("lonely has no signal toggledOff()"), std::string::npos);
    EXPECT_NE(failures[1].find("orphan:"), std::string::npos);
}

TEST(InterfaceFile, ViewsMadeInCodeAreNotAwakened)
{
    ColourView view(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(view.awakeCount, 0);
}
