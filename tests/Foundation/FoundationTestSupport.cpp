/*
 * Helpers that turn values into property-list text, split printed output into lines, and build a
 * bundle folder on disk before opening it as an NSBundle.
 */
#include "tests/Foundation/FoundationTestSupport.h"

#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "tests/Support/FileTestSupport.h"

#include <sstream>

namespace FoundationTest {

std::string plistText(const NSObjectValue& value)
{
    const auto data = NSPropertyListSerialization::dataWithPropertyList(value);
    // A value that cannot be serialized gives an empty text, not an error.
    return data ? std::string(data->begin(), data->end()) : std::string();
}

std::vector<std::string> printedLines(const std::function<void()>& work)
{
    std::vector<std::string> lines;
    std::istringstream stream(OrbelTest::printedBy(work));
    std::string line;
    // Line ends are dropped but blank lines stay: "a\n\nb\n" gives "a", "" and "b".
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::shared_ptr<NSBundle> makeBundle(const std::string& name, const BundleFixture& fixture)
{
    const auto folder = OrbelTest::freshFolder(name);
    NSDictionary info{{"CFBundleName", "Fixture"}};
    if (fixture.version)
        info.emplace("CFBundleVersion", *fixture.version);
    OrbelTest::writeFile(folder / "Info.plist", plistText(info));
    // The text is written as given, so a test can also supply a malformed list.
    if (fixture.preferences)
        OrbelTest::writeFile(folder / "DefaultsPreferences.plist", *fixture.preferences);
    if (fixture.updater)
        OrbelTest::writeFile(folder / "DefaultsUpdater.plist", *fixture.updater);
    return NSBundle::bundleWithPath(folder.string());
}

} // namespace FoundationTest
