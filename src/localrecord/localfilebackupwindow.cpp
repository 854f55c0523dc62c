/*
 * Copies the caller's file values into temporary index rows, runs the backup window over them, and
 * maps the rows the operator chose back to the caller's own values by their position in the list.
 */
#include "localfilebackupwindow.h"

#include "dialog_base.h"
#include "language_text.h"
#include "playbackenv.h"
#include "widget_localplayback_downloadrecord_file.h"
#include "ydlocalrecordfileinfo.h"

#include <memory>
#include <vector>

namespace {
constexpr int kBackupTitle = 72;
} // namespace

int runLocalFileBackupWindow(QWidget *parent, ydChannelData *channel, const QList<PlaybackLocalFile> &files,
                             LocalFileMap &chosen)
{
    // Nothing is shown and `chosen` stays as it was; -1 is also returned for an empty file list,
    // not just for a null channel.
    if (!channel || files.isEmpty())
        return -1;
    // The window lists index rows; these copies live as long as it does.
    std::vector<std::unique_ptr<YdLocalRecordFileInfo>> rows;
    // Row i is built from files.at(i). The lookup after the dialog depends on the two lists
    // keeping the same order.
    QList<YdLocalRecordFileInfo *> list;
    for (const PlaybackLocalFile &f : files) {
        auto r = std::make_unique<YdLocalRecordFileInfo>();
        r->groupDevId = quint64(f.groupDevId);
        r->channelId = quint64(f.channelId);
        r->filePath = f.filePath;
        r->saveTime = f.SaveTime;
        r->saveStartTime = f.SaveStartTime;
        r->startTime = f.StartTime;
        r->endTime = f.EndTime;
        r->complete = f.valid();
        r->factory = f.factory;
        r->recordType = f.recordType;
        list << r.get();
        // Moving the unique_ptr does not move the row itself, so the raw pointer already put in
        // `list` stays valid.
        rows.push_back(std::move(r));
    }
    auto *content = new widget_localplayback_downloadrecord_file;
    content->setChannelFiles(channel, list);
    Dialog_Base frame(content, languageText(kBackupTitle), parent);
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    if (result == 1)
        for (auto it = content->destinationMap.cbegin(); it != content->destinationMap.cend(); ++it) {
            // The map holds row pointers, so the position of the pointer leads back to the
            // caller's file.
            const int i = list.indexOf(it.value());
            if (i >= 0)
                chosen.insert(it.key(), files.at(i));
        }
    return result;
}
