#pragma once
// The operator's player for single local video files: the program's own
// recordings, AVI and MP4 files and the native files of Hikvision and Dahua
// recorders. It keeps a list of files and plays one at a time through a
// local playback session of the device layer, with pause, stop, eight
// speeds besides normal, single frames, a seek slider, snapshots, sound,
// a digital zoom dragged with the mouse and fisheye dewarping. The main
// window owns one inside a dialog frame; pages open files in it through
// the main window.

#include "widget_dialogbase.h"

#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTimer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QModelIndex;
class QSlider;
class QFrame;
class Widget_Video;
class YdClientSvgPushBtn;
class YdFisheyeModeWidget;
class YdVolumeWidget;
class ydBaseLineEdit;
class ydPlayerListItem;
struct YdPlayDrawInfo;

// What the customer build changes in the player.
struct FilePlayerOptions {
    int strategy = 0;            // "strategy" of every open: 1, 2 or 0
    bool fisheyeButton = true;   // the fisheye button is offered
    bool shadedRows = false;     // list rows on a grey background
};

class Widget_Menu_OpenVideo : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Menu_OpenVideo(QWidget *parent = nullptr, const FilePlayerOptions &options = FilePlayerOptions());
    ~Widget_Menu_OpenVideo() override;

    // Puts one file into the list (ignored when listed already) and, with
    // autoplay and nothing open, plays it.
    void addFile(const QString &path, bool autoplay);

    // Play states: 0 playing, 1 stopped, 2 paused, 3 speed changed or single frame.
    void setPlayState(int state);

    // ---- what the window shows and holds, for its owner and tests ----
    int playState() const { return m_playState; }
    int speedIndex() const { return m_speed; }
    int fileType() const { return m_fileType; }
    bool isOpen() const { return m_playID != nullptr; }
    void *session() const { return m_playID; }
    // What the open session's status texts carry as their user value; null
    // while no file is open.
    void *statusTag() const { return m_statusTag; }
    bool soundOpen() const { return m_soundOpen; }
    bool zoomMode() const { return m_zoomMode; }
    bool singleFrame() const { return m_singleFrame; }
    bool fisheyeShown() const { return m_fisheyeShown; }
    QRect zoomRect() const { return m_zoomRect; }
    QRect dragRect() const { return m_dragRect; }
    QString playedTime() const { return m_playedTime; }
    QString beginTime() const { return m_beginTime; }
    QString endTime() const { return m_endTime; }
    quint32 totalSeconds() const { return m_totalSeconds; }
    QStringList listedFiles() const { return m_fileWidgets.keys(); }
    ydPlayerListItem *entryOf(const QString &path) const { return m_fileWidgets.value(path); }
    QListWidgetItem *itemOf(const QString &path) const;
    QString storedPassword(QListWidgetItem *item) const { return m_passwords.value(item); }
    // The view area last sent to the player (left, top, right, bottom as fractions).
    QRectF lastViewArea() const { return m_lastViewArea; }
    QListWidget *listWidget() const { return m_list; }
    QSlider *slider() const { return m_slider; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *speedLabel() const { return m_speedLabel; }
    Widget_Video *videoWidget() const { return m_video; }
    ydBaseLineEdit *searchEdit() const { return m_search; }
    YdFisheyeModeWidget *fisheyePanel() const { return m_fisheyePanel; }
    YdVolumeWidget *volumeWidget() const { return m_volumeWidget; }
    YdClientSvgPushBtn *button(const QString &objectName) const;
    QTimer *positionTimer() { return &m_positionTimer; }
    QTimer *searchTimer() { return &m_searchTimer; }

signals:
    void sendplaymsg(unsigned char msg);

public slots:
    void videoSliderPressed();
    void videoSliderReleased(int value);
    void videoSliderReleased();
    void hideListWidget();
    void itemDoubleClicked(QListWidgetItem *item);
    void stop();
    void play(QListWidgetItem *listitem, QString password);
    void play(QListWidgetItem *listitem);
    void play();
    void pause();
    void slow();
    void fast();
    void single_step();
    void sound();
    void capture();
    void OnTimer();
    void SelectFileDir();
    void clearAllItems();
    void zoom();
    void addNewFile();
    void hideOrShowFishDlg();
    void setFisheyeModeRsp(int mode);
    void recvplaymsg(unsigned char msg);
    void closeRsp();
    void setVolumeResp(int value);
    void setSoundResp(bool bOpen);
    void itemEnterEvent(QModelIndex index);
    void remoteCurItemWidget(QWidget *widget);
    void SearchItem();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildForm();
    YdClientSvgPushBtn *makeButton(const char *name, int tip, const QString &icon, bool svg = false);
    void openFile(QListWidgetItem *item, const QString &password);
    void askPassword(QListWidgetItem *item);
    QString pathOf(QListWidgetItem *item) const;
    int sendOperation(const QString &operation);
    int sendSpeed(int previous);
    void showPosition(const QString &played);
    void seekTo(double fraction);
    void sendViewArea(const QRect &region);
    void finishZoom();
    bool zoomMouse(QEvent *event);
    bool fisheyeMouse(QEvent *event);
    void fishControl(const QString &flag, QPoint at, int delta, bool wheel);
    void closeVolume();
    void publishDrawState();
    static void drawCallback(const YdPlayDrawInfo *info, void *context);
    QString qualifyingDrop(const QMimeData *mime) const;

    // Members in the order the window keeps them.
    int m_sliderPos = 0;
    int m_fileType = 0;
    int m_speed = 5;
    quint32 m_totalSeconds = 0;
    int m_playState = 1;
    bool m_listHidden = true;
    bool m_restartTimer = false;
    bool m_dragging = false;
    bool m_soundOpen = false;
    bool m_zoomMode = false;
    bool m_pausedBySlot = false;
    bool m_singleFrame = false;
    bool m_fisheyeShown = false;
    QRect m_dragRect;
    QRect m_zoomRect;
    QPoint m_lastPoint, m_pressPoint;
    QString m_endTime, m_beginTime;
    QString m_playedTime;
    QMap<QString, ydPlayerListItem *> m_fileWidgets;
    QTimer m_positionTimer;
    QTimer m_searchTimer;
    QListWidgetItem *m_playingItem = nullptr;

    YdClientSvgPushBtn *m_addBtn = nullptr, *m_dirBtn = nullptr, *m_clearBtn = nullptr, *m_showBtn = nullptr;
    YdClientSvgPushBtn *m_slowBtn = nullptr, *m_playBtn = nullptr, *m_stopBtn = nullptr, *m_fastBtn = nullptr;
    YdClientSvgPushBtn *m_stepBtn = nullptr, *m_fishBtn = nullptr, *m_soundBtn = nullptr, *m_zoomBtn = nullptr;
    YdClientSvgPushBtn *m_captureBtn = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QSlider *m_slider = nullptr;
    Widget_Video *m_video = nullptr;
    ydBaseLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    YdFisheyeModeWidget *m_fisheyePanel = nullptr;
    QFrame *m_buttonPanel = nullptr;

    void *m_playID = nullptr;
    void *m_statusTag = nullptr;
    QMap<QListWidgetItem *, QString> m_passwords;
    YdVolumeWidget *m_volumeWidget = nullptr;
    bool m_volumeShown = false;

    FilePlayerOptions m_options;
    QRectF m_lastViewArea{0, 0, 1, 1};
};

// The frame the main window owns: made on first use, the file (when one is
// named) added with autoplay, then the frame is activated, raised and run.
void openFileInPlayer(const QString &path, QWidget *mainWindow, const FilePlayerOptions &options);
