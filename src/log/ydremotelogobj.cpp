#include "ydremotelogobj.h"

#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "devicelogparse.h"
#include "httpobj.h"
#include "thread_handover.h"
#include "wrapper_api.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"
#include "ydlogbaseclass.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

namespace {

// Connection protocols recorded at login.
constexpr int kProtocolMedia = 2;
// Bit of the first word of "ControlBitArray" that offers the SDK JSON log query.
constexpr int kJsonLogQueryBit = 23;
constexpr int kControlBitArray = 4;

QJsonObject timeObject(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return {{"year", d.year()}, {"month", d.month()}, {"day", d.day()},
            {"hour", c.hour()}, {"minute", c.minute()}, {"second", c.second()}};
}

bool supportsJsonLogQuery(const DeviceIteminfo *d)
{
    const YdDevParamWrap *p = d->paramWrap();
    return p && (p->isHttpApi || p->testControlBit(kControlBitArray, kJsonLogQueryBit));
}

// The end of an SDK query's answer, posted from the SDK's thread to the
// object. It owns its rows until the GUI thread takes them, so an answer
// that is never handled (the page went) frees them.
class AnswerDoneEvent : public QlogEvent {
public:
    AnswerDoneEvent(const QList<YdLogBaseClass *> &rows, QObject *receiver, quint64 search)
        : QlogEvent(QlogEvent::kType, rows, receiver), search(search) {}
    ~AnswerDoneEvent() override { qDeleteAll(logs); }
    const quint64 search;
};

} // namespace

// The receiver of one parameter-page search: the answer carries nothing that
// names its search, so each search gets its own receiver, and a dropped
// search's receiver goes (with whatever was posted to it).
class YdRemoteLogObj::ParamTicket : public QObject {
public:
    explicit ParamTicket(YdRemoteLogObj *owner) : QObject(owner), m_owner(owner) {}

protected:
    void customEvent(QEvent *e) override { m_owner->paramAnswer(e); }

private:
    YdRemoteLogObj *m_owner;
};

YdRemoteLogObj::YdRemoteLogObj(QObject *receiver) : QObject(receiver), m_receiver(receiver) {}

YdRemoteLogObj::~YdRemoteLogObj()
{
    stopQuery();
    dropParamTicket();
    if (ydDevWrap *w = ydDevWrap::instance())
        w->removeReceiver(this);
    // Rows of an answer that never completed were never handed on.
    qDeleteAll(m_records);
}

QByteArray YdRemoteLogObj::sdkQueryText(const QDateTime &start, const QDateTime &end, int mainTypeCode)
{
    const QJsonObject data{{"StartTime", QJsonObject{{"time", timeObject(start)}}},
                           {"EndTime", QJsonObject{{"time", timeObject(end)}}},
                           {"MainType", mainTypeCode},
                           {"SubType", 0}};
    return QJsonDocument(QJsonObject{{"msgType", "LOG_getlogInfo"}, {"data", data}}).toJson();
}

QString YdRemoteLogObj::paramQueryText(const QDateTime &start, const QDateTime &end, int mainTypeCode)
{
    QJsonObject inner{{"MainType", mainTypeCode}, {"SubType", 0}};
    const QDateTime ends[] = {start, end};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject t = timeObject(ends[i]);
        for (auto it = t.begin(); it != t.end(); ++it)
            inner.insert(it.key() + QString::number(i + 1), it.value());
    }
    const QJsonObject message{{"data", QString::fromUtf8(QJsonDocument(inner).toJson())},
                              {"type", kParamQueryType},
                              {"message", kParamMessageId}};
    return QString::fromUtf8(QJsonDocument(message).toJson());
}

QJsonObject YdRemoteLogObj::httpBody(const QDateTime &start, const QDateTime &end, int mainTypeIndex)
{
    const QJsonObject data{{"start_date", formatDate(start.date(), QStringLiteral("MM/dd/yyyy"))},
                           {"end_date", formatDate(end.date(), QStringLiteral("MM/dd/yyyy"))},
                           {"start_time", formatTime(start.time(), QStringLiteral("hh:mm:ss"))},
                           {"end_time", formatTime(end.time(), QStringLiteral("hh:mm:ss"))},
                           {"main_type", devicelog::httpMainTypeName(mainTypeIndex)},
                           {"sub_type", "All"}};
    return {{"version", "1.0"}, {"data", data}};
}

bool YdRemoteLogObj::searchLogs(const QDateTime &start, const QDateTime &end, int mainTypeCode,
                                DeviceIteminfo *device, int mainTypeIndex)
{
    // A query of the previous search still running is stopped first: its
    // chunks must not land among the new rows.
    cancel();
    m_device = device;
    if (!device)
        return false;
    connect(device, &DeviceIteminfo::sendRemoteLog, this, &YdRemoteLogObj::ParseRomoteObj);
    m_deviceName = device->m_name;

    if (device->m_portType == kProtocolMedia) {
        ydDev *dev = device->connection();
        if (!dev)
            return false;
        if (supportsJsonLogQuery(device)) {
            const QByteArray text = sdkQueryText(start, end, mainTypeCode);
            async_param_record record{};
            record.json = text.constData();
            record.json_length = text.size();
            record.callback = &YdRemoteLogObj::remoteLogCallback;
            record.user = this;
            m_queryHandle = dev->startQueryParamJson(record);
            m_pending = m_queryHandle != 0;
            return m_pending;
        }
        m_paramTicket = new ParamTicket(this);
        dev->queryParam(paramQueryText(start, end, mainTypeCode), kParamMessageId, m_paramTicket);
        m_pending = true;
        return true;
    }
    httpObj *http = device->httpClient();
    if (!http)
        return false;
    m_pending = http->postJson(QStringLiteral("/API/Maintenance/Log/Search"), httpBody(start, end, mainTypeIndex),
                               kHttpIndex, kHttpTimeoutS, -1);
    return m_pending;
}

void YdRemoteLogObj::cancel()
{
    stopQuery();
    {
        std::lock_guard<std::mutex> g(m_recordsMutex);
        qDeleteAll(m_records);
        m_records.clear();
        ++m_search;   // an SDK answer already posted is dropped
    }
    if (m_device)
        disconnect(m_device, &DeviceIteminfo::sendRemoteLog, this, &YdRemoteLogObj::ParseRomoteObj);
    dropParamTicket();
    m_device = nullptr;
    m_pending = false;
}

void YdRemoteLogObj::dropParamTicket()
{
    if (!m_paramTicket)
        return;
    if (ydDevWrap *w = ydDevWrap::instance())
        w->removeReceiver(m_paramTicket);
    delete m_paramTicket;   // an answer already posted to it goes with it
    m_paramTicket = nullptr;
}

void YdRemoteLogObj::finishEarly()
{
    if (!m_pending)
        return;
    stopQuery();
    QList<YdLogBaseClass *> arrived;
    {
        std::lock_guard<std::mutex> g(m_recordsMutex);
        arrived.swap(m_records);
    }
    cancel();
    deliver(arrived, false, true);
}

void YdRemoteLogObj::remoteLogCallback(const char *data, unsigned length, void *user)
{
    auto *self = static_cast<YdRemoteLogObj *>(user);
    if (!self || !data)
        return;
    QList<YdLogBaseClass *> rows;
    const bool over = devicelog::parseSdkChunk(data, length, self->m_deviceName, &rows);
    std::lock_guard<std::mutex> g(self->m_recordsMutex);
    self->m_records += rows;
    if (over) {
        // The rows travel with the event, handed over as the thread
        // sanitizer sees it; the GUI thread hands them on.
        zez::postEvent(self, new AnswerDoneEvent(self->m_records, self->m_receiver, self->m_search));
        self->m_records.clear();
    }
}

void YdRemoteLogObj::ParseRomoteObj(int index, QJsonObject obj, int res)
{
    Q_UNUSED(index);
    if (!m_pending)
        return; // the search it answers was dropped
    qDebug() << "device log reply, rows:" << obj.value(QLatin1String("data")).toObject().value(QLatin1String("log")).toArray().size();
    // A refusal, an error status or no answer in time: the rows it may
    // carry are shown, and the search is reported failed.
    const bool failed = res != 0 || obj.value(QLatin1String("result")).toString() != QLatin1String("success");
    QList<YdLogBaseClass *> rows = devicelog::parseHttpReply(obj, m_device ? m_device->m_name : QString());
    m_pending = false;
    deliver(rows, false, failed);
}

void YdRemoteLogObj::customEvent(QEvent *e)
{
    if (e->type() == QlogEvent::kType) {
        // The SDK query is complete; the answer of an earlier search that
        // was already on its way is dropped.
        auto *done = dynamic_cast<AnswerDoneEvent *>(e);
        if (!done)
            return;
        {
            std::lock_guard<std::mutex> g(m_recordsMutex);
            if (done->search != m_search)
                return;
        }
        stopQuery();
        QList<YdLogBaseClass *> rows;
        rows.swap(done->logs);
        m_pending = false;
        deliver(rows, false, false);
        return;
    }
}

void YdRemoteLogObj::paramAnswer(QEvent *e)
{
    if (int(e->type()) != ydParamQueryResult)
        return;
    auto *result = static_cast<QDevDataEvent *>(e);
    if (result->msgId != kParamMessageId || !m_pending)
        return;
    // The ticket goes once its answer is in; it is not deleted inside its
    // own event.
    if (m_paramTicket) {
        if (ydDevWrap *w = ydDevWrap::instance())
            w->removeReceiver(m_paramTicket);
        m_paramTicket->deleteLater();
        m_paramTicket = nullptr;
    }
    bool refused = false;
    QList<YdLogBaseClass *> rows =
        devicelog::parseParamReply(result->payload(), m_device ? m_device->m_name : QString(), &refused);
    m_pending = false;
    deliver(rows, false, refused);
}

void YdRemoteLogObj::deliver(QList<YdLogBaseClass *> records, bool post, bool failed)
{
    if (!m_receiver) {
        qDeleteAll(records);
        return;
    }
    if (post) {
        auto *e = new QlogEvent(QlogEvent::kType, records, m_receiver);
        e->failed = failed;
        zez::postEvent(m_receiver, e);
        return;
    }
    QlogEvent e(QlogEvent::kType, records, m_receiver);
    e.failed = failed;
    QCoreApplication::sendEvent(m_receiver, &e);
}

void YdRemoteLogObj::stopQuery()
{
    if (!m_queryHandle)
        return;
    if (m_device)
        if (ydDev *dev = m_device->connection())
            dev->stopQueryParamJson(m_queryHandle);
    m_queryHandle = 0;
}
