#pragma once
// The record index that the Dahua and Hikvision record searches give every
// record they find: one process-wide counter, so that no two records of
// either vendor share an index. The first record after start-up gets 11.

#include <cstdint>

uint32_t next_vendor_record_index();
