/*
 * Loads a controller's view on demand, calling viewDidLoad only after loadView.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSViewController+Extension.h"

void forceLoadIfNeeded(NSViewController& controller)
{
    if (controller.isViewLoaded())
        return;
    controller.loadView();
    controller.viewDidLoad();
}
