/*
 * Keeps the grabs in list order and the selection as positions into that list, and posts a
 * notification once a change is in place, so observers read the new state. The selection must stay
 * within the list, because its readers index the items without checking: setting it drops outside
 * positions, adding only appends, and removing moves it along with the items.
 */
#include "Kadrix/Core/Sources/Document/GrabsManager.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

GrabsManager::GrabsManager(MovieRef movie) : m_movie(std::move(movie)) {}

NSIndexSet GrabsManager::allIndexes() const
{
    return indexSetWithLocation(0, static_cast<NSInteger>(m_items.size()));
}

void GrabsManager::addItems(const std::vector<GrabItemRef>& items)
{
    // Appending leaves the existing positions, and so the selection, valid.
    m_items.insert(m_items.end(), items.begin(), items.end());
    NSArray added;
    added.reserve(items.size());
    for (const auto& item : items)
        added.emplace_back(std::shared_ptr<NSObject>(item));
    NC->postNotificationName(GrabsManagerItemsDidAddNotification, this,
                             NSDictionary{{GrabsItemsKey, NSObjectValue(std::move(added))}});
}

void GrabsManager::removeItemsAtIndexes(const NSIndexSet& positions)
{
    // A copy: the set may be the selection itself, which the removal rewrites.
    const NSIndexSet indexes = positions;
    // The count from before the removal serves throughout: going downwards, each position is still
    // within the shortened list.
    const auto count = static_cast<NSInteger>(m_items.size());
    NSMutableIndexSet remaining = m_privateSelection.mutableCopy();
    // From the highest position down, so that the positions still to go keep their items; the
    // selected positions above a removed one move down with their items.
    indexes.enumerateIndexesWithOptions(NSEnumerationReverse, [&](NSInteger index, bool*) {
        if (index < 0 || index >= count)
            return;
        m_items.erase(m_items.begin() + index);
        remaining.removeIndex(index);
        // With positions 1 and 3 selected, removing 1 leaves 3, which moves to 2, where its item
        // now stands.
        remaining.shiftIndexesStartingAtIndex(index + 1, -1);
    });
    m_privateSelection = remaining;
    // The positions sent are those asked for, counted in the list before the removal. No selection
    // notification is posted, though the selection may have changed.
    NC->postNotificationName(GrabsManagerItemsDidRemoveNotification, this,
                             NSDictionary{{GrabsIndexesKey, NSObjectValue::box(indexes)}});
}

void GrabsManager::removeSelectedItems()
{
    removeItemsAtIndexes(m_privateSelection);
}

void GrabsManager::removeAllItems()
{
    removeItemsAtIndexes(allIndexes());
}

void GrabsManager::setSelection(const NSIndexSet& selection)
{
    NSMutableIndexSet clipped = selection.mutableCopy();
    const auto count = static_cast<NSInteger>(m_items.size());
    // Only a selection reaching outside the list is rebuilt: of {1, 5} with three items, {1}
    // remains.
    if (clipped.count() != 0 && (clipped.firstIndex() < 0 || clipped.lastIndex() >= count)) {
        NSMutableIndexSet inside;
        for (const NSInteger index : selection)
            if (index >= 0 && index < count)
                inside.addIndex(index);
        clipped = inside;
    }
    m_privateSelection = clipped;
    NC->postNotificationName(GrabsManagerSelectionDidChangeNotification, this);
}

void GrabsManager::selectAllItems()
{
    // An empty list counts as fully selected, so nothing is posted for it.
    if (hasFullSelection())
        return;
    setSelection(allIndexes());
}

void GrabsManager::deselectAllItems()
{
    if (hasEmptySelection())
        return;
    setSelection(NSIndexSet());
}

GrabItemRef GrabsManager::firstSelectedItem() const
{
    if (m_privateSelection.count() == 0)
        return nullptr;
    return m_items[static_cast<std::size_t>(m_privateSelection.firstIndex())];
}

std::vector<GrabItemRef> GrabsManager::selectedItems() const
{
    std::vector<GrabItemRef> selected;
    for (const NSInteger index : m_privateSelection)
        selected.push_back(m_items[static_cast<std::size_t>(index)]);
    return selected;
}

bool GrabsManager::hasEmptySelection() const
{
    return m_privateSelection.count() == 0;
}

bool GrabsManager::hasSingleSelection() const
{
    return m_privateSelection.count() == 1;
}

bool GrabsManager::hasFullSelection() const
{
    // Comparing counts is enough, since the selection holds distinct positions within the list.
    return m_privateSelection.count() == m_items.size();
}
