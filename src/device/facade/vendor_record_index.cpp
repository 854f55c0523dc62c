#include "vendor_record_index.h"

#include <atomic>

int32_t vendor_next_record_index()
{
    static std::atomic<int32_t> counter{10};
    return ++counter;
}
