#pragma once
// The live alarm list's pop-up windows: the one alarm pop-up window inside
// its dialog frame and the full-screen alarm video. Made once, hidden; the
// list's pop-up linkage shows them through the hooks this object installs.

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

    AlarmVideoNewScreen *window() const { return m_window; }
    Dialog_Base *dialog() const { return m_dialog; }
    YdAlarmVideoFullScreen *fullScreen() const { return m_fullScreen; }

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

    QPointer<Dialog_Base> m_dialog;
    QPointer<AlarmVideoNewScreen> m_window;
    QPointer<YdAlarmVideoFullScreen> m_fullScreen;
};
