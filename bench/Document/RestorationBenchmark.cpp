// Restoration benchmark: what reading the windows of the last session costs at launch, on the
// main thread, in time and in peak memory above what the process held before. Three files:
// a session as large as the file may be, made of real records (documents holding archived
// grabs, as the grab document archives them); a 60 MB file of such records, which is not read;
// a file within the size limit packed with tiny values, which the reader refuses without
// building them all. Also says how many bytes a grab takes in the file.

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <malloc.h>
#include <fstream>
#include <iostream>

#ifndef ORBEL_BENCH_WORK_DIR
#define ORBEL_BENCH_WORK_DIR "bench-work/restoration"
#endif

namespace fs = std::filesystem;

namespace {

// The state a grab document archives: its grabs under "RestorableGrabs".
NSData documentState(int grabs)
{
    NSArray items;
    for (int i = 0; i < grabs; ++i)
        items.emplace_back(std::shared_ptr<NSObject>(std::make_shared<GrabItem>(
            CMTimeMake(1001 * i + 17, 30000), MovieEdition(Orientation::Right, i % 2 == 0, false))));
    return *NSKeyedArchiver::archivedDataWithFields(
        [&](NSCoder& coder) { coder.encodeObject(NSObjectValue(std::move(items)), RestorableGrabs); });
}

NSObjectValue record(int index, const NSData& state)
{
    return NSDictionary{
        {"Identifier", "7F3C1E2A-55B0-4C1D-9E7A-" + std::to_string(100000000000 + index)},
        {"Path", "/home/someone/Movies/Holidays/A long movie title, part " + std::to_string(index) + ".mp4"},
        {"Type", "public.mpeg-4"},
        {"Frame", NSArray{120.0, 340.0, 1280.0, 780.0}},
        {"State", state},
    };
}

std::string listText(const NSArray& records)
{
    const auto data = NSPropertyListSerialization::dataWithPropertyList(records);
    return std::string(data->begin(), data->end());
}

// Documents of `grabs` grabs each, as many as fit in `size` bytes.
std::string sessionOfSize(std::uintmax_t size, int grabs)
{
    const NSData state = documentState(grabs);
    const std::size_t empty = listText({}).size();
    const std::size_t each = listText({record(0, state)}).size() - empty;
    NSArray records;
    for (std::size_t i = 0; i < (size - empty) / each + 1; ++i)
        records.push_back(record(int(i), state));
    std::string text = listText(records);
    while (text.size() > size) {
        records.pop_back();
        text = listText(records);
    }
    return text;
}

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Cost {
    double seconds = 0;
    long peakKilobytes = 0;
    std::size_t records = 0;
};

// One launch's read of `file`, made again from `text` first (a refused file is moved aside).
Cost readSession(const fs::path& file, const std::string& text)
{
    fs::remove(file.string() + ".damaged");
    writeText(file, text);
    // Memory freed by earlier rounds goes back to the system, so that what the read takes shows
    // in the resident peak instead of reusing pages already counted.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
    const long before = Bench::peakKilobytes();
    const auto start = Bench::Clock::now();
    const auto records = NSRestorationStore::shared().savedRecords();
    Cost cost;
    cost.seconds = Bench::secondsSince(start);
    cost.peakKilobytes = Bench::peakKilobytes() - before;
    cost.records = records.size();
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    fs::path work = ORBEL_BENCH_WORK_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--work")
            work = argv[i + 1];
    }
    fs::create_directories(work);
    const fs::path file = work / "Restoration.plist";
    NSRestorationStore::shared().setPath(file.string());

    const double perGrab =
        double(listText({record(0, documentState(1000))}).size() - listText({record(0, {})}).size()) / 1000;
    std::printf("a grab takes %.0f bytes in the file; a record without grabs %zu bytes\n", perGrab,
                listText({record(0, {})}).size() - listText({}).size());

    std::string packed = "<plist version=\"1.0\"><array>";
    while (packed.size() + 64 < NSRestorationStore::maximumFileSize)
        packed += "<true/>";
    packed += "</array></plist>";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"largest session (documents of 500 grabs)", sessionOfSize(NSRestorationStore::maximumFileSize, 500)},
        {"60 MB of records (refused unread)", sessionOfSize(60u << 20, 500)},
        {"packed with tiny values (refused)", packed},
    };
    std::cout << "file                                          size MB  records  median s  peak MB  peak/size\n";
    for (const auto& f : files) {
        std::vector<double> seconds;
        long peak = 0;
        std::size_t records = 0;
        for (int round = 0; round < rounds; ++round) {
            const Cost cost = readSession(file, f.text);
            seconds.push_back(cost.seconds);
            peak = std::max(peak, cost.peakKilobytes);
            records = cost.records;
        }
        const double megabytes = double(f.text.size()) / (1 << 20);
        std::printf("%-45s %7.1f  %7zu  %8.3f  %7.1f  %9.2f\n", f.name, megabytes, records, Bench::median(seconds),
                    peak / 1024.0, peak / 1024.0 / megabytes);
    }
    return 0;
}
