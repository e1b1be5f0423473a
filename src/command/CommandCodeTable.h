// A group's table of codes, searched by whole 32-bit key: rows of any type
// with a `key` member, sorted once when the program starts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

template <class Row, std::size_t N> bool cmdSortCodes(Row (&rows)[N])
{
    std::sort(std::begin(rows), std::end(rows), [](const Row& a, const Row& b) { return a.key < b.key; });
    return true;
}

template <class Row, std::size_t N> const Row* cmdFindCode(const Row (&rows)[N], uint32_t key)
{
    auto it = std::lower_bound(
        std::begin(rows), std::end(rows), key, [](const Row& row, uint32_t k) { return row.key < k; });
    return it != std::end(rows) && it->key == key ? &*it : nullptr;
}
