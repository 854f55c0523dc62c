#pragma once
// The column of live recognition cards beside the live wall: every face,
// plate and human/vehicle alarm the AI hub feeds becomes a card at the top,
// newest first, at most 200. A card's context menu adds the snapshot to a
// library, edits the matched entry, shows the record or plays back the video
// around the event; while a menu or dialog is open the list holds the hub's
// feed back so that the cards do not move under the user.

#include "livefacealarm.h"

#include <QHash>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>

class DeviceIteminfo;
class Dialog_Base;
class FaceOperateObj;
class PreViewFaceListItem;
class QScrollBar;
class Widget_Playback_Fisheye;
class YdWidgetAction;
class ydPopMenuWidget;
struct LPInfo;

class PreViewFaceList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 200;
    // Request indexes of the plate add and modify requests.
    static constexpr int kPlateAddIndex = 224;
    static constexpr int kPlateModifyIndex = 228;
    // Shortest event video searched, in seconds.
    static constexpr int kShortestEventVideo = 10;
    static constexpr int kHttpOk = 200;

    // `hub` is the program's AI hub whose feed the list shows (may be null).
    explicit PreViewFaceList(QWidget *parent = nullptr, FaceOperateObj *hub = nullptr);
    ~PreViewFaceList() override;

    FaceOperateObj *hub() const;
    PreViewFaceListItem *currentCard() const;
    const LiveFaceAlarm &currentAlarm() const { return m_currentAlarm; }
    PreViewFaceListItem *cardAt(int row) const;
    // The menu entries offered for the current card, in menu order.
    QList<YdWidgetAction *> menuActions() const;
    YdWidgetAction *modifyAction() const { return m_modify; }
    YdWidgetAction *addAction() const { return m_add; }
    YdWidgetAction *detailsAction() const { return m_details; }
    YdWidgetAction *videoAction() const { return m_video; }
    ydPopMenuWidget *menu() const;
    static Dialog_Base *eventVideoDialog();

    // The plate request body of `record` for `groupId`.
    static QJsonObject plateRequestBody(const LPInfo &record, qint64 groupId);
    // The search window of an event: at least 10 seconds, widened evenly
    // (the odd second on both sides).
    static void eventVideoWindow(quint32 start, quint32 end, QDateTime &from, QDateTime &to);

    void insertCard(PreViewFaceListItem *card);
    void sendPlateRequest(const LPInfo &record, qint64 groupId, bool add);
    void openEventVideo();

signals:
    void mouseMoveinList();
    void mouseMoveoutList();

public slots:
    void receiveAlarm(const LiveFaceAlarm &alarm);
    // A report as the device sent it, its pictures as base64 text.
    void receiveFaceAlarm(const QJsonObject &obj) { receiveAlarm(LiveFaceAlarm(obj)); }
    void removeFaceListByDev(DeviceIteminfo *dev);
    void slotAdd();
    void slotModifyInfo();
    void slotShowInfo();
    void analysisDataInfo(int index, QJsonObject obj, int res);
    void openFisheyeVideo(bool b);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void removeRow(int row);
    void fitCardWidth(PreViewFaceListItem *card);
    void updateScrollBarWidth();
    bool editPlate(LPInfo *record, DeviceIteminfo *dev, bool addMode, qint64 groupId);
    DeviceIteminfo *currentDevice() const;
    void dropPendingPlayer();

    QPointer<PreViewFaceListItem> m_currentCard;
    QPointer<ydPopMenuWidget> m_menu;
    LiveFaceAlarm m_currentAlarm;
    QPointer<FaceOperateObj> m_hub;
    // The event video's player still searching its recordings.
    QPointer<Widget_Playback_Fisheye> m_pendingPlayer;
    YdWidgetAction *m_modify = nullptr;
    YdWidgetAction *m_add = nullptr;
    YdWidgetAction *m_details = nullptr;
    YdWidgetAction *m_video = nullptr;
    QList<YdWidgetAction *> m_menuActions;
    QScrollBar *m_vbar = nullptr;
    int m_scrollBarWidth = 0;
    // The last right press held the feed back and no menu has answered it yet.
    bool m_pressHeld = false;
    // Plate requests still out, by device: their answers reach the list even
    // after the operator pressed a card of another device.
    QHash<DeviceIteminfo *, int> m_plateWaits;
};
