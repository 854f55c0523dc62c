#pragma once
// The window in which the Event tab plays one row: a playback window with a
// row of its own. Device records are searched over the row's search window
// and played over the row's range; a local file is played directly. It
// reports once whether something plays, and its download button asks the
// tab to back the row up.

#include "playbacktimerows.h"
#include "widget_event_playback.h"

#include <QPointer>

class DeviceIteminfo;
class QPushButton;
class Widget_Playback_Video;

class EventRecordWindow : public EventRecordPlayer {
    Q_OBJECT
public:
    explicit EventRecordWindow(QWidget *parent = nullptr);
    ~EventRecordWindow() override;

    void setPlayMode(int mode) override { m_mode = mode; }
    void setTimeRange(const QDateTime &begin, const QDateTime &end) override;
    void stopPlayback() override;
    void hideSidePanel() override {}
    void setRemoteSource(bool remote) override { m_remote = remote; }
    void searchRecFile(ydChannelData *channel, int flag, const QDateTime &begin, const QDateTime &end,
                       bool mainStream) override;
    void playLocalRecord(ydChannelData *channel, const recordInfo &record, const QDateTime &begin,
                         const QDateTime &end, const YdLocalRecordFileInfo *file) override;
    void seekTo(int position) override;
    QString channelTitle() const override;
    bool foundCopy(const QDateTime &begin, const QDateTime &end, FoundCopy &out) const override;

    Widget_Playback_Video *video() const { return m_video; }
    PlaybackTimeRows *rows() { return &m_rows; }
    QPushButton *downloadButton() const { return m_download; }

protected:
    void customEvent(QEvent *event) override;

private:
    void stopSearch();
    void report(bool ok);

    int m_mode = 2;
    bool m_remote = true;
    bool m_reported = false;
    bool m_mainStream = true;
    QDateTime m_begin, m_end, m_searchBegin, m_searchEnd;
    ydChannelData *m_channel = nullptr;
    QPointer<DeviceIteminfo> m_device;
    void *m_search = nullptr;
    quintptr m_serial = 0;
    Widget_Playback_Video *m_current = nullptr;
    Widget_Playback_Video *m_video = nullptr;
    PlaybackTimeRows m_rows;
    QPushButton *m_download = nullptr;
};
