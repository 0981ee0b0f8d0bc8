#pragma once

#include "Kadrix/Core/Sources/Application/DocumentController.h"

#include <string>
#include <vector>

namespace KadrixTest {

// A document controller that notes the files it is asked to open instead of opening them.
// Made before anything asks for the shared controller, it is the shared one.
class RecordingDocumentController : public DocumentController {
public:
    void openDocumentAtURL(const NSURL& url) override { opened.push_back(url.path()); }

    std::vector<std::string> opened;
};

} // namespace KadrixTest
