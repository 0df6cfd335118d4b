/*
 * Keeps the owned items in insertion order and routes their change reports. An item reports either
 * itself or the whole collection, and Update runs only while no update bracket is open.
 */
#include "app/grid/ex_grid_collection.h"

#include <algorithm>

int TGridCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TGridCollectionItem::Changed(bool allItems)
{
    if (collection_) collection_->Changed(allItems ? nullptr : this);
}

int TGridCollection::IndexOf(const TGridCollectionItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return int(i);
    return -1;
}

void TGridCollection::EndUpdate()
{
    // An EndUpdate with no open bracket does nothing; closing the last bracket reports the whole
    // collection once.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed(nullptr);
}

void TGridCollection::Clear()
{
    if (items_.empty()) return;
    BeginUpdate();
    // Items may look at the collection while they go; take them out one by one from the end.
    while (!items_.empty()) {
        auto item = std::move(items_.back());
        items_.pop_back();
        item.reset();
    }
    EndUpdate();
}

void TGridCollection::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    auto item = std::move(items_[size_t(index)]);
    // The item leaves the vector before it is destroyed, so its Index() is already -1 by then. An
    // out-of-range index is ignored.
    items_.erase(items_.begin() + index);
    item.reset();
    Changed(nullptr);
}

void TGridCollection::Changed(TGridCollectionItem* item)
{
    if (updateCount_ == 0) Update(item);
}

TGridCollectionItem* TGridCollection::Insert(std::unique_ptr<TGridCollectionItem> item)
{
    items_.push_back(std::move(item));
    TGridCollectionItem* added = items_.back().get();
    Changed(nullptr);
    return added;
}
