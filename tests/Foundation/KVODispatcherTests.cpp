/*
 * Tests a dispatcher that registers blocks as key-value observers on behalf of an owner, together
 * with the single observation object and the readers of change records. A player announces a rate
 * change through changeValueForKey, the observation turns it into a call of its block, and Calls
 * counts that call and keeps a copy of the record for the test to inspect. Apart from the test of
 * the initial call itself, the dispatcher tests switch that call off first, so that their counts
 * hold real changes only. Failed removals are checked by the lines they print.
 */
#include "OrbelFoundation/Core/Sources/KVO/KVODispatcher.h"
#include "OrbelFoundation/Core/Sources/KVO/NSDictionary+KVO.h"
#include "tests/Foundation/FoundationTestSupport.h"

#include <gtest/gtest.h>

using namespace FoundationTest;

namespace {

class Player : public NSObject {
public:
    float rate() const { return m_rate; }
    void setRate(float rate)
    {
        // The assignment runs inside the announcement. Setting m_rate directly would change the
        // rate without telling an observer.
        changeValueForKey("rate", [&] { m_rate = rate; });
    }
    NSObjectValue valueForKey(const std::string& key) const override
    {
        return key == "rate" ? NSObjectValue(m_rate) : NSObject::valueForKey(key);
    }
    std::string description() const override { return "<Player>"; }

private:
    float m_rate = 0;
};

// Players with the same number are equal.
class NumberedPlayer : public Player {
public:
    explicit NumberedPlayer(int number) : m_number(number) {}
    bool isEqual(const NSObject& other) const override
    {
        // The cast gives null for an object of another class, which then counts as unequal.
        const auto* player = dynamic_cast<const NumberedPlayer*>(&other);
        return player && player->m_number == m_number;
    }

private:
    int m_number;
};

class Owner : public NSObject {
public:
    std::string description() const override { return "<Owner>"; }
};

// Counts the calls of the blocks it makes, and keeps the last record.
struct Calls {
    int count = 0;
    std::optional<NSDictionary> last;
    KVOObserver::Block block()
    {
        // The block captures this, so the Calls object must stay in place for as long as the block
        // can be called.
        return [this](const NSDictionary* change) {
            ++count;
            // A null record clears last, so a test that reads *last relies on the latest call
            // having carried a record.
            last = change ? std::optional(*change) : std::nullopt;
        };
    }
};

} // namespace

TEST(KVODispatcher, TheInitialCallFollowsTheSetting)
{
    struct Case {
        bool initialCall;
        int callsAtAdd;
    };
    for (const auto& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.initialCall);
        KVODispatcher dispatcher;
        dispatcher.setEnableInitialCall(c.initialCall);
        Player player;
        // Nobody observes yet, so 0.5 can only reach the block through the initial call. Both 0.5
        // and 1 are exact as float, which lets them be compared with double values.
        player.setRate(0.5f);
        Owner owner;
        Calls calls;
        dispatcher.addObserver(&owner, &player, "rate", calls.block());
        EXPECT_EQ(calls.count, c.callsAtAdd);
        if (c.initialCall) {
            EXPECT_EQ(keyValueChangeNew(*calls.last), 0.5);
        }
        // The change adds one call to those made while adding: 1 + 1 = 2 with the initial call, 0
        // + 1 = 1 without it.
        player.setRate(1);
        EXPECT_EQ(calls.count, c.callsAtAdd + 1);
        EXPECT_EQ(keyValueChangeNew(*calls.last), 1.0);
        EXPECT_EQ(keyValueChangeKind(*calls.last), NSKeyValueChangeSetting);
    }
}

TEST(KVODispatcher, AddingTwiceMakesTwoObservations)
{
    KVODispatcher dispatcher;
    dispatcher.setEnableInitialCall(false);
    Player player;
    Owner owner;
    Calls calls;
    dispatcher.addObserver(&owner, &player, "rate", calls.block());
    dispatcher.addObserver(&owner, &player, "rate", calls.block());
    player.setRate(1);
    EXPECT_EQ(calls.count, 2);
    // One removal takes one of the two equal registrations. The first change made 2 calls, the
    // second adds 1, which gives the 3 below.
    dispatcher.removeObserver(&owner, &player, "rate");
    player.setRate(2);
    EXPECT_EQ(calls.count, 3);
    EXPECT_EQ(dispatcher.observationsOf(&owner).size(), 1u);
}

TEST(KVODispatcher, RemovalErrorsAreReportedAndChangeNothing)
{
    KVODispatcher dispatcher;
    dispatcher.setEnableInitialCall(false);
    Player player;
    Owner owner;
    Owner stranger;
    Calls calls;
    dispatcher.addObserver(&owner, &player, "rate", calls.block());

    // The stranger has no observation at all and gets a single line. A known owner with a wrong
    // path gets a second line naming observer, object and path.
    EXPECT_EQ(printedLines([&] { dispatcher.removeObserver(&stranger, &player, "rate"); }),
              std::vector<std::string>{"KVO error: Attempt to remove an object which is not observing"});
    EXPECT_EQ(
        printedLines([&] { dispatcher.removeObserver(&owner, &player, "volume"); }),
        (std::vector<std::string>{"KVO error: Attempt to remove an object which is not observed for the expected path",
                                  "observer: <Owner> observable: <Player> keyPath: volume"}));
    // The two failed removals left the registration in place, so this change still makes its one
    // call.
    player.setRate(1);
    EXPECT_EQ(calls.count, 1);

    // Removing the last observation forgets the observer.
    EXPECT_TRUE(printedLines([&] { dispatcher.removeObserver(&owner, &player, "rate"); }).empty());
    EXPECT_TRUE(dispatcher.observationsOf(&owner).empty());
    EXPECT_EQ(player.observationCountForKey("rate"), 0u);
    // The call that just succeeded now gives the message for an unknown observer, not the one for
    // an unknown path, because the owner's entry went with its last observation.
    EXPECT_EQ(printedLines([&] { dispatcher.removeObserver(&owner, &player, "rate"); }),
              std::vector<std::string>{"KVO error: Attempt to remove an object which is not observing"});
}

TEST(KVODispatcher, AnObservationOfADestroyedObjectNeverMatches)
{
    KVODispatcher dispatcher;
    dispatcher.setEnableInitialCall(false);
    Owner owner;
    Calls calls;
    // Both players have number 1, so isEqual cannot tell them apart although they are separate
    // objects. That is what makes a mix-up at removal possible.
    NumberedPlayer twin(1);
    auto player = std::make_unique<NumberedPlayer>(1);
    dispatcher.addObserver(&owner, player.get(), "rate", calls.block());
    dispatcher.addObserver(&owner, &twin, "rate", calls.block());
    player.reset();
    // The equal twin matches its own observation only, never the one of the destroyed player.
    EXPECT_TRUE(printedLines([&] { dispatcher.removeObserver(&owner, &twin, "rate"); }).empty());
    // The owner still has an entry for the destroyed player, so the complaint is about the path
    // and not about an unknown observer.
    const auto lines = printedLines([&] { dispatcher.removeObserver(&owner, &twin, "rate"); });
    EXPECT_EQ(lines.front(), "KVO error: Attempt to remove an object which is not observed for the expected path");
}

TEST(KVODispatcher, ADestroyedOwnerLosesItsObservations)
{
    KVODispatcher dispatcher;
    dispatcher.setEnableInitialCall(false);
    Player player;
    Calls calls;
    {
        // The inner scope destroys the owner before the rate changes, without a call of
        // removeObserver.
        Owner owner;
        dispatcher.addObserver(&owner, &player, "rate", calls.block());
    }
    Owner other; // any later use of the dispatcher drops the destroyed owner's entry
    dispatcher.addObserver(&other, &player, "rate", calls.block());
    player.setRate(1);
    // Both owners share the same Calls, so a surviving first observation would make this 2.
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(player.observationCountForKey("rate"), 1u);
}

TEST(KVOObserver, StartsStopsAndDescribesItself)
{
    Player player;
    Calls calls;
    auto observation = std::make_unique<KVOObserver>(&player, "rate", calls.block());
    EXPECT_FALSE(observation->isObserving());
    EXPECT_EQ(observation->description(), "KVOObservator<observable : Optional(<Player>), keyPath : rate>");
    observation->startObservationWithOptions(NSKeyValueObservingOptionsInitialAndNew);
    observation->startObservationWithOptions(NSKeyValueObservingOptionsInitialAndNew); // already observing
    // A second registration with the initial option would have called the block again, so a count
    // of 1 shows that the repeated start did nothing.
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(player.observationCountForKey("rate"), 1u);
    observation->stopObservation();
    observation->stopObservation();
    EXPECT_EQ(player.observationCountForKey("rate"), 0u);
    // Restarting without the initial option adds no call, and the later change to 3 finds no
    // observer, so the count is still 1 at the end.
    observation->startObservationWithOptions(NSKeyValueObservingOptions::New);
    observation.reset(); // destroying it unregisters it
    EXPECT_EQ(player.observationCountForKey("rate"), 0u);
    player.setRate(3);
    EXPECT_EQ(calls.count, 1);

    // The optional lets the test destroy the player at a chosen moment while the observation of it
    // lives on.
    std::optional<Player> gone(std::in_place);
    KVOObserver orphan(&*gone, "rate", calls.block());
    gone.reset();
    EXPECT_EQ(orphan.description(), "KVOObservator<observable : nil, keyPath : rate>");
    orphan.startObservationWithOptions(NSKeyValueObservingOptions::New);
    EXPECT_TRUE(orphan.isObserving()); // observing nothing
}

TEST(KVOObserver, OnlyItsOwnContextReachesTheBlock)
{
    Player player;
    Calls calls;
    KVOObserver observation(&player, "rate", calls.block());
    // The address of this local serves as a context that is not the observation's own. The
    // observation is never started, so the direct call below is the only way its block could be
    // reached.
    int foreign = 0;
    observation.observeValueForKeyPath("rate", &player, NSDictionary{}, &foreign);
    EXPECT_EQ(calls.count, 0);
}

TEST(KVO, IsOneSharedDispatcher)
{
    EXPECT_EQ(&*KVO, &*KVO);
    // Expecting true needs a shared dispatcher whose setting nobody has changed earlier in the
    // same process; this test leaves it at false.
    EXPECT_TRUE(KVO->enableInitialCall());
    KVO->setEnableInitialCall(false);
    EXPECT_FALSE(KVO->enableInitialCall());
}

TEST(ChangeRecord, Readers)
{
    const NSDictionary change{{"kind", NSNumber(NSInteger(1))},
                              {"new", NSNull()},
                              {"old", 2},
                              {"indexes", NSObjectValue::box(std::vector<int>{1})}};
    EXPECT_FALSE(keyValueChangeNew(change)); // the null object reads as nothing
    EXPECT_EQ(keyValueChangeOld(change), 2);
    EXPECT_EQ(keyValueChangeKind(change), 1u);
    EXPECT_FALSE(numberObjectForKey(change, "indexes"));
    EXPECT_EQ(keyValueChangeIndexes<std::vector<int>>(change), std::vector<int>{1});
    // The boxed type has to match exactly. A vector of int is not read as a vector of long,
    // although its elements would convert.
    EXPECT_FALSE(keyValueChangeIndexes<std::vector<long>>(change));

    // keyValueChanged answers true when the values are EQUAL (the name notwithstanding).
    struct Case {
        std::optional<NSObjectValue> oldValue;
        std::optional<NSObjectValue> newValue;
        bool answer;
    };
    // Nothing on both sides counts as equal, nothing on one side does not, and numbers compare by
    // value, so the integer 1 equals the real 1.0.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {1, 1.0, true},           {NSNull(), NSNull(), true},
        {std::nullopt, 1, false},           {1, std::nullopt, false}, {1, 2, false},
    };
    for (const auto& c : cases) {
        NSDictionary record;
        // A missing value leaves its key out of the record, which is a different input from a
        // stored NSNull.
        if (c.oldValue)
            record.emplace("old", *c.oldValue);
        if (c.newValue)
            record.emplace("new", *c.newValue);
        EXPECT_EQ(keyValueChanged(record), c.answer);
    }
}
