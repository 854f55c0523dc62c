#pragma once
// The index under which the Dahua and Hikvision record searches keep each
// file they find, so that a later download can name the file. One counter for
// both adapters: indexes are unique over all devices for the run of the
// program.

#include <cstdint>

// Raises the counter by one and returns the new value; the first file found
// after the program started gets 11.
int32_t vendor_next_record_index();
