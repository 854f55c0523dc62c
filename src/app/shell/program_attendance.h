#pragma once
// The attendance subsystem's ties to the program: the live board's duty
// times from the rules, the main window as the details dialog's parent.

namespace yd::shell {
void installProgramAttendance();
}
