#include "webwritefile.h"

#include "sdk_facade.h"
#include "yddev.h"
#include "yddiskworkthread.h"
#include "ydjson.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QMetaType>

#include <vector>

Q_DECLARE_METATYPE(Json::Value)

namespace {
constexpr int kReplyBuffer = 2097152;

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
    m_worker->startWork(0, threadCallback(), false);
}

webWriteFile::~webWriteFile()
{
    stopWorker();
    if (m_device && m_handle)
        m_device->stopQueryParamJson(m_handle.exchange(0));
}

void webWriteFile::stopWorker()
{
    // The job in hand runs to its end; later ones are dropped.
    if (m_worker && m_worker->isRunning())
        m_worker->exitThread();
}

void webWriteFile::startExport(const Json::Value &request, int msgId, int, void *session)
{
    Transfer t;
    t.msgId = msgId;
    t.request = request;
    t.session = session;
    enqueue(std::move(t));
}

void webWriteFile::startImport(const Json::Value &request, int msgId, int, ydDev *device)
{
    Transfer t;
    t.import = true;
    t.msgId = msgId;
    t.request = request;
    t.device = device;
    enqueue(std::move(t));
}

void webWriteFile::enqueue(Transfer t)
{
    if (!m_running) {
        run(t);
        return;
    }
    if (m_waiting.size() < kMaxWaiting) {
        m_waiting << std::move(t);
        return;
    }
    // The page learns that this one did nothing; the running one goes on.
    qDebug() << "parameter file transfer refused: too many waiting";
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

void webWriteFile::run(const Transfer &t)
{
    m_running = true;
    m_runningImport = t.import;
    m_runningId = t.msgId;
    // The job holds its own copy of the request: nothing the GUI thread does
    // meanwhile changes what it reads.
    if (t.import) {
        m_device = t.device;
        m_worker->postWork([this, t] { importJob(t.msgId, t.request, t.device); });
    } else {
        m_worker->postWork([this, t] { exportJob(t.msgId, t.request, t.session); });
    }
}

void webWriteFile::exportJob(int msgId, const Json::Value &request, void *session)
{
    const Json::Value &data = ydjson::at(request, "data");
    const Json::Value &channels = ydjson::at(data, "Channel");
    const Json::Value &names = ydjson::at(data, "fileName");
    const std::string folder = ydjson::string_or(ydjson::at(data, "filePath"));
    Json::Value failed(Json::arrayValue), success(Json::arrayValue);
    const Json::ArrayIndex n = qMin<Json::ArrayIndex>(ydjson::items(channels), kMaxChannels);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        int ch = 0;
        if (!ydjson::to_int(ydjson::at(channels, i), ch, 0, kMaxChannels - 1))
            continue;
        Json::Value inner;
        inner["data"]["Channel"].append(ch);
        inner["msgType"] = "getIpcParam";
        inner["Async"] = i == 0;
        Json::Value req;
        req["message"] = 429;
        req["type"] = 900;
        req["data"] = compact(inner);
        std::vector<char> reply(kReplyBuffer, '\0');
        if (m_query(session, compact(req).c_str(), reply.data(), int(reply.size()) - 1) != 0) {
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
    emit fileFishSig(msgId);
}

bool webWriteFile::writeChannelFile(const QString &path, const char *reply)
{
    Json::Value v;
    if (!ydjson::parse_object(reply, std::strlen(reply), v))
        return false;
    const Json::Value &data = ydjson::at(v, "data");
    if (ydjson::string_or(ydjson::at(data, "result")) != "success")
        return false;
    const Json::Value &info = ydjson::at(ydjson::at(ydjson::at(data, "Param"), 0), "Info");
    QByteArray bytes;
    if (!data.isMember("InfoType")) {
        if (!info.isArray() || info.size() > Json::ArrayIndex(kMaxBlob))
            return false;
        bytes.reserve(int(info.size()));
        for (const Json::Value &b : info) {
            int64_t x = 0;
            if (!ydjson::to_int64(b, x))
                return false;
            bytes.append(char(x & 0xff));
        }
    } else if (ydjson::string_or(data["InfoType"]) == "base64") {
        const std::string t = ydjson::string_or(info);
        if (t.size() > size_t(kMaxBlob))
            return false;
        bytes = QByteArray::fromStdString(t);
    } else {
        return false;
    }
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

void webWriteFile::importJob(int msgId, const Json::Value &request, ydDev *device)
{
    const Json::Value &data = ydjson::at(request, "data");
    const Json::Value &channels = ydjson::at(data, "ChArr");
    m_importResult = allFailed(channels);
    m_importMsgId = msgId;
    const QString path = QString::fromStdString(ydjson::string_or(ydjson::at(data, "filePath")));
    const std::string name = ydjson::string_or(ydjson::at(data, "fileName"));
    QFile f(path);
    // Nothing to send: the page learns at once that no channel took it.
    if (path.isEmpty() || name.empty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxBlob ||
        ydjson::items(channels) == 0 || ydjson::items(channels) > Json::ArrayIndex(kMaxChannels) || !device) {
        emit fileFishSig(msgId);
        return;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.size() != f.size()) {
        emit fileFishSig(msgId);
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
    rec.user = this;
    m_replied = false;
    const quint32 h = device->startQueryParamJson(rec);
    m_handle = h;
    if (h == 0)
        emit fileFishSig(msgId);
}

void webWriteFile::onImportReply(const char *text, unsigned length, void *user)
{
    static_cast<webWriteFile *>(user)->importReply(text, length);
}

void webWriteFile::importReply(const char *text, unsigned length)
{
    if (m_replied.exchange(true))
        return;
    Json::Value v;
    if (text && length > 0 && ydjson::parse(text, size_t(length), v) && v.isObject()) {
        const Json::Value &data = ydjson::at(v, "data");
        if (ydjson::string_or(ydjson::at(v, "result")) != "failed" && data.isObject() &&
            ydjson::string_or(ydjson::at(data, "result")) == "success")
            m_importResult = data;
    }
    emit fileFishSig(m_importMsgId);
}

void webWriteFile::fileFishSlot(int msgID)
{
    // Only the running transfer ends; a stray end of none is dropped.
    if (!m_running || msgID != m_runningId)
        return;
    if (!m_runningImport) {
        emit sendResultSig(msgID, m_exportResult);
    } else {
        emit sendResultSig(msgID, m_importResult);
        m_importResult = Json::Value();
        // The job keeps the query's handle only once its start returned,
        // which may be after the answer came: the stop runs behind the job
        // on the worker, and before any later transfer's job.
        ydDev *const device = m_device;
        m_worker->postWork([this, device] {
            if (const quint32 h = m_handle.exchange(0))
                if (device)
                    device->stopQueryParamJson(h);
        });
    }
    m_running = false;
    if (!m_waiting.isEmpty())
        run(m_waiting.takeFirst());
}

void webWriteFile::chFileFishSlot(int ch)
{
    Json::Value v;
    v["Exporting"].append(ch);
    emit sendResultSig(140, v);
}
