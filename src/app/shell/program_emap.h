#pragma once
// The map configuration page in the page table, and what the main window
// asks of it before it closes.

class QWidget;

namespace yd::shell {

// Makes the map configuration page the page of "Emap_Config", over the
// program's map tree, channel tree and device list.
void installProgramEmaps();

// Every open map configuration page inside `window` writes its pending
// changes once (the main window calls it before the databases close).
void saveEmapPagesOnClose(QWidget *window);

} // namespace yd::shell
