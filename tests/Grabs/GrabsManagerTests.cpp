/*
 * Checks how a GrabsManager keeps its item list and selection in step, and which notifications it
 * posts when either changes. Each test starts with a fresh manager that a Recorder already
 * observes, calls the manager, then compares its state and the recorded posts. The posts are read
 * straight after the call without running an event loop, so the tests depend on synchronous
 * delivery. Where only later posts matter, the recorder is cleared once the setup is done.
 */
#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/GrabsManager.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the manager posted, in order, as the strip would see it.
class Recorder : public NSObject {
public:
    struct Post {
        // A key missing from the user info leaves items empty and indexes as nullopt, so a posted
        // empty index set can be told apart from none at all.
        std::string name;
        std::vector<GrabItemRef> items; // GrabsItemsKey
        std::optional<NSIndexSet> indexes; // GrabsIndexesKey
        bool hasUserInfo = false;
        std::size_t countSeen = 0; // the manager's items when the observer ran
    };

    explicit Recorder(GrabsManager& manager) : m_manager(manager)
    {
        // Passing the manager as the observed object filters out posts from other managers, which
        // the last test relies on.
        for (const char* name : {GrabsManagerItemsDidAddNotification, GrabsManagerItemsDidRemoveNotification,
                                 GrabsManagerSelectionDidChangeNotification})
            NC->addObserver(
                this, [this](const NSNotification& n) { record(n); }, std::string(name), &manager);
    }
    // The registered lambdas capture a raw this, so they have to be removed before the recorder
    // goes away.
    ~Recorder() override { NC->removeObserver(this); }

    std::vector<Post> posts;

private:
    void record(const NSNotification& n)
    {
        // The item count is read inside the callback, which shows whether the manager changed its
        // list before or after posting.
        Post post{n.name, {}, std::nullopt, n.userInfo.has_value(), m_manager.items().size()};
        EXPECT_EQ(n.object, &m_manager);
        if (n.userInfo) {
            if (const auto found = n.userInfo->find(GrabsItemsKey); found != n.userInfo->end())
                for (const auto& value : *found->second.array())
                    post.items.push_back(value.objectOfClass<GrabItem>());
            if (const auto found = n.userInfo->find(GrabsIndexesKey); found != n.userInfo->end())
                post.indexes = *found->second.boxedValue<NSIndexSet>();
        }
        posts.push_back(std::move(post));
    }
    GrabsManager& m_manager;
};

// Items sit at 0, 1, 2... seconds. Two calls give equal times but distinct objects, so the tests
// tell items apart by pointer, not by time.
std::vector<GrabItemRef> makeItems(int count)
{
    std::vector<GrabItemRef> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_shared<GrabItem>(CMTime{i, 1, kCMTimeFlags_Valid, 0}, MovieEdition::identity));
    return items;
}

// An index set is sorted and holds no duplicates, so the order of the list has no effect: {3, 1}
// equals {1, 3}.
NSIndexSet indexes(std::initializer_list<NSInteger> list)
{
    NSMutableIndexSet set;
    for (const NSInteger i : list)
        set.addIndex(i);
    return set;
}

struct GrabsManagerTest : ::testing::Test {
    GrabsManager manager{Movie::movieWithFileURL(NSURL::fileURLWithPath("/nonexistent/Trip.mov"))};
    // Declared after the manager because it keeps a reference to it; it is therefore destroyed
    // first, while the manager still exists.
    Recorder recorder{manager};
};

TEST_F(GrabsManagerTest, StartsEmptyWithAFullAndEmptySelection)
{
    EXPECT_TRUE(manager.items().empty());
    EXPECT_TRUE(manager.hasEmptySelection());
    // With no items, zero selected out of zero counts as full as well as empty.
    EXPECT_TRUE(manager.hasFullSelection());
    EXPECT_FALSE(manager.hasSingleSelection());
    EXPECT_FALSE(manager.firstSelectedItem());
    EXPECT_TRUE(manager.selectedItems().empty());
}

TEST_F(GrabsManagerTest, AddingAppendsWithoutSelectingAndPostsTheItems)
{
    const auto first = makeItems(3);
    manager.addItems(first);
    manager.setSelection(indexes({1}));
    const auto more = makeItems(2);
    manager.addItems(more);

    ASSERT_EQ(manager.items().size(), 5u);
    EXPECT_EQ(manager.items()[3], more[0]);
    EXPECT_EQ(manager.items()[4], more[1]);
    EXPECT_EQ(manager.selection(), indexes({1}));
    ASSERT_EQ(recorder.posts.size(), 3u);
    // Posts 0 and 1 come from the first add and the selection, so the second add is post 2.
    const auto& post = recorder.posts[2];
    EXPECT_EQ(post.name, GrabsManagerItemsDidAddNotification);
    EXPECT_EQ(post.items, more);
    EXPECT_EQ(post.countSeen, 5u); // the observers see the manager already changed
}

TEST_F(GrabsManagerTest, RemovingTheSelectionKeepsTheOthersInOrder)
{
    const auto items = makeItems(5);
    manager.addItems(items);
    manager.setSelection(indexes({1, 3}));
    recorder.posts.clear();
    manager.removeSelectedItems();

    EXPECT_EQ(manager.items(), (std::vector<GrabItemRef>{items[0], items[2], items[4]}));
    EXPECT_TRUE(manager.hasEmptySelection());
    // The selection empties along with the items, so an observer that shows it must also refresh
    // on the removal notification.
    ASSERT_EQ(recorder.posts.size(), 1u); // no selection notification
    EXPECT_EQ(recorder.posts[0].name, GrabsManagerItemsDidRemoveNotification);
    EXPECT_EQ(recorder.posts[0].indexes, indexes({1, 3}));
    EXPECT_EQ(recorder.posts[0].countSeen, 3u);
}

TEST_F(GrabsManagerTest, EmptyRemovalsStillPost)
{
    manager.removeAllItems();
    manager.addItems(makeItems(2));
    manager.removeSelectedItems();
    ASSERT_EQ(recorder.posts.size(), 3u);
    // Post 1 is the add between the two removals. Both removals carry an empty index set, not a
    // missing one.
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(recorder.posts[i].name, GrabsManagerItemsDidRemoveNotification);
        EXPECT_EQ(recorder.posts[i].indexes, NSIndexSet());
    }
    EXPECT_EQ(manager.items().size(), 2u);
}

TEST_F(GrabsManagerTest, RemovingAllPostsEveryPosition)
{
    manager.addItems(makeItems(4));
    manager.selectAllItems();
    recorder.posts.clear();
    manager.removeAllItems();
    EXPECT_TRUE(manager.items().empty());
    EXPECT_TRUE(manager.hasEmptySelection());
    ASSERT_EQ(recorder.posts.size(), 1u);
    // The indexes are the positions held before the removal, since none are left afterwards.
    EXPECT_EQ(recorder.posts[0].indexes, indexes({0, 1, 2, 3}));
}

TEST_F(GrabsManagerTest, ARemovalOutsideTheSelectionRenumbersItToFollowItsItems)
{
    const auto items = makeItems(5);
    manager.addItems(items);
    manager.setSelection(indexes({0, 3, 4}));
    manager.removeItemsAtIndexes(indexes({1, 4}));
    // Index 4 leaves with its item, 3 drops to 2 because item 1 below it went, and 0 stays.
    EXPECT_EQ(manager.selection(), indexes({0, 2}));
    EXPECT_EQ(manager.selectedItems(), (std::vector<GrabItemRef>{items[0], items[3]}));
}

TEST_F(GrabsManagerTest, SelectionPostsOnEveryAssignment)
{
    manager.addItems(makeItems(3));
    recorder.posts.clear();
    manager.setSelection(indexes({2}));
    // Setting an equal selection posts again; unlike selectAllItems, there is no check for a
    // change.
    manager.setSelection(indexes({2}));
    ASSERT_EQ(recorder.posts.size(), 2u);
    for (const auto& post : recorder.posts) {
        EXPECT_EQ(post.name, GrabsManagerSelectionDidChangeNotification);
        EXPECT_FALSE(post.hasUserInfo);
    }
}

TEST_F(GrabsManagerTest, SelectAllAndDeselectAllPostOnlyWhenSomethingChanges)
{
    manager.selectAllItems(); // empty manager: already full
    manager.deselectAllItems(); // nothing selected
    EXPECT_TRUE(recorder.posts.empty());

    manager.addItems(makeItems(3));
    recorder.posts.clear();
    manager.selectAllItems();
    EXPECT_EQ(manager.selection(), indexes({0, 1, 2}));
    EXPECT_TRUE(manager.hasFullSelection());
    manager.selectAllItems();
    manager.deselectAllItems();
    manager.deselectAllItems();
    // One post from the first select and one from the first deselect; each repeat finds nothing to
    // change.
    EXPECT_EQ(recorder.posts.size(), 2u);
}

TEST_F(GrabsManagerTest, QueriesFollowTheSelection)
{
    const auto items = makeItems(4);
    manager.addItems(items);
    manager.setSelection(indexes({3, 1}));
    // First means the lowest index, not the one listed first.
    EXPECT_EQ(manager.firstSelectedItem(), items[1]);
    EXPECT_EQ(manager.selectedItems(), (std::vector<GrabItemRef>{items[1], items[3]}));
    EXPECT_FALSE(manager.hasSingleSelection());
    EXPECT_FALSE(manager.hasFullSelection());
    manager.setSelection(indexes({2}));
    EXPECT_TRUE(manager.hasSingleSelection());
}

TEST_F(GrabsManagerTest, ASelectionBeyondTheItemsIsClippedToThem)
{
    manager.addItems(makeItems(2));
    // Covers indexes 0 to 9, of which only 0 and 1 have items.
    manager.setSelection(indexSetWithLocation(0, 10));
    EXPECT_EQ(manager.selection(), indexes({0, 1}));
    EXPECT_EQ(manager.selectedItems().size(), 2u);
}

TEST_F(GrabsManagerTest, ObserversOfAnotherManagerHearNothing)
{
    GrabsManager other(Movie::movieWithFileURL(NSURL::fileURLWithPath("/nonexistent/Other.mov")));
    other.addItems(makeItems(1));
    other.selectAllItems();
    other.removeAllItems();
    EXPECT_TRUE(recorder.posts.empty());
}

} // namespace
