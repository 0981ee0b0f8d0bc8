/*
 * Runs alerts and file panels with scripted answers in place of a user. A test creates a script,
 * queues its answers, then runs the dialog. The script supplies the next answer and keeps a record
 * of what the dialog asked for. A modal run returns its response directly, while a sheet delivers
 * it to a handler on a later turn of the main queue, so sheet tests run that queue until the
 * handler has been called.
 */
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/Dispatch/DispatchMainQueue.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The order in which the buttons are added decides the responses: Cancel is index 0, Quit 1 and
// Wait 2.
NSAlert threeButtonAlert()
{
    NSAlert alert;
    alert.messageText = "Quit while exporting?";
    alert.informativeText = "The export stops.";
    alert.alertStyle = NSAlertStyleCritical;
    alert.addButtonWithTitle("Cancel");
    alert.addButtonWithTitle("Quit");
    alert.addButtonWithTitle("Wait");
    return alert;
}

} // namespace

TEST(Alert, AnswersTheFirstButtonReturnPlusTheIndexOfTheChosenButton)
{
    for (std::size_t index : {0u, 1u, 2u}) {
        // A new script for each index keeps the record to one request and leaves no answer over
        // for the next round.
        DialogScript script;
        script.answerButton(index);
        // For example, index 2 must come back as the first button's response plus 2, which is the
        // third button.
        EXPECT_EQ(threeButtonAlert().runModal(), NSAlertFirstButtonReturn + NSModalResponse(index));
        ASSERT_EQ(script.requests().size(), 1u);
        const DialogRequest& asked = script.requests().front();
        EXPECT_EQ(asked.kind, DialogRequest::Kind::Alert);
        EXPECT_FALSE(asked.sheet);
        EXPECT_EQ(asked.messageText, "Quit while exporting?");
        EXPECT_EQ(asked.informativeText, "The export stops.");
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Cancel", "Quit", "Wait"}));
        EXPECT_EQ(asked.alertStyle, 2);
    }
}

TEST(Alert, AsASheetAnswersOnALaterTurnOfTheMainLoop)
{
    QWidget window;
    DialogScript script;
    script.answerButton(1);
    // The optional separates "not answered yet" from every possible response value.
    std::optional<NSModalResponse> answer;
    // The alert is a temporary that is destroyed at the end of this statement, so the later answer
    // cannot depend on it still existing.
    threeButtonAlert().beginSheetModalForWindow(&window, [&](NSModalResponse response) { answer = response; });
    EXPECT_FALSE(answer) << "a sheet answers after the call that began it";
    // The limit makes a handler that never runs a failure instead of an endless wait.
    ASSERT_TRUE(dispatch_main_queue_run_until([&] { return answer.has_value(); }, 5));
    EXPECT_EQ(*answer, NSAlertSecondButtonReturn);
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_TRUE(script.requests().front().sheet);
}

TEST(Alert, AnUnansweredDialogIsCancelledAndCounted)
{
    DialogScript script;
    // No answer was queued, so the dialog must return cancel at once instead of waiting for a
    // user.
    EXPECT_EQ(threeButtonAlert().runModal(), NSModalResponseCancel);
    EXPECT_EQ(script.unansweredCount(), 1u);
}

TEST(Alert, ScriptsNestAndTheInnermostAnswers)
{
    DialogScript outer;
    outer.answerButton(2);
    {
        DialogScript inner;
        inner.answerButton(1);
        EXPECT_EQ(threeButtonAlert().runModal(), NSAlertSecondButtonReturn);
        // The outer script must not even record the request, and its own answer stays queued for
        // the run after the block.
        EXPECT_EQ(outer.requests().size(), 0u);
    }
    // The inner script ended with its block, so the outer one answers again, with index 2 and thus
    // the third button.
    EXPECT_EQ(threeButtonAlert().runModal(), NSAlertThirdButtonReturn);
}

TEST(Panels, AnOpenPanelAsksForWhatItAllowsAndKeepsTheChosenFilesInOrder)
{
    DialogScript script;
    // The byte 0xff cannot occur in valid UTF-8, so the second path comes back unchanged only if
    // it is never converted as text.
    script.answer(DialogAnswer::ok({"/movies/b.mov", "/movies/a\xff.mp4"}));
    NSOpenPanel panel;
    panel.title = "Add movies";
    panel.allowsMultipleSelection = true;
    panel.allowedFileTypes = {"mov", "mp4"};
    panel.directoryURL = NSURL::fileURLWithPath("/movies", true);
    ASSERT_EQ(panel.runModal(), NSModalResponseOK);
    ASSERT_EQ(panel.URLs().size(), 2u);
    EXPECT_EQ(panel.URLs()[0].path(), "/movies/b.mov");
    EXPECT_EQ(panel.URLs()[1].path(), "/movies/a\xff.mp4") << "paths are bytes";
    // The single URL is the first of the chosen files, in the order they were answered and not
    // sorted.
    EXPECT_EQ(panel.URL().path(), "/movies/b.mov");

    const DialogRequest& asked = script.requests().at(0);
    EXPECT_EQ(asked.kind, DialogRequest::Kind::OpenPanel);
    EXPECT_EQ(asked.title, "Add movies");
    EXPECT_TRUE(asked.allowsMultipleSelection);
    // The test sets neither option, so these two lines check the defaults: files may be chosen and
    // folders may not.
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_FALSE(asked.canChooseDirectories);
    EXPECT_EQ(asked.allowedFileTypes, (std::vector<std::string>{"mov", "mp4"}));
    EXPECT_EQ(asked.directory, "/movies");
}

TEST(Panels, ACancelledPanelForgetsTheFilesOfAnEarlierRun)
{
    DialogScript script;
    // Answers are used in the order they are queued: the first run is accepted and the second
    // cancelled.
    script.answer(DialogAnswer::ok({"/out/one.gif"})).answer(DialogAnswer::cancel());
    NSSavePanel panel;
    panel.nameFieldStringValue = "Movie-timelapse.gif";
    ASSERT_EQ(panel.runModal(), NSModalResponseOK);
    EXPECT_EQ(panel.URL().path(), "/out/one.gif");
    EXPECT_EQ(panel.runModal(), NSModalResponseCancel);
    // The same panel ran twice. The file from the first run must not pass for a result of the
    // second.
    EXPECT_TRUE(panel.URL().isEmpty());
    EXPECT_EQ(script.requests().at(1).kind, DialogRequest::Kind::SavePanel);
    EXPECT_EQ(script.requests().at(1).nameFieldStringValue, "Movie-timelapse.gif");
}

TEST(Panels, AFolderPanelAsASheetFillsThePanelBeforeItsHandlerRuns)
{
    QWidget window;
    DialogScript script;
    script.answer(DialogAnswer::ok({"/exports"}));
    NSOpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    std::string chosen;
    // The handler reads the path from the panel itself. If the panel were filled only after the
    // handler ran, the path would stay empty and the wait below would fail.
    panel.beginSheetModalForWindow(&window, [&](NSModalResponse response) {
        if (response == NSModalResponseOK)
            chosen = panel.URL().path();
    });
    ASSERT_TRUE(dispatch_main_queue_run_until([&] { return !chosen.empty(); }, 5));
    EXPECT_EQ(chosen, "/exports");
    EXPECT_TRUE(script.requests().at(0).canChooseDirectories);
    EXPECT_FALSE(script.requests().at(0).canChooseFiles);
}

TEST(Panels, ASheetWhosePanelIsGoneStillCallsItsHandler)
{
    QWidget window;
    DialogScript script;
    script.answer(DialogAnswer::ok({"/exports"}));
    std::optional<NSModalResponse> answer;
    {
        // The panel is destroyed before the main queue runs. The handler refers only to the
        // answer, which is declared outside the block and still exists when it is called.
        NSSavePanel panel;
        panel.beginSheetModalForWindow(&window, [&](NSModalResponse response) { answer = response; });
    }
    ASSERT_TRUE(dispatch_main_queue_run_until([&] { return answer.has_value(); }, 5));
    EXPECT_EQ(*answer, NSModalResponseOK);
}
