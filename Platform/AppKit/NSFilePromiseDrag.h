#pragma once

#include "Platform/AppKit/NSDraggingInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSView;
class QDrag;
class QMimeData;

// Dragging files that do not exist yet out of the program. Linux has no file promises: the
// drag offers file URLs, and the files are written only when the drop target asks for the
// URLs, into a new private folder of ours, from where the target copies or moves them.
class NSFilePromiseDrag {
public:
    // Writes the promised files into the folder and answers their names (not paths), in order;
    // names that do not exist afterwards are left out. Runs on the main thread, at most once.
    using Writer = std::function<std::vector<std::string>(const std::string& folder)>;

    // `announcedTypes` are the pasteboard types the drag names besides the files (the content
    // type the files will have, such as "public.png"), so that targets can choose.
    NSFilePromiseDrag(Writer writer, std::vector<std::string> announcedTypes);

    // Runs the drag from the view until it ends; answers the operation the target chose.
    NSDragOperation begin(NSView* source, NSDragOperation allowed);

    // The data the drag carries (the drag owns it once begun). Its "text/uri-list" writes the
    // files on first request.
    std::unique_ptr<QMimeData> makeMimeData() const;

    // The folder under which each drag's own folder is made.
    static std::string promisesFolder();

    // Runs every drag in place of the desktop while set, and answers the operation chosen;
    // tests play the drop target with it (the offscreen platform runs no drag). Answers the
    // runner it replaces.
    using SessionRunner = std::function<NSDragOperation(QDrag& drag)>;
    static SessionRunner setSessionRunner(SessionRunner runner);

    // What is promised; shared with the drag's data.
    struct Promise;

private:
    std::shared_ptr<Promise> m_promise;
    std::vector<std::string> m_announcedTypes;
};
