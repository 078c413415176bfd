// An ordered list of Ref objects that retains its members while they are listed and
// releases them when removed or cleared (the game's piece and outline lists use it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

template <class T>
class RefList {
public:
    RefList() = default;
    RefList(const RefList& o) : items_(o.items_) {
        for (T* t : items_) t->retain();
    }
    RefList& operator=(const RefList& o) {
        if (this != &o) {
            RefList copy(o);
            std::swap(items_, copy.items_);
        }
        return *this;
    }
    ~RefList() { clear(); }

    void pushBack(T* item) {
        if (item) {
            item->retain();
            items_.push_back(item);
        }
    }
    void insert(std::size_t index, T* item) {
        if (!item) return;
        item->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())),
                      item);
    }
    // Removes the first occurrence; returns whether it was listed.
    bool eraseObject(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        item->release();
        return true;
    }
    void erase(std::size_t index) {
        if (index >= items_.size()) return;
        T* item = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        item->release();
    }
    void clear() {
        std::vector<T*> old;
        old.swap(items_);
        for (T* t : old) t->release();
    }
    bool contains(T* item) const {
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    T* operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

}  // namespace eng
