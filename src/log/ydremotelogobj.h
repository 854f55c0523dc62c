#pragma once
// Fetches the log a recorder or camera keeps itself, for a time range and a
// main type, over one of three roads chosen per search: the device HTTP API
// (devices logged in over HTTP or HTTPS), the maker's SDK JSON query whose
// chunks arrive on the SDK's thread, or the device log parameter page. Each
// answer reaches the receiver (the log page) as one QlogEvent, whose
// records the receiver then owns.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <mutex>

class DeviceIteminfo;
class YdLogBaseClass;

class YdRemoteLogObj : public QObject {
    Q_OBJECT
public:
    // Message id of the device log parameter page and its query type.
    static constexpr int kParamMessageId = 160608;
    static constexpr int kParamQueryType = 900;
    // Request index of the HTTP search and its time-out in seconds.
    static constexpr int kHttpIndex = 133;
    static constexpr int kHttpTimeoutS = 20;

    explicit YdRemoteLogObj(QObject *receiver);
    ~YdRemoteLogObj() override;

    // True when a request went out or a query started.
    bool searchLogs(const QDateTime &start, const QDateTime &end, int mainTypeCode, DeviceIteminfo *device,
                    int mainTypeIndex);
    // The SDK's chunk callback; `user` is the object.
    static void remoteLogCallback(const char *data, unsigned length, void *user);

    // The request texts of the two SDK roads.
    static QByteArray sdkQueryText(const QDateTime &start, const QDateTime &end, int mainTypeCode);
    static QString paramQueryText(const QDateTime &start, const QDateTime &end, int mainTypeCode);
    static QJsonObject httpBody(const QDateTime &start, const QDateTime &end, int mainTypeIndex);

    // Drops the search under way: whatever it still brings lands nowhere
    // (the operator moved to another device, tab or search).
    void cancel();
    // The wait for the search under way ended: what arrived is handed on
    // as a failed answer, and anything later lands nowhere. Nothing when no
    // search waits for its answer.
    void finishEarly();
    bool searchPending() const { return m_pending; }

public slots:
    void ParseRomoteObj(int index, QJsonObject obj, int res);

protected:
    void customEvent(QEvent *e) override;

private:
    class ParamTicket;
    void stopQuery();
    void dropParamTicket();
    void paramAnswer(QEvent *e);
    void deliver(QList<YdLogBaseClass *> records, bool post, bool failed);

    QPointer<DeviceIteminfo> m_device;
    quint32 m_queryHandle = 0;
    QString m_deviceName;   // read by the SDK's thread; set before a query starts
    // Rows of the running SDK query; the SDK's thread appends, the GUI
    // thread takes them when the last chunk was seen. A standard mutex: a
    // contended QMutex waits inside Qt, out of the thread sanitizer's sight.
    std::mutex m_recordsMutex;
    QList<YdLogBaseClass *> m_records;
    quint64 m_search = 0;   // counts the searches (under the mutex)
    bool m_pending = false; // a search went out and its answer has not come
    ParamTicket *m_paramTicket = nullptr;   // receiver of the parameter-page search under way
    QObject *m_receiver;
};
