#pragma once
// A frameless window that shows the live video of one alarming channel over
// a whole screen for the configured number of seconds.

#include <QTimer>
#include <QWidget>

class PreviewVideoFrameForEmap;
class ydChannelData;

class YdAlarmVideoFullScreen : public QWidget {
    Q_OBJECT
public:
    explicit YdAlarmVideoFullScreen(QWidget *parent = nullptr);

    void showAlarmVideo(ydChannelData *channel);
    void hideAlarmVideo();
    ydChannelData *currentChannel() const;

    PreviewVideoFrameForEmap *preview() const { return m_preview; }
    const QTimer &closeTimer() const { return m_closeTimer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    PreviewVideoFrameForEmap *m_preview;
    QTimer m_closeTimer;
};
