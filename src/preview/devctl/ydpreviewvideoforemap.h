#pragma once
// A small framed live video of one channel, with an optional title line (the
// channel name) and a control bar that shows while the mouse is over it.
// Used by the alarm video screens (alarm style: title, no fixed size) and
// the switch topology's camera preview (dialog style, small fixed size). All
// stream work is the live video widget's.

#include <QFrame>
#include <QPointer>

class PreviewVideo;
class QLabel;
class YdVideoControlBar;
class ydChannelData;

class YdPreviewVideoForEmap : public QFrame {
    Q_OBJECT
public:
    YdPreviewVideoForEmap(ydChannelData *channel, QWidget *parent = nullptr, bool smallSize = false,
                          bool alarmStyle = false);
    ~YdPreviewVideoForEmap() override;

    void setChannel(ydChannelData *channel);
    void stopPreview();
    void setTitleVisible(bool visible);

    PreviewVideo *video() const { return m_video; }
    ydChannelData *channel() const { return m_channel; }
    QLabel *titleLabel() const { return m_title; }
    YdVideoControlBar *controlBar() const { return m_bar; }

public slots:
    void closeChannel(ydChannelData *channel, bool bModify = false);
    void enlargeWidget();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBar();

    PreviewVideo *m_video = nullptr;
    ydChannelData *m_channel = nullptr;
    QLabel *m_title = nullptr;
    YdVideoControlBar *m_bar = nullptr;
    bool m_closed = false;
};
