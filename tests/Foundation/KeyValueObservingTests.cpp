/*
 * Exercises key-value observing directly on NSObject, with an observable object of one key and a
 * recorder that stores each notification it receives. A call of setValue wraps the assignment in
 * an announcement, the observed object calls observeValueForKeyPath on its registered recorders,
 * and the tests compare the stored records with expected dictionaries. Weak references and the
 * default description and equality of objects are tested at the end.
 */
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// An observable object with one key, "value".
class Observable : public NSObject {
public:
    int value() const { return m_value; }
    void setValue(int value)
    {
        // The assignment has to happen inside the block, because the record's old value is the one
        // from before the block and its new value the one from after it.
        changeValueForKey("value", [&] { m_value = value; });
    }
    NSObjectValue valueForKey(const std::string& key) const override
    {
        return key == "value" ? NSObjectValue(m_value) : NSObject::valueForKey(key);
    }

private:
    int m_value = 0;
};

// Records what it is told.
class Recorder : public NSObject {
public:
    struct Record {
        std::string keyPath;
        // Kept for comparing addresses only; it does not keep the observed object alive.
        NSObject* object;
        // A copy, so that it can be read after the notification has returned.
        NSDictionary change;
        void* context;
    };
    std::vector<Record> records;
    std::function<void()> onRecord;

    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                void* context) override
    {
        // Stored before the hook runs, so a hook that removes this recorder still leaves the
        // record of the current change.
        records.push_back({keyPath, object, change, context});
        if (onRecord)
            onRecord();
    }
};

NSDictionary record(std::initializer_list<std::pair<const std::string, NSObjectValue>> entries)
{
    // The kind is present whatever the options are, so even record({}) is not an empty dictionary.
    NSDictionary change{{"kind", NSNumber(NSInteger(NSKeyValueChangeSetting))}};
    for (const auto& entry : entries)
        change.insert(entry);
    return change;
}

} // namespace

TEST(KeyValueObserving, OptionsDecideWhatEachRecordHolds)
{
    using O = NSKeyValueObservingOptions;
    struct Case {
        const char* name;
        NSKeyValueObservingOptions options;
        std::vector<NSDictionary> expected; // after adding, then setValue(5)
    };
    // The value goes from 1 to 5. Initial gives a record while adding, with 1 as its new value if
    // New is asked for too. Prior gives an extra record before the change, which has the old value
    // and the prior mark but no new value even though New is set.
    const Case cases[] = {
        {"none", {}, {record({})}},
        {"new", O::New, {record({{"new", 5}})}},
        {"old", O::Old, {record({{"old", 1}})}},
        {"new and old", O::New | O::Old, {record({{"new", 5}, {"old", 1}})}},
        {"initial", O::Initial, {record({}), record({})}},
        {"initial and new", O::Initial | O::New, {record({{"new", 1}}), record({{"new", 5}})}},
        {"prior",
         O::Prior | O::Old | O::New,
         {record({{"old", 1}, {"notificationIsPrior", true}}), record({{"new", 5}, {"old", 1}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Observable observable;
        // Set before the recorder is added, so it gives no record and only provides the old value
        // 1.
        observable.setValue(1);
        Recorder recorder;
        int context = 0;
        observable.addObserver(&recorder, "value", c.options, &context);
        observable.setValue(5);
        // Stops the test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(recorder.records.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(NSObjectValue(recorder.records[i].change), NSObjectValue(c.expected[i]));
            EXPECT_EQ(recorder.records[i].keyPath, "value");
            EXPECT_EQ(recorder.records[i].object, &observable);
            EXPECT_EQ(recorder.records[i].context, &context);
        }
    }
}

TEST(KeyValueObserving, RemovalAndDestructionStopTheRecords)
{
    Observable observable;
    Recorder recorder;
    int first = 0;
    int second = 0;
    // The same recorder and key under two contexts make two registrations, each with its own
    // record for a change.
    observable.addObserver(&recorder, "value", NSKeyValueObservingOptions::New, &first);
    observable.addObserver(&recorder, "value", NSKeyValueObservingOptions::New, &second);
    observable.addObserver(&recorder, "other", NSKeyValueObservingOptions::New, &first);
    EXPECT_EQ(observable.observationCountForKey("value"), 2u);

    // With a context given, only the registration made with that context goes, so the next record
    // carries the address of second.
    observable.removeObserver(&recorder, "value", &first);
    observable.setValue(1);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].context, &second);

    observable.removeObserver(&recorder, "value");
    observable.removeObserver(&recorder, "value"); // nothing left: nothing happens
    observable.setValue(2);
    EXPECT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(observable.observationCountForKey("other"), 1u);

    {
        // Leaves the scope without being removed, so its destruction alone must bring the count
        // back to 0.
        Recorder shortLived;
        observable.addObserver(&shortLived, "value", NSKeyValueObservingOptions::New, nullptr);
    }
    EXPECT_EQ(observable.observationCountForKey("value"), 0u); // a destroyed observer is never told
    observable.setValue(3);
}

TEST(KeyValueObserving, AnObserverMayRemoveItselfWhileBeingTold)
{
    Observable observable;
    Recorder recorder;
    Recorder other;
    // The registration goes away in the middle of a delivery. The other recorder, added later,
    // must still be told of this change and of the next one, which gives 1 record against 2.
    recorder.onRecord = [&] { observable.removeObserver(&recorder, "value"); };
    observable.addObserver(&recorder, "value", NSKeyValueObservingOptions::New, nullptr);
    observable.addObserver(&other, "value", NSKeyValueObservingOptions::New, nullptr);
    observable.setValue(1);
    observable.setValue(2);
    EXPECT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(other.records.size(), 2u);
}

TEST(KeyValueObserving, NestedAnnouncementsPairUp)
{
    Observable observable;
    Recorder recorder;
    observable.addObserver(&recorder, "value", NSKeyValueObservingOptions::Old | NSKeyValueObservingOptions::New,
                           nullptr);
    // Each will call needs its own old value kept until its did call. The inner pair in setValue
    // must not use up the 0 that belongs to the outer pair.
    observable.willChangeValueForKey("value");
    observable.setValue(4); // an inner announcement, old 0 new 4
    observable.didChangeValueForKey("value"); // the outer one, old 0 new 4
    observable.didChangeValueForKey("value"); // unbalanced: no old value to tell
    ASSERT_EQ(recorder.records.size(), 3u);
    EXPECT_EQ(NSObjectValue(recorder.records[0].change), NSObjectValue(record({{"old", 0}, {"new", 4}})));
    EXPECT_EQ(NSObjectValue(recorder.records[1].change), NSObjectValue(record({{"old", 0}, {"new", 4}})));
    EXPECT_EQ(NSObjectValue(recorder.records[2].change), NSObjectValue(record({{"new", 4}})));
}

TEST(NSWeak, ForgetsADestroyedObject)
{
    NSWeak<Observable> weak;
    EXPECT_EQ(weak.get(), nullptr);
    {
        Observable observable;
        weak.reset(&observable);
        EXPECT_EQ(weak.get(), &observable);
        EXPECT_TRUE(weak.refersTo(&observable));
        // The weak reference follows the identity of one object, not its contents, and the copy
        // does not inherit it.
        const Observable copy = observable; // a copy is another object
        EXPECT_FALSE(weak.refersTo(&copy));
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak);
}

TEST(NSObject, DescribesItselfByClass)
{
    const Observable observable;
    EXPECT_EQ(observable.className(), "(anonymous namespace)::Observable");
    // Searching backwards from position 0 tests for a prefix only, because the address that
    // follows differs between objects and runs.
    EXPECT_EQ(observable.description().rfind("<(anonymous namespace)::Observable: 0x", 0), 0u);
    EXPECT_TRUE(observable.isEqual(observable));
    // Both objects hold 0, but without an override equality means being the same object.
    EXPECT_FALSE(observable.isEqual(Observable()));
}
