#pragma once

#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSView;
class QDrag;
class QMimeData;

// Dragging files that do not exist yet out of the program. Linux has no file promises: the
// drag offers file URLs, and the files are written into a new private folder of ours, from
// where the target copies or moves them. A target asks for the URLs when it takes the drop and
// reads the files at once, so the answer waits until every file is complete; the wait runs the
// event loop, so the windows stay alive and can show the writing's progress.
class NSFilePromiseDrag {
public:
    // Writes the promised files into the folder and answers their names (not paths), in order;
    // the files are complete when it returns.
    using Writer = std::function<std::vector<std::string>(const std::string& folder)>;
    // Answers the names at once and writes the files in the background; `written` is called on
    // the main thread, once, when every file is complete or has failed (it may be called before
    // the writer returns).
    using BackgroundWriter =
        std::function<std::vector<std::string>(const std::string& folder, std::function<void()> written)>;
    // Data of an announced type made from the written files (their paths, in order), once they
    // are complete; none when there is none to give.
    using DataMaker = std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::string>& files)>;

    // `announcedTypes` are the pasteboard types the drag names besides the files (the content
    // type the files will have, such as "public.png"), so that targets can choose; the data of
    // such a type comes from its maker, when it has one. Names that do not exist once written
    // are left out.
    NSFilePromiseDrag(Writer writer, std::vector<std::string> announcedTypes);
    NSFilePromiseDrag(BackgroundWriter writer, std::vector<std::string> announcedTypes);

    void setDataMaker(const std::string& type, DataMaker maker);

    // Starts writing the files now, without waiting for them: a drop then finds them sooner.
    // Otherwise they are written when a target first asks for the drag's data.
    void startWriting();

    // What the drag shows under the pointer: each image drawn in its frame, in the coordinates
    // of the view the drag begins on, which the pointer holds at `pointer`. A missing image
    // shows as a grey area.
    struct DraggingImage {
        CGImageRef image;
        CGRect frame;
    };
    void setDraggingImages(std::vector<DraggingImage> images, CGPoint pointer);

    // Runs the drag from the view until it ends; answers the operation the target chose.
    NSDragOperation begin(NSView* source, NSDragOperation allowed);

    // The data the drag carries (the drag owns it once begun). Its "text/uri-list" and the
    // announced types wait for the files on first request.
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
    std::vector<DraggingImage> m_images;
    CGPoint m_pointer{};
};
