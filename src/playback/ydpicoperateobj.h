#pragma once
// The picture search of devices reached only through the maker's SDK: one
// page of 30 pictures at a time as a "PIC_getPicture" message over the
// device's SDK HTTP-client session. The device record hands every answer
// whose "MsgId" names picture playback to this object (event kind 1034,
// delivered synchronously); a successful answer replaces the page list and
// tells the picture tab how many pictures matched. An answer that came over
// another recorder's session than the one searched (a late answer of an
// earlier search) changes nothing. There is one for the
// whole program (the service locator's); devices of the web API are
// searched by the tab itself.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DeviceIteminfo;

class YdPicOperateObj : public QObject {
    Q_OBJECT
public:
    explicit YdPicOperateObj(QObject *parent = nullptr);
    ~YdPicOperateObj() override;

    // The program's one object: the last one made that still lives.
    static YdPicOperateObj *programObject();

    void setSearchParams(const QString &startTime, const QString &endTime, const QJsonArray &channels,
                         quint64 typeBits, DeviceIteminfo *device);
    // The tab's name for the same.
    void setSearch(const QString &startTime, const QString &endTime, const QJsonArray &channels, quint64 typeBits,
                   DeviceIteminfo *device)
    {
        setSearchParams(startTime, endTime, channels, typeBits, device);
    }
    // Sends the search for page `page` (0 first); true when the device took it.
    bool requestPicturePage(int page);

    const QList<QJsonObject> &pictures() const { return m_pictures; }
    int total() const { return m_total; }
    DeviceIteminfo *device() const;
    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }
    QJsonArray channels() const { return m_channels; }
    quint64 typeBits() const { return m_typeBits; }

signals:
    void updatePlayBackPicForPageReq(int total);

protected:
    void customEvent(QEvent *event) override;

private:
    QList<QJsonObject> m_pictures;
    int m_total = 0;
    QString m_startTime;
    QString m_endTime;
    QJsonArray m_channels;
    quint64 m_typeBits = 0;
    QPointer<DeviceIteminfo> m_device;
};
