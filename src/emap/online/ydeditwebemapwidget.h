#pragma once
// An online map in a web view: the editor on the map configuration page
// (channels and maps dropped onto it, markers moved, edited and deleted) and
// the read-only view of the monitoring and tracking pages (alarm animations,
// clicks). It talks to its page through a MapChannel and keeps every change
// in the maps model. The map pages reach it through yd::onlinemaps::View.

#include "onlinemaps.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QWebEngineView>
#include <functional>

class MapChannel;
class QMimeData;
class QWebChannel;
class YdEmap;
class YdEmapObject;
class YdEMapsModel;
class alarm_modelitem;
class ydChannelData;
class ydTreeModel;

class YdEditWebEmapWidget : public QWebEngineView, public yd::onlinemaps::View {
    Q_OBJECT
public:
    // The object editor: edits `copy` in place, true when the operator
    // confirmed. The map pages install the picture maps' object dialog.
    using ObjectEditor = std::function<bool(YdEmapObject *copy, QWidget *parent)>;
    static void setObjectEditor(ObjectEditor editor);
    // The question of a marker's deletion: true when confirmed.
    using Confirm = std::function<bool(const QString &question, QWidget *parent)>;
    static void setConfirm(Confirm confirm);

    YdEditWebEmapWidget(int kind, QWidget *parent, bool editable, YdEMapsModel *maps, ydTreeModel *tree = nullptr);
    ~YdEditWebEmapWidget() override;

    static QString pageUrl(int kind);
    // Registers the pages' resources (kept in a static library).
    static void registerPages();

    void setCurrentEmap(YdEmap *map) override;
    void clearCurrentEmap() override;
    void saveStateToDB() override;
    void deleteEmapObject(YdEmapObject *object) override;
    void applyHotSpotVisibility() override;
    void locateChannel(quint64 channelID) override;
    void refreshEmapObject(YdEmapObject *object, int change) override;

    // What a drop of `mime` from `source` at `pos` places on the map; false
    // when nothing (the drop events' handler, open to synthetic drops).
    bool handleDrop(const QMimeData *mime, QObject *source, const QPoint &pos);

    QJsonObject markerRecord(const YdEmapObject *object) const;
    bool markerVisible(const YdEmapObject *object) const;

    YdEmap *currentEmap() const override { return m_currentEmap; }
    QList<YdEmapObject *> objects() const override { return m_objects; }
    YdEmapObject *selectedObject() const { return m_selected; }
    MapChannel *mapChannel() const { return m_context; }
    bool isEditable() const override { return m_editable; }
    int kind() const override { return m_kind; }
    bool pageLoaded() const override { return m_pageLoaded; }

    QWidget *widget() override { return this; }
    void setCameraShown(bool shown) override { showCamera = shown; }
    void setDomeCameraShown(bool shown) override { showDomeCamera = shown; }
    void onObjectPressed(QObject *receiver, std::function<void(quint8 type, quint64 channelID)> call) override;
    void onHotSpotDoubleClicked(QObject *receiver, std::function<void(ydChannelData *channel)> call) override;

    bool showCamera = true;
    bool showDomeCamera = true;

public slots:
    void ProcessEmapObjectPress(int ID);
    void ProcessEmapObjectDBPress(int ID);
    void removeMarker(QString name, int ID);
    void modifyMarker(int ID);
    void onMarkerDragEnd(double lng, double lat, quint64 id);
    void InitWebEmap();
    void AlarmAnimation(alarm_modelitem *alarm, quint64 chID) override;
    void processClearAllAlarmReq() override;
    void changeEmapInfo(QVariant v);

signals:
    void pressEmaoObjectReq(quint8 type, quint64 channelID);
    void hotSpotDbClicked(ydChannelData *ch);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void YdEmapDeletedSlot(QObject *object);

private:
    YdEmapObject *findObject(int ID) const;
    YdEmapObject *actedObject(int ID) const;
    void storeDroppedObject(YdEmapObject *object, const QVariant &answer);
    void forgetDroppedObject(YdEmapObject *object);
    void toast(const QString &text) const;
    // The alarm `kind` (-1: none) on the first marker of the channel.
    void showAlarm(quint64 chID, int kind);

    const bool m_editable;
    const int m_kind;
    bool m_savePending = true;
    bool m_pageLoaded = false;
    YdEmap *m_currentEmap = nullptr;
    YdEmapObject *m_selected = nullptr;
    QList<YdEmapObject *> m_objects;
    QWebChannel *m_channel = nullptr;
    MapChannel *m_context = nullptr;
    int m_highlighted = -1;
    // A page loading for the current map has no markers yet: the alarms of
    // that time wait here (channel -> kind of its last started alarm) and are
    // shown once the page has them.
    bool m_awaitingPage = false;
    QMap<quint64, int> m_pendingAlarms;
    QPointer<YdEMapsModel> m_maps;
    QPointer<ydTreeModel> m_tree;
};
