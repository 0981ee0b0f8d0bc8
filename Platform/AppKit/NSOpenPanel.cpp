/*
 * Fills the dialog request for opening by taking the save panel's request, marking it as an open
 * panel and adding the three choice flags.
 */
#include "Platform/AppKit/NSOpenPanel.h"

#include "Platform/AppKit/DialogSeam.h"

DialogRequest NSOpenPanel::request() const
{
    DialogRequest request = NSSavePanel::request();
    request.kind = DialogRequest::Kind::OpenPanel;
    request.canChooseFiles = canChooseFiles;
    request.canChooseDirectories = canChooseDirectories;
    request.allowsMultipleSelection = allowsMultipleSelection;
    return request;
}
