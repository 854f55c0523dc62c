#pragma once
// Local recording's view of the program: the device records and their
// device objects for the scheduled recorder, the channel tree and rights
// for its tables, the disk row editor of the configuration pages and the
// local record page.

#include "playbackdownloads.h"

class QSettings;
class QWidget;
class ydChannelData;

namespace yd::shell {

// The local recording pages' customer looks, read from the settings.
void applyLocalRecordLooks(QSettings &store);
void installProgramLocalRecord();
// The stored bindings of the schedule manager become the channels' marks;
// the bound channels the user may record enter the recorder's tables.
void applyLocalRecordBindings();
// Starts the recorder (normal mode) and stops it at the end: at the close,
// with the channels' flags stored and their files closed; from the
// window's destructor, only its worker.
void startLocalRecorder();
void stopLocalRecorder(bool storeFlags);
// True when the disk manager has a current record path, or the operator
// has just chosen one in the record path dialog over `parent`.
bool localRecordPathChosen(QWidget *parent);
// The local playback export's road: hands one channel's files to the backup
// queue of the remote playback page, opening that page when it is not yet;
// false when it cannot be opened.
bool handLocalExportToBackupQueue(ydChannelData *channel, const LocalFileMap &files);
// At the close: every local playback page of the program stops its playback
// windows and closes its grid when that was detached (full screen).
void stopLocalPlaybackPagesOnClose();

} // namespace yd::shell
