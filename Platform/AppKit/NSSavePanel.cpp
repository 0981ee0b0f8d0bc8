/*
 * Copies the panel's fields into a DialogRequest, hands it to DialogSeam and keeps the answer's
 * paths as file URLs, before runModal() returns or once a sheet is answered.
 */
#include "Platform/AppKit/NSSavePanel.h"

#include "Platform/AppKit/DialogSeam.h"

DialogRequest NSSavePanel::request() const
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::SavePanel;
    request.title = title;
    request.message = message;
    request.prompt = prompt;
    request.directory = directoryURL.path();
    request.nameFieldStringValue = nameFieldStringValue;
    request.allowedFileTypes = allowedFileTypes;
    request.canCreateDirectories = canCreateDirectories;
    return request;
}

void NSSavePanel::take(const DialogAnswer& answer)
{
    // Cleared before the response is checked, so a cancelled run does not leave the URL of an
    // earlier OK behind.
    m_urls.clear();
    if (answer.response != NSModalResponseOK)
        return;
    for (const auto& path : answer.paths)
        m_urls.push_back(NSURL::fileURLWithPath(path));
}

NSModalResponse NSSavePanel::runModal()
{
    const DialogAnswer answer = DialogSeam::runModal(request());
    take(answer);
    return answer.response;
}

void NSSavePanel::beginSheetModalForWindow(QWidget* window, std::function<void(NSModalResponse)> handler)
{
    DialogSeam::beginSheet(
        request(), window,
        [this, life = std::weak_ptr<char>(m_life), handler = std::move(handler)](const DialogAnswer& answer) {
            // The panel may be gone by now: only then is `this` left alone, while the handler
            // still gets its response.
            if (!life.expired())
                take(answer);
            if (handler)
                handler(answer.response);
        });
}
