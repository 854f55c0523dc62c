#include "webwritefile.h"

#include "sdk_facade.h"
#include "webwire.h"
#include "yd_clock.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddiskworkthread.h"
#include "ydjson.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QMetaType>

#include <map>
#include <mutex>
#include <vector>

Q_DECLARE_METATYPE(Json::Value)

namespace {
constexpr int kReplyBuffer = 2097152;

// The imports waiting for their answer, by ticket. The SDK's reply callback
// names its import by the ticket (its user pointer), so that the answer of an
// import that has ended (answered, timed out, its device logged out, its
// transfer object gone) finds nothing and goes nowhere.
struct WaitingImport {
    webWriteFile *owner;
    int msgId;
};
// Guards the map and the import state of every webWriteFile; never held
// while calling a device.
std::mutex g_transferLock;
std::map<quint64, WaitingImport> g_imports;
std::atomic<quint64> g_lastTicket{0};

std::string compact(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

Json::Value allFailed(const Json::Value &channels)
{
    Json::Value status(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < ydjson::items(channels) && i < Json::ArrayIndex(webWriteFile::kMaxChannels); ++i)
        status.append(-1);
    Json::Value out;
    out["Status"] = status;
    return out;
}

// Runs `use` with the device object only while it exists: destroying an
// object of the device layer's registry waits for a use in progress, and a
// use after that finds it gone. An object outside the registry (serial 0)
// is used as given.
bool withDevice(ydDev *device, quint64 serial, const std::function<void(ydDev *)> &use)
{
    if (!device)
        return false;
    if (serial == 0) {
        use(device);
        return true;
    }
    return yd_dev_use(device, serial, [&](devBase *) { use(device); });
}

void stopQuery(ydDev *device, quint64 serial, quint32 handle)
{
    if (handle)
        withDevice(device, serial, [handle](ydDev *d) { d->stopQueryParamJson(handle); });
}
} // namespace

webWriteFile::webWriteFile(QObject *parent) : QObject(parent), m_worker(new ydDiskWorkThreadWrap(this))
{
    qRegisterMetaType<Json::Value>("CPPJSON");
    qRegisterMetaType<Json::Value>("Json::Value");
    connect(this, &webWriteFile::fileFishSig, this, &webWriteFile::fileFishSlot, Qt::QueuedConnection);
    connect(this, &webWriteFile::chFileFishSig, this, &webWriteFile::chFileFishSlot, Qt::QueuedConnection);
    m_query = [](void *session, const char *request, char *reply, int size) {
        return sdk_query_param(0, session, request, reply, size);
    };
    m_replyCheck.setInterval(kCheckPeriodMs);
    connect(&m_replyCheck, &QTimer::timeout, this, &webWriteFile::checkReplyTime);
    m_worker->startWork(0, threadCallback(), false);
}

webWriteFile::~webWriteFile()
{
    stopWorker();
    ydDev *device = nullptr;
    quint64 serial = 0;
    quint32 handle = 0;
    {
        std::lock_guard<std::mutex> g(g_transferLock);
        for (auto it = g_imports.begin(); it != g_imports.end();)
            it = it->second.owner == this ? g_imports.erase(it) : std::next(it);
        m_importTicket = 0;
        std::swap(handle, m_handle);
        device = m_importDevice;
        serial = m_importSerial;
    }
    stopQuery(device, serial, handle);
}

void webWriteFile::stopWorker()
{
    // The job in hand runs to its end; later ones are dropped.
    if (m_worker && m_worker->isRunning())
        m_worker->exitThread();
}

void webWriteFile::startExport(const Json::Value &request, int msgId, int, void *session, ydDev *device)
{
    Transfer t;
    t.msgId = msgId;
    t.request = request;
    t.session = session;
    t.device = device;
    t.serial = device ? yd_dev_serial(device) : 0;
    enqueue(std::move(t));
}

void webWriteFile::startImport(const Json::Value &request, int msgId, int, ydDev *device)
{
    Transfer t;
    t.import = true;
    t.msgId = msgId;
    t.request = request;
    t.device = device;
    t.serial = device ? yd_dev_serial(device) : 0;
    enqueue(std::move(t));
}

void webWriteFile::enqueue(Transfer t)
{
    if (!m_running) {
        run(std::move(t));
        return;
    }
    if (m_waiting.size() < kMaxWaiting) {
        m_waiting << std::move(t);
        return;
    }
    // The page learns that this one did nothing; the running one goes on.
    qDebug() << "parameter file transfer refused: too many waiting";
    refuse(t);
}

void webWriteFile::refuse(const Transfer &t)
{
    const Json::Value &data = ydjson::at(t.request, "data");
    Json::Value refused;
    if (t.import) {
        refused = allFailed(ydjson::at(data, "ChArr"));
    } else {
        refused["Failed"] = Json::Value(Json::arrayValue);
        refused["Success"] = Json::Value(Json::arrayValue);
        const Json::Value &channels = ydjson::at(data, "Channel");
        for (Json::ArrayIndex i = 0; i < ydjson::items(channels) && i < Json::ArrayIndex(kMaxChannels); ++i)
            refused["Failed"].append(ydjson::at(channels, i));
    }
    emit sendResultSig(t.msgId, refused);
}

void webWriteFile::run(Transfer t)
{
    t.ticket = ++g_lastTicket;
    m_running = true;
    m_runningImport = t.import;
    m_runningId = t.msgId;
    m_runningTicket = t.ticket;
    m_runningDevice = t.device;
    // The job holds its own copy of the request: nothing the GUI thread does
    // meanwhile changes what it reads.
    if (t.import) {
        m_importFailed = allFailed(ydjson::at(ydjson::at(t.request, "data"), "ChArr"));
        {
            std::lock_guard<std::mutex> g(g_transferLock);
            m_importTicket = t.ticket;
            m_importDevice = t.device;
            m_importSerial = t.serial;
            m_handle = 0;
            m_importResult = m_importFailed;
            g_imports[t.ticket] = WaitingImport{this, t.msgId};
        }
        m_importStartMs = yd::Clock::instance().monotonicMs();
        m_replyCheck.start();
        m_worker->postWork([this, t] { importJob(t); });
    } else {
        m_worker->postWork([this, t] { exportJob(t); });
    }
}

void webWriteFile::exportJob(const Transfer &t)
{
    const Json::Value &data = ydjson::at(t.request, "data");
    const Json::Value &channels = ydjson::at(data, "Channel");
    const Json::Value &names = ydjson::at(data, "fileName");
    const std::string folder = ydjson::string_or(ydjson::at(data, "filePath"));
    Json::Value failed(Json::arrayValue), success(Json::arrayValue);
    const Json::ArrayIndex n = qMin<Json::ArrayIndex>(ydjson::items(channels), kMaxChannels);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        int ch = 0;
        if (!ydjson::to_int(ydjson::at(channels, i), ch, 0, kMaxChannels - 1))
            continue;
        // The device logged out: what is left of the transfer is not done.
        if (m_exportDropped == t.ticket) {
            failed.append(ch);
            continue;
        }
        Json::Value inner;
        inner["data"]["Channel"].append(ch);
        inner["msgType"] = "getIpcParam";
        inner["Async"] = i == 0;
        Json::Value req;
        req["message"] = 429;
        req["type"] = 900;
        req["data"] = compact(inner);
        std::vector<char> reply(kReplyBuffer, '\0');
        const std::string text = compact(req);
        int result = -1;
        const auto ask = [&] { result = m_query(t.session, text.c_str(), reply.data(), int(reply.size()) - 1); };
        if (t.device)
            withDevice(t.device, t.serial, [&](ydDev *) { ask(); });
        else
            ask();
        if (result != 0) {
            failed.append(ch);
            continue;
        }
        const std::string name = ydjson::string_or(ydjson::at(names, i));
        if (folder.empty())
            continue;
        // Only a plain file name inside the folder the operator chose.
        const QString base = QString::fromStdString(name);
        if (base.isEmpty() || base.contains('/') || base.contains('\\') || base == "." || base == "..") {
            failed.append(ch);
            continue;
        }
        QString path = QString::fromStdString(folder);
        if (!path.endsWith('/'))
            path += '/';
        path += base;
        if (writeChannelFile(path, reply.data())) {
            success.append(ch);
            emit chFileFishSig(ch);
        } else {
            failed.append(ch);
        }
    }
    Json::Value result;
    result["Failed"] = failed;
    result["Success"] = success;
    m_exportResult = result;
    emit fileFishSig(t.msgId, t.ticket);
}

bool webWriteFile::writeChannelFile(const QString &path, const char *reply)
{
    QByteArray bytes;
    if (!webwire::channelFileBlob(reply, std::strlen(reply), kMaxBlob, &bytes))
        return false;
    // The blob goes into a temporary file beside the target, which takes its
    // name only when the whole blob is written: a refused answer or a short
    // write leaves a file of an earlier export as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    const bool ok = f.commit();
    qDebug() << "write path:" << path << "len:" << bytes.size() << (ok ? "" : "not saved");
    return ok;
}

void webWriteFile::importJob(const Transfer &t)
{
    const Json::Value &data = ydjson::at(t.request, "data");
    const Json::Value &channels = ydjson::at(data, "ChArr");
    const QString path = QString::fromStdString(ydjson::string_or(ydjson::at(data, "filePath")));
    const std::string name = ydjson::string_or(ydjson::at(data, "fileName"));
    QFile f(path);
    // Nothing to send: the page learns at once that no channel took it.
    if (path.isEmpty() || name.empty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxBlob ||
        ydjson::items(channels) == 0 || ydjson::items(channels) > Json::ArrayIndex(kMaxChannels) || !t.device) {
        emit fileFishSig(t.msgId, t.ticket);
        return;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.size() != f.size()) {
        emit fileFishSig(t.msgId, t.ticket);
        return;
    }
    Json::Value req;
    for (const Json::Value &c : channels)
        req["data"]["Channel"].append(c);
    Json::Value &info = req["data"]["Info"];
    info = Json::Value(Json::arrayValue);
    for (char b : bytes)
        info.append(int(qint8(b)));
    req["msgType"] = "setIpcParam";
    req["Async"] = true;
    m_importJson = QByteArray::fromStdString(compact(req));
    async_param_record rec{};
    rec.json = m_importJson.constData();
    rec.json_length = m_importJson.size();
    rec.callback = &webWriteFile::onImportReply;
    rec.user = reinterpret_cast<void *>(uintptr_t(t.ticket));
    bool waiting = false; // the query runs, or the import ended meanwhile
    withDevice(t.device, t.serial, [&](ydDev *d) {
        {
            std::lock_guard<std::mutex> g(g_transferLock);
            if (m_importTicket != t.ticket) {
                waiting = true;
                return;
            }
        }
        const quint32 h = d->startQueryParamJson(rec);
        bool ended = false;
        {
            // The answer may have come, or the import timed out or lost its
            // device, before the start returned: its query then ends here.
            std::lock_guard<std::mutex> g(g_transferLock);
            ended = m_importTicket != t.ticket;
            if (!ended)
                m_handle = h;
        }
        if (ended && h)
            d->stopQueryParamJson(h);
        waiting = ended || h != 0;
    });
    // Not started (or the device object is gone): the all-failed status now.
    if (!waiting)
        emit fileFishSig(t.msgId, t.ticket);
}

void webWriteFile::onImportReply(const char *text, unsigned length, void *user)
{
    const quint64 ticket = quint64(reinterpret_cast<uintptr_t>(user));
    Json::Value v;
    bool success = false;
    if (text && length > 0 && ydjson::parse(text, size_t(length), v) && v.isObject()) {
        const Json::Value &data = ydjson::at(v, "data");
        success = ydjson::string_or(ydjson::at(v, "result")) != "failed" && data.isObject() &&
                  ydjson::string_or(ydjson::at(data, "result")) == "success";
    }
    std::lock_guard<std::mutex> g(g_transferLock);
    const auto it = g_imports.find(ticket);
    // Answered already, or no longer waited for.
    if (it == g_imports.end())
        return;
    const WaitingImport w = it->second;
    g_imports.erase(it);
    if (success)
        w.owner->m_importResult = v["data"];
    emit w.owner->fileFishSig(w.msgId, ticket);
}

void webWriteFile::fileFishSlot(int msgID, quint64 ticket)
{
    // Only the running transfer ends; the end of one that ended already
    // (timed out, its device gone) is dropped.
    if (!m_running || ticket != m_runningTicket || msgID != m_runningId)
        return;
    if (!m_runningImport) {
        emit sendResultSig(msgID, m_exportResult);
    } else {
        Json::Value result;
        ydDev *device = nullptr;
        quint64 serial = 0;
        {
            std::lock_guard<std::mutex> g(g_transferLock);
            g_imports.erase(ticket);
            m_importTicket = 0;
            result = m_importResult;
            m_importResult = Json::Value();
            device = m_importDevice;
            serial = m_importSerial;
        }
        emit sendResultSig(msgID, result);
        // The job keeps the query's handle only once its start returned,
        // which may be after the answer came: the stop runs behind the job
        // on the worker, and before any later transfer's job.
        m_worker->postWork([this, device, serial] {
            quint32 h = 0;
            {
                std::lock_guard<std::mutex> g(g_transferLock);
                std::swap(h, m_handle);
            }
            stopQuery(device, serial, h);
        });
    }
    finishRunning();
}

void webWriteFile::abandonImport(const char *why)
{
    qWarning() << "parameter file import ended without the device's answer:" << why;
    ydDev *device = nullptr;
    quint64 serial = 0;
    quint32 handle = 0;
    {
        std::lock_guard<std::mutex> g(g_transferLock);
        g_imports.erase(m_runningTicket);
        m_importTicket = 0;
        std::swap(handle, m_handle);
        device = m_importDevice;
        serial = m_importSerial;
        m_importDevice = nullptr;
        m_importResult = Json::Value();
    }
    // A stop waits only for an answer being handed over right now.
    stopQuery(device, serial, handle);
    emit sendResultSig(m_runningId, m_importFailed);
    finishRunning();
}

void webWriteFile::checkReplyTime()
{
    if (!m_running || !m_runningImport) {
        m_replyCheck.stop();
        return;
    }
    if (yd::Clock::instance().monotonicMs() - m_importStartMs >= kReplyTimeoutMs)
        abandonImport("no answer in time");
}

void webWriteFile::dropDevice(ydDev *device)
{
    if (!device)
        return;
    // Those waiting for it will not find it: they are told now.
    QList<Transfer> refused;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->device == device) {
            refused << *it;
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (m_running && m_runningDevice == device) {
        if (m_runningImport)
            abandonImport("its device logged out");
        else
            m_exportDropped = m_runningTicket;
    }
    for (const Transfer &t : qAsConst(refused))
        refuse(t);
}

void webWriteFile::finishRunning()
{
    m_running = false;
    m_runningDevice = nullptr;
    if (!m_waiting.isEmpty())
        run(m_waiting.takeFirst());
    if (!m_running || !m_runningImport)
        m_replyCheck.stop();
}

void webWriteFile::chFileFishSlot(int ch)
{
    Json::Value v;
    v["Exporting"].append(ch);
    emit sendResultSig(140, v);
}
