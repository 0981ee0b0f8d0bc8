#pragma once

#include "Platform/AppKit/NSModalResponse.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// Every alert and every open or save panel of the program is presented through this seam, so
// that no code path needs a person in front of a display: tests install a DialogScript that
// answers the dialogs in turn and records what each one asked.

// What a dialog asks, as the user would see it.
struct DialogRequest {
    enum class Kind { Alert, OpenPanel, SavePanel };
    Kind kind = Kind::Alert;
    // Window-modal (a sheet on `parent`) rather than application-modal.
    bool sheet = false;

    // Alerts: the bold message, the smaller text under it, the buttons in the order added
    // (the first is the default one) and the style (0 warning, 1 informational, 2 critical).
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    int alertStyle = 0;

    // Panels.
    std::string title;
    std::string message;
    std::string prompt;
    std::string directory; // the folder shown first; "" for the dialog's own choice
    std::string nameFieldStringValue; // save panels: the proposed file name
    std::vector<std::string> allowedFileTypes; // extensions without a dot; empty: any file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
};

// What the dialog answered: the response and, for panels confirmed with OK, the chosen paths
// (bytes, as the file system has them).
struct DialogAnswer {
    NSModalResponse response = NSModalResponseCancel;
    std::vector<std::string> paths;

    static DialogAnswer button(std::size_t index) { return {NSAlertFirstButtonReturn + NSModalResponse(index), {}}; }
    static DialogAnswer ok(std::vector<std::string> paths) { return {NSModalResponseOK, std::move(paths)}; }
    static DialogAnswer cancel() { return {}; }
};

namespace DialogSeam {

// Presents the dialog and waits for its answer (application-modal). With a DialogScript
// installed, the script answers at once. Without a GUI application nothing can be shown: the
// answer is Cancel (for an alert, its first button), and a console line says so.
DialogAnswer runModal(const DialogRequest& request, QWidget* parent = nullptr);

// Presents the dialog as a sheet of `parent`'s window and returns at once; `completion` runs
// on the main thread when the user has answered (with a script: on a later turn of the main
// loop, as a real sheet would).
void beginSheet(const DialogRequest& request, QWidget* parent, std::function<void(const DialogAnswer&)> completion);

} // namespace DialogSeam

// Answers the dialogs presented while it exists, in order, and records each request. A dialog
// presented when no answer is left gets DialogAnswer::cancel() and counts as unanswered.
// Scripts nest: the innermost answers. Main thread only.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    DialogScript& answer(DialogAnswer answer);
    DialogScript& answerButton(std::size_t index) { return answer(DialogAnswer::button(index)); }

    const std::vector<DialogRequest>& requests() const { return m_requests; }
    std::size_t unansweredCount() const { return m_unanswered; }

private:
    friend struct DialogScriptAccess;
    DialogAnswer take(const DialogRequest& request);

    std::deque<DialogAnswer> m_answers;
    std::vector<DialogRequest> m_requests;
    std::size_t m_unanswered = 0;
    DialogScript* m_outer = nullptr;
};
