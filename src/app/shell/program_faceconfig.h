#pragma once
// The face configuration page in the page table, over the program's shared
// face list and device choice, busy indicator and toasts; and what the main
// window asks of it before it closes.

class QWidget;

namespace yd::shell {

// Makes the face configuration page the page of "Face_Config".
void installProgramFaceConfig();

// Every open face configuration page inside `window` saves its attendance
// settings (the main window calls it before the databases close).
void saveFaceConfigPagesOnClose(QWidget *window);

} // namespace yd::shell
