#pragma once
// The road of an accepted local playback export: its map (destination path
// -> record file) goes to the backup manager's intake for local record
// files, the same one the remote playback page's local backups reach; the
// backup queue copies or converts each entry and reports it with the others.

#include "playbacklocalfile.h"
#include "widget_localplayback_downloadrecord_file.h"

#include <functional>

class LocalRecordExportRoad : public LocalRecordExportIntake {
public:
    // Hands one channel's entries to the backup manager; false when there is
    // none to take them (the remote playback page cannot be opened).
    using BackupIntake = std::function<bool(ydChannelData *channel, const LocalFileMap &files)>;

    explicit LocalRecordExportRoad(BackupIntake intake) : m_intake(std::move(intake)) {}

    // The records are read now, so the caller's list may go after this
    // returns; entries without a record are left out.
    void addLocalRecordFiles(ydChannelData *channel, const QMap<QString, YdLocalRecordFileInfo *> &map) override;

    // A record as the backup intake takes it.
    static PlaybackLocalFile backupEntry(const YdLocalRecordFileInfo &record);

private:
    BackupIntake m_intake;
};
