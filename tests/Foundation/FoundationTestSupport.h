#pragma once

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FoundationTest {

// The XML property-list text of a value.
std::string plistText(const NSObjectValue& value);

// The lines that `work` prints on the standard output.
std::vector<std::string> printedLines(const std::function<void()>& work);

// A bundle folder with an Info.plist naming the version text (none: no CFBundleVersion) and,
// when given, the texts of DefaultsPreferences.plist and DefaultsUpdater.plist.
struct BundleFixture {
    std::optional<std::string> version = "1.0";
    std::optional<std::string> preferences;
    std::optional<std::string> updater;
};
std::shared_ptr<NSBundle> makeBundle(const std::string& name, const BundleFixture& fixture);

} // namespace FoundationTest
