#pragma once
// The voice-prompt schedule of one face or plate entry on a recorder: up to
// twelve daily periods, each with a prompt the recorder stores and plays, and
// the audio outputs that play them. Every request goes over the recorder's
// web API; the recorder plays the prompts itself.

#include "lpinforecord.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <functional>

class Dialog_Base;
class QHBoxLayout;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class Widget_VoicePrompts_set;

namespace voiceprompt {

// Request indexes of the dialogs; their replies come back with them.
enum Request { Range = 212, Get = 213, Upload = 214, Remove = 215, Transform = 216, Exit = 217 };

// The control fields every request carries, by the caller's mode (1 face,
// 2 plate, otherwise a plain prompt set).
QJsonObject controlFields(int mode, const QString &plate);

// What the dialogs use of the world outside them; tests put their own in.
struct Hooks {
    // Shows a toast (the toast service by default).
    std::function<void(const QString &text, bool success)> toast;
    // Runs a nested dialog frame modally and gives its result (exec by default).
    std::function<int(Dialog_Base &frame)> runModal;
    // Chooses the files of an import (the file dialog by default).
    std::function<QStringList(QWidget *parent)> chooseFiles;
    // How often a prompt command on the wire is checked for a reply the web
    // client dropped without answering, in ms (0: a little over the request
    // time-out).
    int lostReplyCheckMs = 0;
};
Hooks &hooks();
void showToast(const QString &text, bool success);
int runModal(Dialog_Base &frame);

} // namespace voiceprompt

// One period of the schedule.
class TimeList : public QWidget {
    Q_OBJECT
public:
    TimeList(int index, bool hasPrompt, QWidget *parent = nullptr);

    void setPeriod(const QTime &start, const QTime &end);
    QPair<QTime, QTime> period() const;
    int index() const { return m_index; }
    QString indexText() const { return m_indexText; }
    bool hasPrompt() const { return m_hasPrompt; }
    QString playUrl() const { return m_playUrl; }
    void setPlayUrl(const QString &url) { m_playUrl = url; }
    // Whether the upload reply about to be handed over is the one that ends
    // an upload (a text, or a file's last packet): only that one changes the
    // prompt; the packets before it leave the period as it was.
    void setUploadEnds(bool ends) { m_uploadEnds = ends; }
    QMediaPlayer *player() const { return m_player; }

    QPushButton *removeButton() const { return m_btnRemove; }
    QTimeEdit *startEdit() const { return m_start; }
    QTimeEdit *endEdit() const { return m_end; }
    QToolButton *setButton() const { return m_btnSet; }
    QToolButton *clearButton() const { return m_btnClear; }
    QToolButton *soundButton() const { return m_btnSound; }

public slots:
    void Parserhttpespond(int index, QJsonObject obj, int res);

signals:
    void timeItemRemove(QWidget *widget);
    void btnSetRequest();
    void btnSoundRequest(int index);
    void SendHttpInfoToSubWidget(int index, QJsonObject obj, int res);
    void ChangeVoiceStatus(bool status);

private:
    void setPromptShown(bool has);
    void play();

    int m_index = 0;
    QString m_indexText;
    QString m_playUrl;
    QMediaPlayer *m_player = nullptr;
    bool m_hasPrompt = false;
    bool m_uploadEnds = true;
    QPushButton *m_btnRemove = nullptr;
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    QToolButton *m_btnSet = nullptr;
    QToolButton *m_btnClear = nullptr;
    QToolButton *m_btnSound = nullptr;
};

class Widget_VoicePrompts : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kBaseHeight = 48;
    static constexpr int kRowHeight = 59;
    static constexpr int kMaxRows = 12;

    Widget_VoicePrompts(LPInfoRecord *record, int mode, QWidget *parent = nullptr);
    ~Widget_VoicePrompts() override;

    const QMap<int, TimeList *> &rows() const { return m_rows; }
    int rowCount() const { return m_rowCount; }
    QString promptUrlTemplate() const { return m_urlTemplate; }
    QJsonObject rangeReply() const { return m_rangeReply; }
    QJsonObject getReply() const { return m_getReply; }
    TimeList *currentRow() const { return m_currentRow; }
    // Prompt requests posted and not yet answered, the one on the wire first.
    int queuedRequests() const { return m_queue.size(); }
    QVBoxLayout *periodList() const { return m_periodList; }

    QPushButton *addButton() const { return m_btnAdd; }
    QPushButton *outputButton() const { return m_btnChannel; }
    QPushButton *okButton() const { return m_btnOk; }
    QPushButton *cancelButton() const { return m_btnCancel; }

public slots:
    void onBtnAddClicked();
    void onBtnChannelClicked();
    void onBtnOKClicked();
    void onBtnCancelClicked();
    void timeItemRemoveRespond(QWidget *widget);
    void btnSetRespond();
    void btnSoundRespond(int index);
    void ParseSendJson(int index, QJsonObject obj, int res);
    void SendVoicePromptsReq();

signals:
    // A prompt source dialog was opened for a row (before its modal run).
    void promptSourceOpened(Widget_VoicePrompts_set *dialog);

private:
    struct PendingSet {
        int index = 0;
        QPointer<TimeList> row;
        QJsonObject data;
        bool endsUpload = true;
    };
    TimeList *addRow(int index, bool hasPrompt, const QJsonObject &times, bool connectRemove);
    void connectRow(TimeList *row, bool connectRemove);
    void updateHeight();
    QJsonObject body(const QJsonObject &data) const;
    void post(int index, const QJsonObject &data);
    void queueSet(int index, TimeList *row, const QJsonObject &data, bool endsUpload);
    void sendNextSet();
    void checkLostReply();
    void restoreRecord();

    QHBoxLayout *m_buttonRow = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_periodList = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnChannel = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QMap<int, TimeList *> m_rows;
    int m_rowCount = 0;
    int m_baseHeight = kBaseHeight;
    LPInfoRecord *m_record = nullptr;
    QJsonObject m_getReply;
    QJsonObject m_rangeReply;
    bool m_readFailed = false;   // a failed range or settings reply was told
    QPointer<TimeList> m_currentRow;
    QString m_urlTemplate;
    int m_mode = 0;
    // The record's arrays as the caller gave them; put back unless OK ends
    // the dialog.
    LPInfoRecord m_original;
    bool m_accepted = false;
    // Prompt commands go out one at a time, so that each reply is the answer
    // to the head of this queue and reaches the row that asked.
    QList<PendingSet> m_queue;
    bool m_setOnWire = false;
    // Runs while a prompt command is on the wire: the web client drops its
    // requests without a reply when it gives up on the device's login.
    QTimer m_wireCheck;
};
