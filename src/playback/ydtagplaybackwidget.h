#pragma once
// The tag list dialog: the Tag tab's tags on the left (the tab's own model,
// shared), how long to play before and after a tag, and one embedded
// one-window playback on the right. The operator plays, renames, deletes and
// downloads tags here. Renames and deletes go to the recorder through the
// device record's HTTP client; the tab, told of the pending name and tag
// index, updates the shared model when the reply is good. The dialog only
// stops its playback and ends its wait on every reply.

#include "playbackdownloads.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>

class DeviceIteminfo;
class QGridLayout;
class QLabel;
class QTableView;
class Widget_Playback_Fisheye;
class YdClientSvgPushBtn;
class YdTagdelegate;
class YdXPComboBox;
class tagInfoModel;
class ydChannelData;
class ydTreeModel;
class ydWaitingDialog;

class YdTagPlayBackWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // `tree` finds a tag's channel (not owned).
    explicit YdTagPlayBackWidget(ydTreeModel *tree, QWidget *parent = nullptr);
    ~YdTagPlayBackWidget() override;

    void setTagModel(tagInfoModel *model, DeviceIteminfo *device, int row);
    void playRange(ydChannelData *channel, const QDateTime &begin, const QDateTime &end);

    // ---- the parts, for the tab and the tests ----
    Widget_Playback_Fisheye *playback() const { return m_playback; }
    QTableView *table() const { return m_table; }
    YdXPComboBox *preCombo() const { return m_pre; }
    YdXPComboBox *postCombo() const { return m_post; }
    YdClientSvgPushBtn *playButton() const { return m_play; }
    ydWaitingDialog *waiting() const { return m_waiting; }
    int currentTagIndex() const { return m_currentTag; }
    QString lastName() const { return m_lastName; }
    // Seconds before and after a tag that a play covers.
    int preSeconds() const;
    int postSeconds() const;
    // The range a play of a tag covers (not clipped to the tag's day).
    static void playRangeOf(const QDateTime &tag, int pre, int post, QDateTime &begin, QDateTime &end);

signals:
    void sendRecSuccess(bool bres);
    void sendModify(QString TagName, int Row);
    void SendBackupByTimeSig(ClipMap vec_, bool);

public slots:
    void OperateResult(int Row, int Col = 5);

private slots:
    void AnalyDelTag(int index, QJsonObject obj, int res);
    void AnalyModify(int index, QJsonObject obj, int res);
    void resetPlayVideo();
    void downLoadVideo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    ydChannelData *channelOf(quint64 deviceKey, int chNum, int filter) const;
    void toast(int textId, const QString &arg = QString());
    bool postSet(const QJsonObject &data, int index);
    void showWaitingHere();

    ydTreeModel *m_tree;
    QPointer<tagInfoModel> m_model;
    QPointer<DeviceIteminfo> m_device;
    YdTagdelegate *m_delegate = nullptr;
    int m_currentTag = -1;
    QString m_lastName;
    bool m_hoverCleared = false;

    QGridLayout *m_grid = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_preLabel = nullptr;
    QLabel *m_postLabel = nullptr;
    YdXPComboBox *m_pre = nullptr;
    YdXPComboBox *m_post = nullptr;
    YdClientSvgPushBtn *m_play = nullptr;
    Widget_Playback_Fisheye *m_playback = nullptr;
    ydWaitingDialog *m_waiting = nullptr;
};
