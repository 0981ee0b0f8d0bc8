/*
 * Eight threads start on the type lookup, the character counting and the scanner at the same
 * moment and count wrong answers in one atomic, which the main thread reads after joining them.
 */
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelFoundation/Core/Sources/Text/String+Text.h"
#include "Platform/Foundation/NSScanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The type table and the character rules are made on first use: threads that all start with
// them at once must each see them whole.
TEST(FilesConcurrency, FirstUseFromManyThreads)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Spinning until all eight have checked in makes the first uses overlap.
            while (ready.load() < kThreads) {}
            const std::string name = "clip" + std::to_string(t) + (t % 2 ? ".MOV" : ".mkv");
            if (!conformsToUTIID(NSURL::fileURLWithPath("/movies/" + name, false), kUTTypeMovie))
                ++failures;
            // Four characters: e with its accent, the flag made of two code points, the space and
            // the digit.
            const std::string text = "e\xCC\x81\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 " + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                if (characterCount(text) != 4)
                    ++failures;
                // The doubled text has eight characters; a length of five leaves one from each end
                // around the three dots.
                if (reducedStringAtMiddleToLength(text + text, 5) != "e\xCC\x81..." + std::to_string(t))
                    ++failures;
            }
            NSScanner scanner(" 42 ");
            NSInteger value = 0;
            if (!scanner.scanInteger(&value) || value != 42 || !scanner.isAtEnd())
                ++failures;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
