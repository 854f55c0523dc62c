#pragma once
// The topology page of the managed PoE switches. Its view asks every online
// switch for its broadcast report; the page merges the replies into one model
// (switches, their ports, the devices behind each port), takes one switch as
// the root, derives a tree of nodes by level and lays it out as node and
// link items under a hidden-until-first-reply top node.
#include "ydtoporecords.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class ydGraphicsScene;
class ydGraphicsView;
class ydLineItem;
class ydRectItem;

class YdNetTopology : public QWidget {
    Q_OBJECT
public:
    using PortKey = QPair<QString, int>; // (switch MAC, port number)
    static constexpr int kFirstRequestMs = 500;
    static constexpr int kZoomStart = 50, kZoomMin = 43, kZoomMax = 75;
    // What the operator is told when a switch's broadcast reply did not come,
    // was refused, or was not a report.
    static constexpr int kTextNoAnswer = 2405, kTextReadFailed = 1397, kTextBadReply = 2384;
    // The failure text of one broadcast reply (`res` its transport result),
    // 0 for a good report.
    static int broadcastFailure(const QJsonObject &reply, int res);

    explicit YdNetTopology(QWidget *parent = nullptr);
    ~YdNetTopology() override;

    // The devices attached directly on ports 1 to `count` of the switch
    // with `mac`, by port.
    QMap<int, YdTopoPortDevice> portDevices(const QString &mac, int count) const;

    ydGraphicsView *view() const { return m_view; }
    ydGraphicsScene *scene() const { return m_scene; }
    ydRectItem *topNode() const { return m_topNode; }
    ydRectItem *root() const { return m_root; }
    QString rootKey() const { return m_rootKey; }
    bool awaitingFirst() const { return m_awaitingFirst; }
    int zoomSteps() const { return m_zoomSteps; }
    const QMap<QString, YdTopoSwitchEntry> &switches() const { return m_switches; }
    const QMap<PortKey, QList<YdTopoPortDevice *>> &portDeviceLists() const { return m_portDevices; }
    const QMap<PortKey, YdTopoPortDevice *> &links() const { return m_links; }
    const QMap<int, QList<ydRectItem *>> &levels() const { return m_levels; }
    ydRectItem *placedNode(const QString &key) const { return m_placed.value(key); }

public slots:
    void slotZoom(int value);
    void setShowPath(ydRectItem *nvr, ydRectItem *ipc, bool flag);
    void setRestoreView();
    void OnAnalyseSwitchRes(QJsonObject obj, DeviceIteminfo *pdev, int res);
    void OnclearSceneRes();
    void ResettoMap(ydRectItem *setitem);
    void ResetGetTop();
    void setLevelNum();
    // The devices of the device list show the names the operator gave them
    // there, not the ones the switches report; a rename in the list shows
    // at once.
    void takeListedNames();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void LevelRelation(ydRectItem *node, int level, int parentPort, const QString &parentKey);
    bool addDeviceNode(const YdTopoPortDevice &record, int level, const QString &parentKey, int parentPort);
    bool hasPolledSwitch(const QList<YdTopoPortDevice *> &list) const;
    QList<YdTopoPortDevice *> getApproachingSw(const QList<YdTopoPortDevice *> &list, const QString &source) const;
    void dropFartherSwitches(const QString &candidate, const QString &source, QStringList &candidates) const;
    QStringList devicesTowards(const QString &source, const QString &switchMac) const;
    int uplinkPort(const QString &switchMac, const QString &other) const;
    void junctionWithSwitches(ydRectItem *node, int level, int port, const QList<YdTopoPortDevice *> &switches,
                              const QList<YdTopoPortDevice *> &between);
    void junctionWithoutSwitches(ydRectItem *node, int level, int port, const QList<YdTopoPortDevice *> &devices);
    ydRectItem *newJunction(ydRectItem *node, int level, int port);
    void collectDevices(ydRectItem *junction, int level, const QList<YdTopoPortDevice *> &devices, bool skipSwitches,
                        QList<YdTopoOtherDevice *> &collected);
    void placeChild(ydRectItem *child, ydRectItem *parent, bool compact, bool animate);
    void spreadSiblings(ydRectItem *node, int type);
    void layoutLevel(int level);
    bool zoomBy(int step);
    // The first drawing the page shows is scaled down to fit the view (never
    // up) and centred in it; later drawings keep the operator's zoom and pan.
    void fitFirstDrawing();
    ydRectItem *newNode(int kind, const QString &name, const QString &text, const QString &key);
    YdTopoPortDevice *ownPort(const YdTopoPortDevice &record);
    YdTopoOtherDevice *ownOther(const YdTopoOtherDevice &record);
    void releaseModel();
    // The device list's name of the device with `mac`, else `reported`.
    static QString listedName(const QString &mac, const QString &reported);

    ydGraphicsView *m_view = nullptr;
    ydGraphicsScene *m_scene = nullptr;
    ydGraphicsScene *m_pathScene = nullptr;
    ydRectItem *m_topNode = nullptr;
    ydRectItem *m_root = nullptr;
    QString m_rootKey;
    bool m_awaitingFirst = true;
    QPointer<ydLineItem> m_rootLink;
    QMap<ydRectItem *, int> m_childCounts;
    int m_zoomSteps = kZoomStart;
    bool m_fitPending = true;

    QMap<QString, YdTopoSwitchEntry> m_switches;
    QMap<PortKey, QList<YdTopoPortDevice *>> m_portDevices;
    QMap<PortKey, YdTopoPortDevice *> m_links;
    QMap<int, QList<ydRectItem *>> m_levels;
    QMap<QString, ydRectItem *> m_placed;

    // What the page owns: every record of the current model, and every node
    // it made (drawn ones go with the drawing, the others at the next clear).
    QList<YdTopoPortDevice *> m_portRecords;
    QList<YdTopoOtherDevice *> m_otherRecords;
    QList<QPointer<ydRectItem>> m_nodes;
    qint64 m_backgroundKey = 0;
};
