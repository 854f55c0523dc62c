#pragma once
// The live alarm list's pop-up windows: the one alarm pop-up window inside
// its dialog frame and the full-screen alarm video. Each is made hidden on
// its first use (not while the program starts) and kept; the list's pop-up
// linkage shows them through the hooks this object installs.

#include "alarmvideonewscreen.h"
#include "dialog_base.h"
#include "ydalarmvideofullscreen.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

struct AlarmListHooks;

class AlarmPopupHost : public QObject {
    Q_OBJECT
public:
    explicit AlarmPopupHost(const AlarmPopupOptions &options = {}, QObject *parent = nullptr);
    ~AlarmPopupHost() override;

    // Points the list's pop-up, full-screen and channel-release hooks here.
    void install(AlarmListHooks &hooks);

    // Made on the first call; null after closePopupWindows().
    AlarmVideoNewScreen *window() const;
    Dialog_Base *dialog() const;
    YdAlarmVideoFullScreen *fullScreen() const;

    // An alarm with pop-up linkage: the entry joins the window; a hidden
    // frame is shown and the window shows the alarm's channel.
    void showPopup(ydChannelData *channel, const alarm_modelitem *row, const QJsonObject &json);
    void showFullScreen(ydChannelData *channel);
    // A face or plate hit of the live face list.
    void showAiAlarmDetails(ydChannelData *channel, const QJsonObject &json);
    // The list released the channel's alarm session.
    void removeChannel(ydChannelData *channel);
    // Main window close: both windows go; later calls do nothing.
    void closePopupWindows();

    // Whether a pop-up may open now (the main window is registered).
    std::function<bool()> mayPopup;

private:
    void hideDialog();
    // Make the pop-up window in its frame, or the full-screen window, once
    // (never again after the close).
    void makeWindow() const;
    void makeFullScreen() const;

    AlarmPopupOptions m_options;
    bool m_closed = false;
    mutable QPointer<Dialog_Base> m_dialog;
    mutable QPointer<AlarmVideoNewScreen> m_window;
    mutable QPointer<YdAlarmVideoFullScreen> m_fullScreen;
    mutable bool m_windowMade = false;
    mutable bool m_fullScreenMade = false;
};
