/*
 * Posts notifications and checks who hears them, in what order and when. Observers are registered
 * with a name and a sender, and leaving either out matches all of them. Without a queue an
 * observer is told inside the post call; with the main queue it is told when that queue is
 * drained. Lifetime matters throughout: destroyed observers and senders, and observers removed
 * before their turn, must no longer match. Most tests use a center of their own, and the last one
 * uses the shared default center.
 */
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Keeps the names in order of arrival, so one comparison checks the filter, the order and the
// absence of repeats.
class Listener : public NSObject {
public:
    std::vector<std::string> heard;
    void didHear(const NSNotification& notification) { heard.push_back(notification.name); }
};

// Has no content because a sender counts only by its identity.
class Sender : public NSObject {};

} // namespace

TEST(NSNotificationCenter, DeliversByNameAndSender)
{
    struct Case {
        const char* name;
        std::optional<std::string> observedName;
        bool observeSender; // only the first sender
        std::vector<std::string> expected;
    };
    // The posts are Ping and Pong from `first`, then Ping from `second`. Filtering by name alone
    // gives both Pings, by `first` alone gives Ping and Pong, and no filter gives all three in
    // posting order.
    const Case cases[] = {
        {"a name from one sender", "Ping", true, {"Ping"}},
        {"a name from any sender", "Ping", false, {"Ping", "Ping"}},
        {"any name from one sender", std::nullopt, true, {"Ping", "Pong"}},
        {"everything", std::nullopt, false, {"Ping", "Pong", "Ping"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSNotificationCenter center;
        Listener listener;
        Sender first;
        Sender second;
        // An empty name stands for any name and a null sender for any sender.
        center.addObserver(&listener, &Listener::didHear, c.observedName, c.observeSender ? &first : nullptr);
        center.postNotificationName("Ping", &first);
        center.postNotificationName("Pong", &first);
        center.postNotificationName("Ping", &second);
        EXPECT_EQ(listener.heard, c.expected);
    }
}

TEST(NSNotificationCenter, CarriesTheSenderAndUserInfo)
{
    NSNotificationCenter center;
    Listener listener;
    Sender sender;
    // Takes a copy, so the notification can be examined after the post has returned. Its `object`
    // is still a plain pointer to the sender, which lives until the end of the test.
    std::optional<NSNotification> received;
    center.addObserver(
        &listener, [&](const NSNotification& n) { received = n; }, "Added", nullptr);
    center.postNotificationName("Added", &sender,
                                NSDictionary{{"Indexes", NSObjectValue::box(std::vector<int>{2, 3})}});
    ASSERT_TRUE(received);
    EXPECT_EQ(received->object, &sender);
    EXPECT_EQ(*received->userInfo->at("Indexes").boxedValue<std::vector<int>>(), (std::vector<int>{2, 3}));
}

TEST(NSNotificationCenter, RemovalByObserverNameAndSender)
{
    NSNotificationCenter center;
    Listener listener;
    Sender first;
    Sender second;
    center.addObserver(&listener, &Listener::didHear, "A", &first);
    center.addObserver(&listener, &Listener::didHear, "A", &second);
    center.addObserver(&listener, &Listener::didHear, "B", &first);

    // Name and sender must both match. Of the three registrations only "A" from `first` goes, so
    // the three posts give one "A", from `second`, and one "B".
    center.removeObserver(&listener, "A", &first);
    center.postNotificationName("A", &first);
    center.postNotificationName("A", &second);
    center.postNotificationName("B", &first);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"A", "B"}));

    center.removeObserver(&listener, std::nullopt, &first); // any name from that sender
    center.postNotificationName("B", &first);
    EXPECT_EQ(listener.heard.size(), 2u);

    // Takes away what is left of this observer, here "A" from `second`.
    center.removeObserver(&listener);
    center.postNotificationName("A", &second);
    EXPECT_EQ(listener.heard.size(), 2u);
}

TEST(NSNotificationCenter, DestroyedObserversAndSendersMatchNothing)
{
    NSNotificationCenter center;
    int calls = 0;
    {
        // The block captures `calls`, which outlives the listener. If the registration outlived it
        // too, the post of "A" would be counted.
        Listener gone;
        center.addObserver(
            &gone, [&](const NSNotification&) { ++calls; }, "A", nullptr);
    }
    Listener listener;
    // Held on the heap so that it can be destroyed while its registration still stands. That
    // registration must not turn into one for any sender, nor match a new object at the same
    // address.
    auto sender = std::make_unique<Sender>();
    center.addObserver(
        &listener, [&](const NSNotification&) { ++calls; }, "B", sender.get());
    center.postNotificationName("A", nullptr);
    sender.reset();
    Sender stranger; // may take the destroyed sender's address
    center.postNotificationName("B", &stranger);
    EXPECT_EQ(calls, 0);
}

TEST(NSNotificationCenter, BlockObserversWithAndWithoutAQueue)
{
    NSNotificationCenter center;
    std::vector<std::string> heard;
    Sender sender;
    const auto direct = center.addObserverForName(
        "Now", nullptr, nullptr, [&](const NSNotification& n) { heard.push_back("direct " + n.name); });
    // Registered for any name but one sender, so it hears "Now" and "Again" from `sender` but not
    // "Gone" from `brief`.
    const auto later =
        center.addObserverForName(std::nullopt, &sender, dispatch_get_main_queue(), [&](const NSNotification& n) {
            heard.push_back(std::string("queued ") + (n.object ? "with sender" : "without sender"));
        });
    center.postNotificationName("Now", &sender);
    EXPECT_EQ(heard, std::vector<std::string>{"direct Now"});
    // The drain returns the number of blocks it ran. The main queue is shared by the whole
    // process, so the count of 1 holds only if nothing was left in it before.
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(heard.back(), "queued with sender");

    {
        Sender brief;
        // Sender and token both go out of scope before the drain, yet the block still runs. It
        // finds a null `object` instead of a dangling pointer, and letting go of the token does
        // not cancel the delivery.
        const auto briefly =
            center.addObserverForName("Gone", &brief, dispatch_get_main_queue(), [&](const NSNotification& n) {
                heard.push_back(n.object ? "still there" : "gone");
            });
        center.postNotificationName("Gone", &brief);
    }
    dispatch_main_queue_drain();
    EXPECT_EQ(heard.back(), "gone");

    center.postNotificationName("Again", &sender);
    center.removeObserver(later.get()); // removed before the queue runs: never told
    // The block was queued by the post and still counts as run, but it finds its observer removed
    // and tells nobody. `heard` stays at the three entries from before.
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(heard.size(), 3u);

    center.removeObserver(direct.get());
    center.postNotificationName("Now", &sender);
    EXPECT_EQ(heard.size(), 3u);
}

TEST(NSNotificationCenter, AnObserverMayRemoveItselfWhileBeingTold)
{
    NSNotificationCenter center;
    Listener listener;
    int calls = 0;
    center.addObserver(
        &listener,
        [&](const NSNotification&) {
            // Removal changes the registrations while the center is delivering from them, so the
            // center must cope with a list that changes under it. The first post is still counted
            // and the second finds no observer.
            ++calls;
            center.removeObserver(&listener);
        },
        "A", nullptr);
    center.postNotificationName("A", nullptr);
    center.postNotificationName("A", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(NSNotificationCenter, TheShortcutIsTheDefaultCenter)
{
    // `&*` turns the shortcut into a plain address, which shows that both names lead to the same
    // object and not to two alike.
    EXPECT_EQ(&*NC, NSNotificationCenter::defaultCenter().get());
    Listener listener;
    NC->addObserver(&listener, &Listener::didHear, "DocumentDidLoadNotification", nullptr);
    NC->postNotificationName("DocumentDidLoadNotification", nullptr);
    // The default center lives on after this test, so the registration is taken back and does not
    // carry over into other tests.
    NC->removeObserver(&listener);
    EXPECT_EQ(listener.heard.size(), 1u);
}
