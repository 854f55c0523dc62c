#pragma once
// The map configuration and map monitoring pages in the page table, and what
// the main window asks of the configuration page before it closes.

class QWidget;

namespace yd::shell {

// Makes the map configuration page the page of "Emap_Config", over the
// program's map tree, channel tree and device list, and the map monitoring
// page that of "Emap_View", over the maps and the live alarm list.
void installProgramEmaps();

// Every open map configuration page inside `window` writes its pending
// changes once (the main window calls it before the databases close).
void saveEmapPagesOnClose(QWidget *window);

} // namespace yd::shell
