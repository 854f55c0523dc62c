#pragma once
// What the pages read of the login record of a device context besides its
// session handle.

#include <cstdint>

namespace paramdev {

// The login record's ability flag word (0 without a context).
uint32_t abilityFlags(const void *context);
// The device's video standard (0 without a context).
uint8_t tvSystem(const void *context);

} // namespace paramdev
