#pragma once
// The repeat-visitor page in the page table, over the program's shared
// device tree, snapshot table, busy indicator and toasts.

namespace yd::shell {

// Makes the repeat-visitor page the page of "Repeat_Visitors" and gives the
// page its services.
void installProgramRepeatVisitors();

} // namespace yd::shell
