#pragma once

#include "Kadrix/Core/Sources/Application/DocumentController.h"

#include <string>
#include <vector>

namespace KadrixTest {

// A document controller that notes the files it is asked to open instead of opening them;
// each noted file counts as an open document. Made before anything asks for the shared
// controller, it is the shared one.
class RecordingDocumentController : public DocumentController {
public:
    void openDocumentAtURL(const NSURL& url) override { opened.push_back(url.path()); }
    NSInteger documentsCount() const override { return NSInteger(opened.size()); }
    NSInteger processingDocumentsCount() const override { return processing; }

    std::vector<std::string> opened;
    NSInteger processing = 0;
};

} // namespace KadrixTest
