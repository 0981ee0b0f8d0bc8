/*
 * Turns an alert's fields into a DialogRequest and gives it to DialogSeam, either waiting for the
 * response or passing it on to a handler later.
 */
#include "Platform/AppKit/NSAlert.h"

#include "Platform/AppKit/DialogSeam.h"

DialogRequest NSAlert::request() const
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Alert;
    request.messageText = messageText;
    request.informativeText = informativeText;
    request.buttons = m_buttonTitles;
    request.alertStyle = int(alertStyle);
    return request;
}

NSModalResponse NSAlert::runModal() const
{
    return DialogSeam::runModal(request()).response;
}

void NSAlert::beginSheetModalForWindow(QWidget* window, std::function<void(NSModalResponse)> handler) const
{
    // The request is a snapshot, so the alert may change or go away while the sheet is open.
    DialogSeam::beginSheet(request(), window, [handler = std::move(handler)](const DialogAnswer& answer) {
        if (handler)
            handler(answer.response);
    });
}
