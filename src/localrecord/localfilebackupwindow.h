#pragma once
// The local backup window over a remote playback window's local files, as
// the basic tab's Download asks for it in local record mode: the files the
// operator chose, keyed by their destinations; the frame's result (1 when
// they are to be backed up).

#include "playbacklocalfile.h"

#include <QList>

class QWidget;
class ydChannelData;

int runLocalFileBackupWindow(QWidget *parent, ydChannelData *channel, const QList<PlaybackLocalFile> &files,
                             LocalFileMap &chosen);
