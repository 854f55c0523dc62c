#pragma once
// The event pop-up of one edition's search tab: the event as a table row,
// how many seconds before and after it to play, a play button and an
// embedded one-window player that plays the widened event window.

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableWidget;
class Widget_Playback_Fisheye;
class YdClientSvgPushBtn;
class ydChannelData;

class YdFacePlaybackPopWidget : public QWidget {
    Q_OBJECT
public:
    YdFacePlaybackPopWidget(ydChannelData *channel, QDateTime begin, QDateTime end, QWidget *parent = nullptr);
    ~YdFacePlaybackPopWidget() override;

    // Stops the player and searches [begin - before, end + after].
    void PlayVideo();
    // Later searches of the open pop-up report nothing more.
    void detachRecSuccess();

    QTableWidget *table() const { return m_table; }
    QComboBox *beforeBox() const { return m_precombox; }
    QComboBox *afterBox() const { return m_nextcombox; }
    YdClientSvgPushBtn *playButton() const { return m_playbtn; }
    Widget_Playback_Fisheye *player() const { return m_player; }

signals:
    void sendRecSuccess(bool bres);

private:
    QTableWidget *m_table = nullptr;
    QLabel *m_prelab = nullptr, *m_nextlab = nullptr;
    QComboBox *m_precombox = nullptr, *m_nextcombox = nullptr;
    YdClientSvgPushBtn *m_playbtn = nullptr;
    Widget_Playback_Fisheye *m_player = nullptr;
    ydChannelData *m_channel = nullptr;
    QDateTime m_begin, m_end;
};
