#pragma once

#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSDocumentController.h"

#include <string>
#include <vector>

// A document that reads any existing file, keeps a list of numbers as its restorable state and
// makes a plain window.
class TestDocument : public NSDocument {
public:
    TestDocument()
    {
        registerAction("ping:", [this](NSObject*) { ++pings; });
    }
    std::string windowNibName() const override { return "TestDocument"; }
    bool readFromURL(const NSURL& url, const std::string& typeName, NSError* error) override;
    void loadWindowNib(NSWindowController& controller) override;
    void windowControllerDidLoadNib(NSWindowController*) override { ++windowLoads; }
    void encodeRestorableStateWithCoder(NSCoder& coder) override;
    void restoreStateWithCoder(NSCoder& coder) override;

    void setNumbers(std::vector<long> numbers);

    std::vector<long> numbers;
    int windowLoads = 0;
    int restores = 0;
    int pings = 0;
};

class TestDocumentController : public NSDocumentController {
public:
    std::unique_ptr<NSDocument> makeDocumentForType(const std::string&) override
    {
        return std::make_unique<TestDocument>();
    }
};

// Runs the main queue until it is empty.
void drainMainQueue();
