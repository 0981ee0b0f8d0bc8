/*
 * Loads a controller's window on demand, with the will and did hooks run around loadWindow.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSWindowController+Extension.h"

void forceLoadIfNeeded(NSWindowController& controller)
{
    if (controller.isWindowLoaded())
        return;
    controller.windowWillLoad();
    controller.loadWindow();
    controller.windowDidLoad();
}
