#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSObject.h"

#include <vector>

// One document's grabs in strip order and the selected positions among them. Every change is
// posted on the default notification centre with the manager as object, synchronously, after
// the change: the document and the strip follow the grabs only through these notifications.
// Main thread only.
//
// Every selected position stays below the number of items: a selection assigned from outside
// is clipped to the items, and a removal renumbers the remaining selected positions to follow
// their items.
class GrabsManager : public NSObject {
public:
    explicit GrabsManager(MovieRef movie);

    const MovieRef& movie() const { return m_movie; }
    const std::vector<GrabItemRef>& items() const { return m_items; }

    // Appends the items; the selection stays as it is. Posts
    // GrabsManagerItemsDidAddNotification with the items under GrabsItemsKey.
    void addItems(const std::vector<GrabItemRef>& items);
    // Removes the items at these positions (positions past the end are ignored); posts
    // GrabsManagerItemsDidRemoveNotification with the set as given under GrabsIndexesKey, and no
    // selection notification.
    void removeItemsAtIndexes(const NSIndexSet& indexes);
    void removeSelectedItems();
    void removeAllItems();

    const NSIndexSet& selection() const { return m_privateSelection; }
    // Posts GrabsManagerSelectionDidChangeNotification on every assignment, also of the same set.
    void setSelection(const NSIndexSet& selection);
    void selectAllItems();
    void deselectAllItems();

    GrabItemRef firstSelectedItem() const;
    std::vector<GrabItemRef> selectedItems() const;
    bool hasEmptySelection() const;
    bool hasSingleSelection() const;
    // Every item selected (true without items).
    bool hasFullSelection() const;

    std::string className() const override { return "GrabsManager"; }

private:
    NSIndexSet allIndexes() const;

    MovieRef m_movie;
    std::vector<GrabItemRef> m_items;
    NSIndexSet m_privateSelection;
};
