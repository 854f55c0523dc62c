#pragma once
// Whether the attendance pages opened from the live attendance board have
// done their one automatic load since the board last changed its device:
// false at start-up, cleared by the board on every device change, tested
// and set by the personnel page and the attendance record page, so that
// only the first of them opened after a change loads the recorder's persons.

bool &attendanceAutoLoadDone();
