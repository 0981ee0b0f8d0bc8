#include "tests/Foundation/FoundationTestSupport.h"

#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace FoundationTest {

std::filesystem::path makeFolder(const std::string& name)
{
    const auto folder = OrbelTest::sandboxDirectory() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void writeFile(const std::filesystem::path& file, std::string_view contents)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::vector<std::string> fileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string plistText(const NSObjectValue& value)
{
    const auto data = NSPropertyListSerialization::dataWithPropertyList(value);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

std::vector<std::string> printedLines(const std::function<void()>& work)
{
    ::testing::internal::CaptureStdout();
    work();
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::shared_ptr<NSBundle> makeBundle(const std::string& name, const BundleFixture& fixture)
{
    const auto folder = makeFolder(name);
    NSDictionary info {{"CFBundleName", "Fixture"}};
    if (fixture.version)
        info.emplace("CFBundleVersion", *fixture.version);
    writeFile(folder / "Info.plist", plistText(info));
    if (fixture.preferences)
        writeFile(folder / "DefaultsPreferences.plist", *fixture.preferences);
    if (fixture.updater)
        writeFile(folder / "DefaultsUpdater.plist", *fixture.updater);
    return NSBundle::bundleWithPath(folder.string());
}

} // namespace FoundationTest
