#pragma once
// What the services read of the settings record, behind one seam so that tests
// can set customer profiles without building the process-wide record.
#include <functional>

namespace yd::services {

// Position n of the customer profile flags; the settings record's unless a
// lookup was installed.
bool customerFlag(int position);
void setCustomerFlagLookup(std::function<bool(int)> lookup);

} // namespace yd::services
