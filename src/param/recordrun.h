#pragma once
// Runs of equal sub-records inside one record (rectangles, points, push
// entries): shown as an array of objects, written back element by element.

#include "paramcodec.h"
#include "ydjson.h"

#include <cstddef>
#include <cstdint>

namespace recordrun {

// The `count` sub-records of `size` bytes from `first` on, each rendered by
// `table`, as an array of objects.
inline Json::Value render(const paramcodec::Table &table, const uint8_t *first, size_t count, size_t size)
{
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
        Json::Value one(Json::objectValue);
        paramcodec::render(table, first + i * size, size, one);
        list.append(one);
    }
    return list;
}

// Writes element i of `list` into sub-record i, for each of the `count`; an
// element the list lacks (or a null list) counts as null. False at the first
// sub-record that does not take its element.
inline bool write(const paramcodec::Table &table, const Json::Value &list, uint8_t *first, size_t count, size_t size)
{
    for (size_t i = 0; i < count; ++i)
        if (!paramcodec::write(table, ydjson::at(list, Json::ArrayIndex(i)), first + i * size, size))
            return false;
    return true;
}

} // namespace recordrun
