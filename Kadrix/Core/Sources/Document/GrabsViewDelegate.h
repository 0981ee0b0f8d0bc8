#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class GrabsView;

// What only the document can answer when grabs are dragged out of its strip.
class GrabsViewDelegate {
public:
    virtual ~GrabsViewDelegate() = default;
    // Whether a drag of grabs may begin now.
    virtual bool grabsViewCanDragSelection(GrabsView& grabsView) = 0;
    // Writes these grabs (the ones the drag shows, in strip order) as files into the folder and
    // answers their names at once, or nothing; `written` runs on the main thread once the files
    // are complete (a drop hands them on only then). Nothing written: it need not run.
    virtual std::optional<std::vector<std::string>> grabsViewDropItemsToURL(GrabsView& grabsView,
                                                                            const std::vector<GrabItemRef>& items,
                                                                            const NSURL& folder,
                                                                            std::function<void()> written = {}) = 0;
};
