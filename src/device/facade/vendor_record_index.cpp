#include "vendor_record_index.h"

#include <atomic>

uint32_t next_vendor_record_index()
{
    static std::atomic<uint32_t> counter{10};
    return ++counter;
}
