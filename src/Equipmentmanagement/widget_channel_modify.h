#pragma once
// Whether the camera on a channel is a fixed (gun) or a dome (ball) camera;
// the tree draws the channel with the matching icon. The choice is stored
// with the channel's row, so it survives a restart.

#include "widget_dialogbase.h"

#include <QPointer>

class QPushButton;
class QRadioButton;
class ydChannelData;

class widget_channel_modify : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit widget_channel_modify(ydChannelData *channel, QWidget *parent = nullptr);

    QRadioButton *m_radiogun = nullptr;
    QRadioButton *m_radioball = nullptr;
    QPushButton *m_btnSave = nullptr;

private:
    void save();

    // The tree may drop the channel while the dialog is open (its device
    // came back with fewer channels).
    QPointer<ydChannelData> m_channel;
};
