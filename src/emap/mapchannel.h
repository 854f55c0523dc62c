#pragma once
// The object an online-map page reaches as "context" over the web channel.
// It holds nothing: what the page calls is passed on to the owning view as a
// signal, what the owner sends reaches the page as a signal the page listens
// to, and the provider keys and script hosts come from the settings.

#include <QJsonObject>
#include <QObject>
#include <QVariant>

class MapChannel : public QObject {
    Q_OBJECT
    // Where the pages load the providers' scripts from (HTTPS hosts, with an
    // optional port): settings, so that a site can point at its own mirror.
    Q_PROPERTY(QString firstProviderHost READ firstProviderHost CONSTANT)
    Q_PROPERTY(QString secondProviderHost READ secondProviderHost CONSTANT)
public:
    explicit MapChannel(QObject *parent = nullptr);

    static QString firstProviderHost();
    static QString secondProviderHost();
    // The key the page of provider `type` (0 first, 1 second) loads its
    // script with.
    static QString mapKey(int type);
    // The UI text an alert of the page becomes.
    static int alertTextId(const QString &msg);
    // `text` as a JavaScript string literal, quotes included.
    static QString jsString(const QString &text);
    // The page call that centres the map on (x longitude, y latitude) at
    // `zoom`, the numbers written in full.
    static QString centerAndScaleScript(double x, double y, double zoom);

public slots:
    void ProcessEmapObjectPress(int ID);
    void ProcessEmapObjectDBPress(int ID);
    void removeMarker(QString name, int ID);
    void modifyMarker(int ID);
    void onMarkerDragEnd(QVariant v);
    void InitLoadEmap();
    void ChangeEmapCenterAndScale(QVariant v);
    void getSearchLocation();
    void LoadMapJS(int type);
    void alert(QString msg);

signals:
    // Towards the page.
    void markerDropSig(QJsonObject data);
    void removeMarkerSig(int ID);
    void modifyMarkerSig(QJsonObject data);
    void removeAllMarkSig();
    void sendAlarmSig(int alarmType, int ID);
    void clearAllAlarmSig();
    void sendMapKey(QString key);
    void setVisibleSig(int ID, bool visible);

    // Towards the owner.
    void ProcessEmapObjectPressRecv(int ID);
    void ProcessEmapObjectDBPressRecv(int ID);
    void removeMarkerRecv(QString name, int ID);
    void modifyMarkerRecv(int ID);
    void onMarkerDragEndRecv(double lng, double lat, quint64 id);
    void LoadEmapRecv();
    void ChangeEmapCenterAndScaleRecv(QVariant v);
    void getSearchLocationRecv();
};
