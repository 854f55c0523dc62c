#pragma once
// The one talk status bar of the program: a small frameless bar that floats
// over the live wall while a talk runs, naming the device or channel talked
// to (and a broadcast's progress), with a stop button. Device talk of the
// live page and the channel and IP-speaker talks of the cells share it.

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class DeviceIteminfo;
class QLabel;
class QToolButton;
class ydChannelData;

class previewTalkWidgetPrvate : public QWidget {
    Q_OBJECT
public:
    explicit previewTalkWidgetPrvate(QWidget *parent = nullptr);
    // The label shows the text elided in the middle; its tooltip keeps it whole.
    void setText(const QString &text);
    QToolButton *showButton() const { return m_pBtntalkshow; }
    QToolButton *stopButton() const { return m_pBtntalkstop; }
    QLabel *label() const { return m_label; }

signals:
    void closeTalkBtnClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QToolButton *m_pBtntalkshow = nullptr;
    QToolButton *m_pBtntalkstop = nullptr;
    QLabel *m_label = nullptr;
};

class previewTalkWidget : public QObject {
    Q_OBJECT
public:
    static previewTalkWidget *instance();

    // Device talk: switches an IPC's siren off first under the half-duplex
    // build option, then shows the device's name.
    void setDevice(DeviceIteminfo *device);
    // Channel talk or broadcast: switches the channel's siren off, shows
    // the channel's name.
    void setChannel(ydChannelData *channel);
    void setBroadcastProgress(int played, int total);
    void showOver(QWidget *wall);
    void hideBar();
    void place();
    void followWindow(QWidget *window);

    bool isBarVisible() const;
    QWidget *barParent() const;
    previewTalkWidgetPrvate *bar() const { return m_bar; }
    DeviceIteminfo *device() const { return m_device; }
    ydChannelData *channel() const { return m_channel; }
    int playedCount() const { return m_played; }
    QString iconName() const { return m_iconName; }
    QString text() const { return m_text; }

public slots:
    void UpdatePos();
    void closeTalk();

signals:
    void closetalkSig();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    previewTalkWidget();
    void rebuild();
    void applyText(const QString &text);
    void applyIcon(const QString &name);
    void postSirenOff(DeviceIteminfo *device, int channelIndex);

    QPointer<previewTalkWidgetPrvate> m_bar;
    QString m_iconName;
    QString m_text;
    DeviceIteminfo *m_device = nullptr;
    ydChannelData *m_channel = nullptr;
    int m_played = 0;
    QMetaObject::Connection m_moveConnection;
};
