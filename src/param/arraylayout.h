#pragma once
// The layout most per-channel record pages declare: one ParamType on every
// kind of device, 1200 read by the defaults call, "ch" rendered.

#include "parampage.h"

#include <cstddef>
#include <cstdint>

namespace arraylayout {

inline parampage::RecordArrayPage::Layout plain(int32_t paramType, size_t recordSize, paramcodec::Table table)
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = paramType;
    l.recordSize = recordSize;
    l.table = table;
    return l;
}

} // namespace arraylayout
