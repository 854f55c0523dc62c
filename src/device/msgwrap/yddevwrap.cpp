#include "yddevwrap.h"
#include "json_document.h"
#include "thread_handover.h"

#include "device_login_mode.h"
#include "devevents.h"
#include "sdk_facade.h"
#include "wrapper_context.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kReplySize = 4194304; // one query's answer is cut at 4 MiB

ydDevWrap::EventFactory g_factory = nullptr;
std::function<void()> g_notify;
std::mutex g_hookLock;

bool isSecretKey(const QString &key)
{
    const QString k = key.toLower();
    // "UserPW": the camera passwords of a recorder's IP channels.
    return k.contains("password") || k.contains("passwd") || k.contains("pwd") || k.endsWith("pw") ||
           k.contains("secret") || k.contains("token") || k.contains("cookie");
}

QJsonValue redact(const QJsonValue &v)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(QStringLiteral("***")) : redact(it.value());
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            a[i] = redact(a.at(i));
        return a;
    }
    // A request's "data" is JSON carried as text (the JSON pages' queries):
    // its secrets are masked as well.
    if (v.isString()) {
        const QString text = v.toString();
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
            QJsonParseError err;
            const QJsonDocument doc = yd::json::parse(t.toUtf8(), &err);
            if (err.error != QJsonParseError::NoError)
                return QStringLiteral("<%1 bytes of unreadable JSON>").arg(t.toUtf8().size());
            const QJsonValue inner = doc.isObject() ? redact(doc.object()) : redact(doc.array());
            return QString::fromUtf8(inner.isObject() ? QJsonDocument(inner.toObject()).toJson(QJsonDocument::Compact)
                                                      : QJsonDocument(inner.toArray()).toJson(QJsonDocument::Compact));
        }
    }
    return v;
}

} // namespace

QString redactSecrets(const QString &json)
{
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError)
        return QStringLiteral("<%1 bytes of unreadable JSON>").arg(json.toUtf8().size());
    if (doc.isObject())
        return QString::fromUtf8(QJsonDocument(redact(doc.object()).toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(redact(doc.array()).toArray()).toJson(QJsonDocument::Compact));
}

// ---- the single instance ----------------------------------------------------------

struct ydDevWrapHolder {
    std::once_flag once;
    std::mutex threadLock; // the worker's start and stop
    // A stop waits for the worker's thread without holding the lock: the
    // worker's own calls still take it until the thread ends. Other threads
    // asking for the instance meanwhile wait for the stop's end, then start
    // the worker again.
    std::condition_variable stopEnded;
    bool stopping = false;
    ydDevWrap *wrap = nullptr;
    ydMsgWrap *worker = nullptr;
    bool destroyed = false;
    ~ydDevWrapHolder()
    {
        sdk_set_context_created_observer(nullptr);
        destroyed = true;
        delete wrap;
        delete worker; // its thread has ended
        wrap = nullptr;
    }
};

static ydDevWrapHolder g_holder;

ydDevWrap *ydDevWrap::instance()
{
    if (g_holder.destroyed)
        return nullptr;
    std::call_once(g_holder.once, [] {
        auto *wrap = new ydDevWrap();
        auto *worker = new ydMsgWrap();
        worker->moveToThread(wrap->m_thread);
        connect(wrap, &ydDevWrap::postMsg, worker, &ydMsgWrap::recvMsg);
        connect(wrap, &ydDevWrap::postSetMsg, worker, &ydMsgWrap::recvSetMsg);
        connect(wrap, &ydDevWrap::postSimpleMsg, worker, &ydMsgWrap::recvSimpleMsg);
        connect(wrap, &ydDevWrap::postSetSimpleMsg, worker, &ydMsgWrap::recvSetSimpleMsg);
        connect(wrap, &ydDevWrap::postQueryTemp, worker, &ydMsgWrap::recvQueryTemp);
        g_holder.worker = worker;
        g_holder.wrap = wrap;
        sdk_set_context_created_observer(&ydDevWrap::contextCreated);
    });
    std::unique_lock<std::mutex> g(g_holder.threadLock);
    if (g_holder.stopping) {
        // The worker's own call during the stop goes on; its thread ends next.
        if (QThread::currentThread() == g_holder.wrap->m_thread)
            return g_holder.wrap;
        g_holder.stopEnded.wait(g, [] { return !g_holder.stopping; });
    }
    if (!g_holder.wrap->m_thread->isRunning()) {
        g_holder.wrap->m_thread->start();
        qAddPostRoutine(&ydDevWrap::stopWorker);
    }
    return g_holder.wrap;
}

void ydDevWrap::stopWorker()
{
    if (g_holder.destroyed || !g_holder.wrap)
        return;
    ydDevWrap *wrap = nullptr;
    {
        std::lock_guard<std::mutex> g(g_holder.threadLock);
        if (g_holder.stopping)
            return;
        g_holder.stopping = true;
        wrap = g_holder.wrap;
    }
    wrap->m_direct->waitForDone();
    wrap->m_thread->quit();
    wrap->m_thread->wait();
    {
        std::lock_guard<std::mutex> g(g_holder.threadLock);
        g_holder.stopping = false;
    }
    g_holder.stopEnded.notify_all();
}

bool ydDevWrap::workerRunning() const
{
    return m_thread->isRunning();
}

ydDevWrap::ydDevWrap() : m_thread(new QThread(this)), m_direct(new QThreadPool(this))
{
    m_thread->setObjectName(QStringLiteral("ydMsgWrap"));
    m_direct->setMaxThreadCount(1);
}

ydDevWrap::~ydDevWrap()
{
    m_direct->waitForDone();
    m_thread->exit(0);
    m_thread->wait();
}

void ydDevWrap::setEventFactory(EventFactory factory)
{
    std::lock_guard<std::mutex> g(g_hookLock);
    g_factory = factory;
}

QEvent *ydDevWrap::makeEvent(int type, qint32 messageId, qint32 result, const char *text, int maxLength)
{
    EventFactory f;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        f = g_factory;
    }
    if (f)
        return f(type, messageId, result, text, maxLength);
    return new QDevDataEvent(type, messageId, result, text, nullptr, maxLength);
}

void ydDevWrap::setCompletionNotifier(std::function<void()> notify)
{
    std::lock_guard<std::mutex> g(g_hookLock);
    g_notify = std::move(notify);
}

// ---- registries -----------------------------------------------------------------

quint64 ydDevWrap::registerRequest(void *context, QObject *receiver, bool withContext)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (withContext && m_removed.count(context)) {
        qWarning() << "ydDevWrap: a request for a removed device is refused";
        return 0;
    }
    m_receivers[receiver] = true;
    const quint64 ticket = m_nextTicket++;
    if (withContext)
        m_contexts.emplace(context, Entry{ticket, false});
    return ticket;
}

void ydDevWrap::contextCreated(void *context)
{
    if (g_holder.destroyed || !g_holder.wrap)
        return;
    std::lock_guard<std::mutex> lock(g_holder.wrap->m_mutex);
    g_holder.wrap->m_removed.erase(context);
}

void ydDevWrap::queryParam(qint32 loginType, void *context, qint32 messageId, const QString &json, QObject *receiver)
{
    if (const quint64 ticket = registerRequest(context, receiver, true))
        emit postMsg(loginType, context, messageId, json, receiver, ticket);
}

void ydDevWrap::queryParamDirect(qint32 loginType, void *context, qint32 messageId, const QString &json,
                                 QObject *receiver, int replySize)
{
    if (replySize <= 0)
        return;
    const quint64 ticket = registerRequest(context, receiver, true);
    if (!ticket)
        return;
    const QByteArray request = json.toUtf8();
    // A thread the pool keeps takes the query under Qt's own lock, unseen by
    // the thread sanitizer: it is handed over as such.
    zez::startOnPool([this, loginType, context, messageId, request, receiver, replySize, ticket] {
        // The device may have gone while the query waited for its thread.
        if (!beginContextRequest(context, ticket))
            return;
        std::vector<char> reply(size_t(replySize), 0);
        const int result = sdk_query_param(loginType, context, request.constData(), reply.data(), replySize);
        postToReceiver(receiver, makeEvent(ydParamQueryResult, messageId, result, reply.data(), replySize));
        finishContextRequest(context, ticket);
    }, m_direct);
}

void ydDevWrap::setParam(qint32 loginType, void *context, qint32 messageId, const QString &header, const QString &data,
                         QObject *receiver)
{
    if (const quint64 ticket = registerRequest(context, receiver, true))
        emit postSetMsg(loginType, context, messageId, header, data, receiver, ticket);
}

void ydDevWrap::querySimpleParam(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QObject *receiver)
{
    if (const quint64 ticket = registerRequest(context, receiver, true))
        emit postSimpleMsg(loginType, context, mainCmd, subCmd, receiver, ticket);
}

void ydDevWrap::setSimpleParam(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, const void *data,
                               int length, QObject *receiver)
{
    if (const quint64 ticket = registerRequest(context, receiver, true))
        emit postSetSimpleMsg(loginType, context, mainCmd, subCmd,
                              data && length > 0 ? QByteArray(static_cast<const char *>(data), length) : QByteArray(),
                              receiver, ticket);
}

void ydDevWrap::queryTempParam(void *context, qint32 mainCmd, qint32 subCmd, void *reply, int replySize, int messageId,
                               QObject *receiver, void *data, int length)
{
    registerRequest(context, receiver, false);
    emit postQueryTemp(context, mainCmd, subCmd, reply, replySize, messageId, receiver, data, length);
}

void ydDevWrap::removeReceiver(QObject *receiver)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_receivers.erase(receiver);
}

void ydDevWrap::removeContext(void *context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_contexts.erase(context);
    if (context)
        m_removed.insert(context);
}

bool ydDevWrap::isContextRemoved(void *context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_removed.count(context) != 0;
}

bool ydDevWrap::isContextRegistered(void *context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto range = m_contexts.equal_range(context);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.running)
            return true;
    return false;
}

bool ydDevWrap::hasContext(void *context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_contexts.count(context) != 0;
}

bool ydDevWrap::hasRequest(void *context, quint64 ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto range = m_contexts.equal_range(context);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.ticket == ticket)
            return true;
    return false;
}

bool ydDevWrap::beginContextRequest(void *context, quint64 ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto range = m_contexts.equal_range(context);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.ticket == ticket) {
            if (it->second.running)
                return false;
            it->second.running = true;
            ++m_running[context];
            return true;
        }
    return false;
}

void ydDevWrap::waitContextIdle(void *context)
{
    if (QThread::currentThread() == m_thread)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [&] { return !m_running.count(context); });
}

void ydDevWrap::finishContextRequest(void *context, quint64 ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto range = m_contexts.equal_range(context);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.ticket == ticket) {
            m_contexts.erase(it);
            break;
        }
    auto running = m_running.find(context);
    if (running != m_running.end() && --running->second <= 0) {
        m_running.erase(running);
        m_idle.notify_all();
    }
    if (DeviceLoginMode == 0) {
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> g(g_hookLock);
            notify = g_notify;
        }
        if (notify)
            notify();
    }
}

bool ydDevWrap::isReceiverRegistered(QObject *receiver)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_receivers.count(receiver) != 0;
}

bool ydDevWrap::postToReceiver(QObject *receiver, QEvent *event)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!receiver || m_receivers.count(receiver) == 0) {
        delete event;
        return false;
    }
    zez::postEvent(receiver, event);
    return true;
}

// ---- worker slots -------------------------------------------------------------------

void ydMsgWrap::recvMsg(qint32 loginType, void *context, qint32 messageId, QString json, QObject *receiver,
                        quint64 ticket)
{
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!wrap || !wrap->hasRequest(context, ticket))
        return;
    std::vector<char> reply(size_t(kReplySize), 0);
    if (!wrap->beginContextRequest(context, ticket)) // removed since the check
        return;
    const QByteArray request = json.toUtf8();
    const int result = sdk_query_param(loginType, context, request.constData(), reply.data(), kReplySize);
    // Parameter requests can carry passwords: the debug output gets them masked.
    qDebug() << "ydMsgWrap::recvMsg" << "msg:" << redactSecrets(json);
    if (receiver && wrap->isReceiverRegistered(receiver)) {
        qDebug() << "ydMsgWrap::recvMsg" << "msgID:" << messageId;
        wrap->postToReceiver(receiver, ydDevWrap::makeEvent(ydParamQueryResult, messageId, result, reply.data(), kReplySize));
    }
    wrap->finishContextRequest(context, ticket);
}

void ydMsgWrap::recvSetMsg(qint32 loginType, void *context, qint32 messageId, QString header, QString data,
                           QObject *receiver, quint64 ticket)
{
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!wrap || !wrap->hasRequest(context, ticket))
        return;
    if (!wrap->beginContextRequest(context, ticket)) // removed since the check
        return;
    const QByteArray h = header.toUtf8();
    const QByteArray d = data.toUtf8();
    ydw::take_set_refusal();
    const int result = sdk_set_param(loginType, context, h.constData(), d.constData());
    // A refused value comes with the result, so the caller can name it.
    const std::string refused = ydw::take_set_refusal();
    if (receiver)
        wrap->postToReceiver(receiver, ydDevWrap::makeEvent(ydParamSetResult, messageId, result,
                                                            refused.empty() ? nullptr : refused.c_str(),
                                                            int(refused.size()) + 1));
    wrap->finishContextRequest(context, ticket);
}

void ydMsgWrap::recvSimpleMsg(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QObject *receiver,
                              quint64 ticket)
{
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!wrap || !wrap->hasRequest(context, ticket))
        return;
    if (!wrap->beginContextRequest(context, ticket)) // removed since the check
        return;
    simple_cmd_record cmd{};
    cmd.main_cmd = mainCmd == 0 ? 890 : mainCmd;
    cmd.sub_cmd = subCmd;
    const int result = sdk_send_simple_cmd(loginType, context, &cmd);
    if (receiver)
        wrap->postToReceiver(receiver, ydDevWrap::makeEvent(ydParamSimpleResult, subCmd, result, nullptr, 0));
    wrap->finishContextRequest(context, ticket);
}

void ydMsgWrap::recvSetSimpleMsg(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QByteArray data,
                                 QObject *receiver, quint64 ticket)
{
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!wrap || !wrap->hasRequest(context, ticket))
        return;
    if (!wrap->beginContextRequest(context, ticket)) // removed since the check
        return;
    simple_cmd_record cmd{};
    cmd.main_cmd = mainCmd;
    cmd.sub_cmd = subCmd;
    cmd.data = data.isEmpty() ? nullptr : data.data();
    cmd.data_length = int(data.size());
    const int result = sdk_send_simple_cmd(loginType, context, &cmd);
    if (receiver)
        wrap->postToReceiver(receiver, ydDevWrap::makeEvent(ydParamSimpleResult, subCmd, result, data.constData(),
                                                            int(data.size())));
    wrap->finishContextRequest(context, ticket);
}

void ydMsgWrap::recvQueryTemp(void *context, qint32 mainCmd, qint32 subCmd, void *reply, int replySize, int messageId,
                              QObject *receiver, void *data, int length)
{
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!wrap)
        return;
    temporary_param_request request{};
    request.main_cmd = mainCmd;
    request.sub_cmd = subCmd;
    request.reply = static_cast<char *>(reply);
    request.reply_size = replySize;
    request.data = data;
    request.data_length = length;
    // Temporary queries always go to the maker's SDK wrapper.
    const int result = sdk_query_temporary_param(0, context, &request);
    if (receiver)
        wrap->postToReceiver(receiver, ydDevWrap::makeEvent(ydParamSimpleResult, messageId, result,
                                                            static_cast<const char *>(reply), replySize));
}
