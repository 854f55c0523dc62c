#pragma once
// The 30-pixel bar on top of the alarm dock: open, hide, maximise and clear
// the alarm list, switch the alarm sound, choose the pop-up mode, and flash
// while a device exception notice waits. The bar keeps the sound and pop-up
// choices in the settings and reports every click through its signals; the
// main window moves the dock.

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QTimer>

#include <functional>

class QAction;
class QPushButton;
class QSpinBox;
class QToolButton;
class YdClientSvgPushBtn;
class ydPopMenuWidget;
class DevMsgDistributor;
class QSettings;

// Where the bar keeps its choices and what it asks of the program. The
// program installs real ones; tests their own.
struct StatusBarHooks {
    std::function<bool()> soundSetting;
    std::function<void(bool)> storeSound;
    std::function<int()> popupModeSetting;
    std::function<void(int)> storePopupMode;
    std::function<void(bool)> storePopupOn;
    std::function<bool()> deviceLoginMode;
    std::function<bool()> urgentHidden; // the sensor alarm profile hides the urgent button
    // A line along the bar's top (a customer build's); unset: the
    // customer-build flag of the settings decides.
    std::function<bool()> topBorder;
    std::function<void(const QString &)> toast;
    // Runs the full-screen settings page modally (the mode becomes 2 whatever
    // its result).
    std::function<void(QWidget *bar)> runFullScreenSettings;
    std::function<DevMsgDistributor *()> distributor;
};

class Widget_StatusBar : public QFrame {
    Q_OBJECT
public:
    static StatusBarHooks &defaultHooks();

    Widget_StatusBar(bool autoHide, bool listHidden, QWidget *parent = nullptr,
                     const StatusBarHooks &hooks = defaultHooks());

    void setMaxButtonsVisible(bool visible);
    void setPopupButtonVisible(bool visible);
    bool isListHidden() const { return m_listHidden; }
    void setMaximized(bool on) { m_maximized = on; }
    bool isMaximized() const { return m_maximized; }
    bool soundOn() const { return m_soundOn; }
    bool popupOn() const { return m_popupOn; }
    bool autoHide() const { return m_autoHide; }
    bool urgentFlashOn() const { return m_urgentFlashOn; }
    const QTimer &flashTimer() const { return m_flashTimer; }
    // Alarm starts that arrived while the list was hidden, and whether the
    // alarm button shows its lit look now (it blinks while any wait).
    int unseenAlarms() const { return m_unseenAlarms; }
    bool alarmButtonLit() const { return m_alarmLit; }
    const QTimer &alarmFlashTimer() const { return m_alarmFlashTimer; }
    QList<QAction *> popupActions() const { return m_modeActions; }
    // Icon name (skin path below "Alarm/") each button shows now.
    QString iconOf(const QAbstractButton *button) const { return button->property("iconName").toString(); }

    QPushButton *alarmButton() const { return m_alarmButton; }
    QPushButton *eventButton() const { return m_eventButton; }
    QToolButton *clearButton() const { return m_clearButton; }
    QToolButton *soundButton() const { return m_soundButton; }
    QToolButton *popupButton() const { return m_popupButton; }
    QToolButton *urgentButton() const { return m_urgentButton; }
    QToolButton *autoHideButton() const { return m_autoHideButton; }
    QToolButton *maxButton() const { return m_maxButton; }
    YdClientSvgPushBtn *restoreButton() const { return m_restoreButton; }
    QToolButton *hideButton() const { return m_hideButton; }

signals:
    void AlarmClicked();
    void EventClicked();
    void ClearClicked();
    void AutoHideClicked(bool status);
    void MaxClicked();
    void HideClicked(bool status);
    void AlarmSoundClicked(bool bopen);
    void RestoreClicked();
    void AlarmPopupClicked(bool bopen);
    void OpenUrgentAlarm();

public slots:
    void setHide(bool hide);
    void setAutoHide(bool hide);
    void smartPalyBackResp(bool b) { m_smartPlayback = b; }
    void btnMaxClicked();
    void btnAlarmSoundClicked();
    void StartUrgentFlash();
    void btnAlarmClicked();
    void btnEventClicked();
    void btnClearClicked();
    void btnAutoHideClicked();
    void btnHideClicked();
    void btnAlarmPopupClicked();
    void SwitchPopMode();
    void PopMenu();
    // A new alarm start reached the list: while the list is hidden the
    // alarm button counts it and blinks, so the operator sees that alarms
    // wait; opening the list or clearing it ends that.
    void noteNewAlarm();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *toolButton(const QString &icon, int tipText);
    void setIcon(QAbstractButton *button, const QString &name);
    void setUrgentIcon(bool lit);
    // The pop-up button names the mode the menu chose (0 to 2).
    void labelPopupButton(int mode);
    void smartSearchToast();
    void setAlarmLit(bool lit);
    void resetUnseenAlarms();

    StatusBarHooks m_hooks;
    bool m_maximized = false;
    bool m_autoHide;
    bool m_listHidden;
    bool m_soundOn = false;
    bool m_popupOn = false;
    bool m_smartPlayback = false;
    bool m_urgentFlashOn = false;
    int m_unseenAlarms = 0;
    bool m_alarmLit = false;
    QTimer m_alarmFlashTimer;
    ydPopMenuWidget *m_popupMenu = nullptr;
    QList<QAction *> m_modeActions;
    QTimer m_flashTimer;
    QPushButton *m_alarmButton = nullptr;
    QPushButton *m_eventButton = nullptr;
    QToolButton *m_clearButton = nullptr;
    QToolButton *m_soundButton = nullptr;
    QToolButton *m_popupButton = nullptr;
    QToolButton *m_urgentButton = nullptr;
    QToolButton *m_autoHideButton = nullptr;
    QToolButton *m_maxButton = nullptr;
    YdClientSvgPushBtn *m_restoreButton = nullptr;
    QToolButton *m_hideButton = nullptr;
};

// A screen tile of the full-screen settings page.
class ydScreenLabel : public QLabel {
    Q_OBJECT
public:
    explicit ydScreenLabel(QWidget *parent = nullptr);
    void setSelected(bool selected, bool force = false);
    bool isSelected() const { return m_selected; }

signals:
    void sendClickedSig();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selected = false;
};

// The hold time and the screen of the full-screen alarm window. `screens`
// is the number of screens, `current` the screen that shows the page.
class YdFullScreenParamSetting : public QWidget {
    Q_OBJECT
public:
    // Reads and stores "function-customize/AlarmPopupTIME" and
    // "function-customize/AlarmPopupPosition" in `settings`.
    YdFullScreenParamSetting(QSettings *settings, int screens, int current, QWidget *parent = nullptr);
    QSpinBox *spinBox() const { return m_spin; }
    const QMap<int, ydScreenLabel *> &tiles() const { return m_tiles; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // 1 after OK, -1 after Cancel.
    void finished(int result);

private:
    QSettings *m_settings;
    QSpinBox *m_spin = nullptr;
    QMap<int, ydScreenLabel *> m_tiles;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
