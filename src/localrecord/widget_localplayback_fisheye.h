#pragma once
// The fisheye view of the local playback page: one larger cell beside the
// fisheye mode picker, with its own control bar and one-row time line. It
// takes over a page cell's channel, files, window number and time; leaving
// it stops its cell and tells the page where it stopped.

#include "widget_dialogbase.h"

#include <QPointer>

class Widget_LocalPlayback_TimeCtrl;
class Widget_LocalPlayback_Video;
class YdClientSvgPushBtn;
class YdFisheyeModeWidget;
class YdLocalIndexObject;

class Widget_LocalPlayback_Fisheye : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Text { SlowTip = 246, PlayTip = 190, PauseTip = 175, StopTip = 266, FastTip = 82, SingleTip = 244,
                LeaveTip = 219, SoundTip = 253, CaptureTip = 30, RecordTip = 204 };

    explicit Widget_LocalPlayback_Fisheye(QWidget *parent = nullptr);
    ~Widget_LocalPlayback_Fisheye() override;

    void setVideo(Widget_LocalPlayback_Video *source);

    Widget_LocalPlayback_Video *cell() const { return m_cell; }
    Widget_LocalPlayback_TimeCtrl *timeLine() const { return m_timeCtrl; }
    YdFisheyeModeWidget *modePicker() const { return m_picker; }
    YdClientSvgPushBtn *button(const QString &objectName) const;
    int currentMode() const { return m_mode; }
    // The picture a button shows now.
    static QString iconOf(YdClientSvgPushBtn *b);

signals:
    void restoreRequest();
    void setCurTime(const QString &curTime);

public slots:
    void playOrPause();

protected:
    void showEvent(QShowEvent *event) override;

private:
    YdClientSvgPushBtn *makeButton(const char *name, int tip, const char *icon, QSize iconSize);
    void setIcon(YdClientSvgPushBtn *b, const QString &icon);
    void showSpeed(int index);
    void setPlayLook(bool pauseLook);
    void leave();
    void toggleSound();

    int m_mode = 0;
    YdLocalIndexObject *m_holder = nullptr;
    Widget_LocalPlayback_Video *m_cell = nullptr;
    Widget_LocalPlayback_TimeCtrl *m_timeCtrl = nullptr;
    YdFisheyeModeWidget *m_picker = nullptr;
    QList<YdClientSvgPushBtn *> m_buttons;
};
