#pragma once
// The owning item collection the grid's sections and columns live in: items report
// their changes to the collection, which passes them on unless an update bracket is open;
// closing the outermost bracket reports once, with no item.
#include <memory>
#include <vector>

class TGridCollection;

class TGridCollectionItem {
public:
    explicit TGridCollectionItem(TGridCollection* collection) : collection_(collection) {}
    virtual ~TGridCollectionItem() = default;
    TGridCollectionItem(const TGridCollectionItem&) = delete;
    TGridCollectionItem& operator=(const TGridCollectionItem&) = delete;

    TGridCollection* Collection() const { return collection_; }
    int Index() const;

protected:
    void Changed(bool allItems);

private:
    TGridCollection* collection_;
};

class TGridCollection {
public:
    TGridCollection() = default;
    virtual ~TGridCollection() = default;
    TGridCollection(const TGridCollection&) = delete;
    TGridCollection& operator=(const TGridCollection&) = delete;

    int Count() const { return int(items_.size()); }
    TGridCollectionItem* ItemAt(int index) const { return items_[size_t(index)].get(); }
    int IndexOf(const TGridCollectionItem* item) const;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    void Clear();
    void Delete(int index);

    // Reports a change of item (nullptr: of the whole collection) unless a bracket is open.
    void Changed(TGridCollectionItem* item);

protected:
    virtual void Update(TGridCollectionItem* /*item*/) {}
    TGridCollectionItem* Insert(std::unique_ptr<TGridCollectionItem> item);

private:
    std::vector<std::unique_ptr<TGridCollectionItem>> items_;
    int updateCount_ = 0;
};

// Closes an update bracket whatever happens.
class TGridUpdateBracket {
public:
    explicit TGridUpdateBracket(TGridCollection& c) : c_(c) { c_.BeginUpdate(); }
    ~TGridUpdateBracket() { c_.EndUpdate(); }
    TGridUpdateBracket(const TGridUpdateBracket&) = delete;
    TGridUpdateBracket& operator=(const TGridUpdateBracket&) = delete;

private:
    TGridCollection& c_;
};
