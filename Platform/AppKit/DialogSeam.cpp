/*
 * Answers requests for alerts and file panels in one of three ways, tried in this order: by the
 * script in force, by a default when no widgets can be shown, or by a Qt dialog. A modal run
 * returns the answer, while a sheet hands it to a completion, either posted to the main queue or
 * called when the dialog finishes. Scripts nest through one shared pointer, each remembering the
 * one before it. That pointer has no lock, so scripts and requests must stay on one thread.
 */
#include "Platform/AppKit/DialogSeam.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Console.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

DialogScript* currentScript = nullptr;

bool canShowWidgets()
{
    // The cast gives null for an application without widget support as well as for no application
    // at all.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Paths are bytes in the file system's encoding, so they go through QFile's name coding;
// `fromText` is for UTF-8 text such as titles.
QString fromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string toPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
QString fromText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The answer when nothing can be shown: the alert's default button, or a cancelled panel.
DialogAnswer unshownAnswer(const DialogRequest& request)
{
    return request.kind == DialogRequest::Kind::Alert ? DialogAnswer::button(0) : DialogAnswer::cancel();
}

// An alert: the buttons in the order given, the first the default one, as the platform has it;
// without any button the platform's single "OK".
std::unique_ptr<QMessageBox> makeMessageBox(const DialogRequest& request, QWidget* parent,
                                            std::vector<QAbstractButton*>& buttons)
{
    // The caller owns the box although it has a parent: deleting a child first takes it off its
    // parent's list.
    auto box = std::make_unique<QMessageBox>(parent);
    box->setText(fromText(request.messageText));
    box->setInformativeText(fromText(request.informativeText));
    box->setIcon(request.alertStyle == 2       ? QMessageBox::Critical
                     : request.alertStyle == 1 ? QMessageBox::Information
                                               : QMessageBox::Warning);
    std::vector<std::string> titles = request.buttons;
    // Keeps `buttons` from being empty, which `front()` below and `size() - 1` in `alertAnswer`
    // rely on.
    if (titles.empty())
        titles.push_back("OK");
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Qt lays out buttons by role; accept roles first keeps the default button at its side.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        // Kept in the order of the request, since an answer is an index into it and the box may
        // lay the buttons out differently. The box owns them, so the pointers are good only while
        // it lives.
        buttons.push_back(box->addButton(fromText(titles[i]), role));
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    return box;
}

// Finds the clicked button by its pointer. Of three buttons, a click on the second answers 1; no
// clicked button answers 2, the last.
DialogAnswer alertAnswer(const QMessageBox& box, const std::vector<QAbstractButton*>& buttons)
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return DialogAnswer::button(i);
    // Closed with Escape or the window's close button: the platform answers the button
    // that Escape stands for, which we take as the last one.
    return DialogAnswer::button(buttons.size() - 1);
}

std::unique_ptr<QFileDialog> makeFileDialog(const DialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Our own dialog, never the desktop's: it behaves alike everywhere and tests can drive it.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(fromText(request.title));
    if (!request.prompt.empty())
        dialog->setLabelText(QFileDialog::Accept, fromText(request.prompt));
    if (!request.directory.empty())
        dialog->setDirectory(fromPath(request.directory));
    if (!request.allowedFileTypes.empty()) {
        QStringList patterns;
        for (const auto& type : request.allowedFileTypes)
            patterns << QStringLiteral("*.") + fromText(type);
        // One filter for all the types together: "png" and "jpg" give "*.png *.jpg", which shows
        // files of either type.
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (request.kind == DialogRequest::Kind::SavePanel) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // Lets the user name a file that does not exist yet.
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.allowedFileTypes.empty())
            dialog->setDefaultSuffix(fromText(request.allowedFileTypes.front()));
        if (!request.nameFieldStringValue.empty())
            dialog->selectFile(fromPath(request.nameFieldStringValue));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Directory mode needs files to be ruled out. In every other case the file modes apply,
        // and only there does `allowsMultipleSelection` count.
        if (request.canChooseDirectories && !request.canChooseFiles) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                                : QFileDialog::ExistingFile);
        }
    }
    // Read-only mode takes away renaming and deleting in the dialog along with the creation of
    // folders.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    return dialog;
}

DialogAnswer panelAnswer(const QFileDialog& dialog, int result)
{
    if (result != QDialog::Accepted)
        return DialogAnswer::cancel();
    std::vector<std::string> paths;
    for (const auto& file : dialog.selectedFiles())
        paths.push_back(toPath(file));
    return DialogAnswer::ok(std::move(paths));
}

void reportUnshown(const DialogRequest& request)
{
    consolePrintLine("No display to show a dialog: \""
                     + (request.kind == DialogRequest::Kind::Alert ? request.messageText : request.title)
                     + "\" answered by default");
}

} // namespace

struct DialogScriptAccess {
    static DialogAnswer take(DialogScript& script, const DialogRequest& request) { return script.take(request); }
};

// The newest script takes over. Scripts must be destroyed in the reverse order of their creation,
// so that each finds itself in force and puts back an outer one that still lives.
DialogScript::DialogScript() : m_outer(currentScript)
{
    currentScript = this;
}

DialogScript::~DialogScript()
{
    if (currentScript == this)
        currentScript = m_outer;
}

// Answers are used up first in, first out; returning the script lets calls be chained.
DialogScript& DialogScript::answer(DialogAnswer answer)
{
    m_answers.push_back(std::move(answer));
    return *this;
}

DialogAnswer DialogScript::take(const DialogRequest& request)
{
    // Recorded before an answer is looked for, so unanswered requests are kept too: one answer and
    // three requests leave three recorded and two counted as unanswered.
    m_requests.push_back(request);
    if (m_answers.empty()) {
        ++m_unanswered;
        // An alert gets a cancel here as well, unlike in `unshownAnswer`, which gives it the
        // default button.
        return DialogAnswer::cancel();
    }
    DialogAnswer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

namespace DialogSeam {

DialogAnswer runModal(const DialogRequest& request, QWidget* parent)
{
    // Comes before the check for widgets, so a scripted run needs no display.
    if (currentScript)
        return DialogScriptAccess::take(*currentScript, request);
    if (!canShowWidgets()) {
        reportUnshown(request);
        return unshownAnswer(request);
    }
    if (request.kind == DialogRequest::Kind::Alert) {
        std::vector<QAbstractButton*> buttons;
        auto box = makeMessageBox(request, parent, buttons);
        // The result of `exec()` is not used: the clicked button tells the answer, and the box
        // must still be alive when it is read.
        box->exec();
        return alertAnswer(*box, buttons);
    }
    auto dialog = makeFileDialog(request, parent);
    const int result = dialog->exec();
    return panelAnswer(*dialog, result);
}

void beginSheet(const DialogRequest& request, QWidget* parent, std::function<void(const DialogAnswer&)> completion)
{
    // A copy, so that whoever receives the request, a script included, sees it marked as a sheet.
    DialogRequest sheetRequest = request;
    sheetRequest.sheet = true;
    // Only the completion is put off. The answer itself is found before this function returns, so
    // with widgets but no parent `runModal` blocks here until the user closes the dialog.
    if (currentScript || !canShowWidgets() || !parent) {
        // A sheet always answers after the call that began it has returned.
        // Without a window to hang on, the dialog is application-modal (or answered by default).
        DialogAnswer answer =
            currentScript ? DialogScriptAccess::take(*currentScript, sheetRequest) : runModal(sheetRequest, parent);
        dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion), answer = std::move(answer)] {
            if (completion)
                completion(answer);
        });
        return;
    }
    // The parent may be a widget deep inside a window; the sheet is to block the whole window that
    // holds it.
    QWidget* window = parent->window();
    if (request.kind == DialogRequest::Kind::Alert) {
        // Shared with the handler below, which reads the list after this function has returned.
        auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
        // Released to Qt: the box deletes itself on closing, or goes with the window that is its
        // parent.
        QMessageBox* box = makeMessageBox(sheetRequest, window, *buttons).release();
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Deletion on close waits for the event loop, so the box can still be read here.
        QObject::connect(box, &QDialog::finished, box, [box, buttons, completion](int) {
            if (completion)
                completion(alertAnswer(*box, *buttons));
        });
        box->open();
        return;
    }
    QFileDialog* dialog = makeFileDialog(sheetRequest, window).release();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Unlike the alert's handler, this one needs `result`: it tells an accepted panel from a
    // cancelled one.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        if (completion)
            completion(panelAnswer(*dialog, result));
    });
    dialog->open();
}

} // namespace DialogSeam
