#pragma once
// The small player of the alarm event page: the picture of an alarm's clip,
// which starts the clip from its local file when clicked, and a four-button
// bar (play/pause, stop, snapshot, open in the video window) shown over the
// bottom edge while the mouse is over the playing video.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class Widget_Video;
class YdClientSvgPushBtn;
class YdFacePicWidget;
struct YdPlayDrawInfo;

class YdAlarmControlBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    explicit YdAlarmControlBar(QWidget *parent = nullptr);
    ~YdAlarmControlBar() override;

    // Paused shows the play picture, running the pause picture.
    void setPaused(bool paused);

    YdClientSvgPushBtn *playButton() const { return m_play; }
    YdClientSvgPushBtn *stopButton() const { return m_stop; }
    YdClientSvgPushBtn *captureButton() const { return m_capture; }
    YdClientSvgPushBtn *fullScreenButton() const { return m_fullScreen; }

signals:
    void playOrPauseReq();
    void stopReq();
    void captureReq();
    void fullScreenReq();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    YdClientSvgPushBtn *m_play = nullptr;
    YdClientSvgPushBtn *m_stop = nullptr;
    YdClientSvgPushBtn *m_capture = nullptr;
    YdClientSvgPushBtn *m_fullScreen = nullptr;
};

class YdAlarmPlayBackWidget : public QWidget {
    Q_OBJECT
public:
    enum PlayState { Playing = 0, Paused = 1, Stopped = 2 };
    enum Family { OwnPlayer = 0, HikvisionPlayer = 1, DahuaPlayer = 2, Unreadable = 5 };
    static constexpr int kPictureMs = 500;

    explicit YdAlarmPlayBackWidget(QWidget *parent = nullptr);
    // Closes a session still open, so that no player callback reaches a
    // destroyed player.
    ~YdAlarmPlayBackWidget() override;

    // Stops, keeps the clip's path and shows its picture (the file beside it
    // with the suffix "png"), waiting for it while it is not written yet.
    void setFile(const QString &path);
    QString file() const { return m_path; }
    // The picture beside a clip.
    static QString clipPicturePath(const QString &clip);
    // "strategy" of every open: 1, 2 or 0 by the build's options.
    static void setOpenStrategy(int strategy);

    int playState() const { return m_state; }
    int family() const { return m_family; }
    bool hasSession() const { return m_session != nullptr; }
    YdAlarmControlBar *controlBar() const { return m_bar; }
    YdFacePicWidget *stillPicture() const { return m_picture; }
    Widget_Video *video() const { return m_video; }
    QTimer *pictureTimer() { return &m_pictureTimer; }

public slots:
    int getFileFactory(QString file);
    void play();
    void stop();
    void capture();
    void fullScreen();
    void delayshowPic();
    int changePlayState(QString type);

signals:
    void videoFullScreen(QString path);
    void sendalarmlocalplaymsgsig(unsigned char msg);

protected:
    void customEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void recvalarmlocalplaymsgsig(unsigned char msg);

private:
    static void drawCallback(const YdPlayDrawInfo *info, void *context);
    void placeBar();
    void releaseStatusRelay();

    YdFacePicWidget *m_picture = nullptr;
    Widget_Video *m_video = nullptr;
    QString m_path;
    void *m_session = nullptr;
    // Receives the open session's status texts (see the source).
    QPointer<QObject> m_statusRelay;
    int m_family = OwnPlayer;
    int m_state = Stopped;
    YdAlarmControlBar *m_bar = nullptr;
    QTimer m_pictureTimer;
};
