#pragma once
// The statistics page as the page of "Data_Analysis", with the program's busy
// indicator over its tabs' requests.

namespace yd::shell {

void installProgramStatistics();

} // namespace yd::shell
