// A set of cells held as a sorted vector. The generator's boards and pieces have a few dozen
// to a few hundred cells, where a search through one contiguous array is much quicker than a
// walk through a tree's nodes, each its own allocation: with std::set the generator spent a
// quarter of its time in lookups and node allocations, far more under the sanitizers. It
// iterates in the same order as std::set<Cell> (ascending), which the generator's random
// choices depend on, so the stages it makes stay byte for byte the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "game/rules/Cell.h"

namespace tc::stagetools {

class CellSet {
public:
    using value_type = rules::Cell;
    using const_iterator = std::vector<rules::Cell>::const_iterator;
    using iterator = const_iterator;

    CellSet() = default;
    CellSet(std::initializer_list<rules::Cell> cells) : CellSet(cells.begin(), cells.end()) {}
    template <class It>
    CellSet(It first, It last) : cells_(first, last) {
        std::sort(cells_.begin(), cells_.end());
        cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    }

    const_iterator begin() const { return cells_.begin(); }
    const_iterator end() const { return cells_.end(); }
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }

    std::size_t count(const rules::Cell& c) const {
        return std::binary_search(cells_.begin(), cells_.end(), c) ? 1 : 0;
    }
    const_iterator find(const rules::Cell& c) const {
        const auto it = std::lower_bound(cells_.begin(), cells_.end(), c);
        return it != cells_.end() && *it == c ? it : cells_.end();
    }
    // False when the cell was already in.
    bool insert(const rules::Cell& c) {
        const auto it = std::lower_bound(cells_.begin(), cells_.end(), c);
        if (it != cells_.end() && *it == c) return false;
        cells_.insert(it, c);
        return true;
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }
    void erase(const_iterator it) { cells_.erase(it); }
    std::size_t erase(const rules::Cell& c) {
        const auto it = find(c);
        if (it == cells_.end()) return 0;
        cells_.erase(it);
        return 1;
    }

    bool operator==(const CellSet&) const = default;

private:
    std::vector<rules::Cell> cells_;
};

}  // namespace tc::stagetools
