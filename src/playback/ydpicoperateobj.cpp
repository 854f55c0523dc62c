#include "ydpicoperateobj.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "date_text.h"
#include "picplaybackparse.h"
#include "yd_clock.h"

#include <QJsonDocument>

namespace {
QPointer<YdPicOperateObj> &picop_program()
{
    static QPointer<YdPicOperateObj> p;
    return p;
}
} // namespace

YdPicOperateObj::YdPicOperateObj(QObject *parent) : QObject(parent)
{
    picop_program() = this;
    m_answerTimer.setSingleShot(true);
    m_answerTimer.setInterval(20000);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { failRequests(true); });
}

YdPicOperateObj::~YdPicOperateObj() = default;

DeviceIteminfo *YdPicOperateObj::device() const { return m_device.data(); }

YdPicOperateObj *YdPicOperateObj::programObject() { return picop_program().data(); }

void YdPicOperateObj::setSearchParams(const QString &startTime, const QString &endTime, const QJsonArray &channels,
                                      quint64 typeBits, DeviceIteminfo *device)
{
    m_startTime = startTime;
    m_endTime = endTime;
    m_channels = channels;
    m_typeBits = typeBits;
    m_device = device;
    // Requests of the search before are no longer waited for: their answers
    // are told apart by their pictures, or find nothing waiting.
    m_asked.clear();
    m_answerTimer.stop();
}

void YdPicOperateObj::forgetLost()
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    while (!m_asked.isEmpty() && now - m_asked.first().sentMs > kGiveUpMs)
        m_asked.removeFirst();
}

bool YdPicOperateObj::fitsSearch(const QList<QJsonObject> &pictures) const
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QDateTime begin = parseDateTime(m_startTime, format), end = parseDateTime(m_endTime, format);
    for (const QJsonObject &p : pictures) {
        const QJsonValue channel = p.value(QStringLiteral("Channel"));
        if (channel.isDouble() && !m_channels.contains(QJsonValue(channel.toInt())))
            return false;
        const QJsonValue time = p.value(QStringLiteral("Time"));
        if (time.isArray() && begin.isValid() && end.isValid()) {
            const QDateTime t = picplayback::devicePictureTime(time.toArray());
            if (t.isValid() && (t < begin || t > end))
                return false;
        }
    }
    return true;
}

bool YdPicOperateObj::takeAnswer(const QList<QJsonObject> &pictures, int &page)
{
    // Before anything was asked (the object used on its own) an answer is
    // taken as it comes.
    if (!m_everAsked) {
        page = -1;
        return true;
    }
    if (!fitsSearch(pictures))
        return false;
    forgetLost();
    if (m_asked.isEmpty())
        return false;
    const Asked answered = m_asked.takeFirst();
    page = answered.page;
    // An earlier page's answer: the operator has moved on.
    if (!m_asked.isEmpty())
        return false;
    m_answerTimer.stop();
    return true;
}

void YdPicOperateObj::failRequests(bool all)
{
    forgetLost();
    if (m_asked.isEmpty())
        return;
    const int page = all ? m_asked.last().page : m_asked.first().page;
    if (all)
        m_asked.clear();
    else
        m_asked.removeFirst();
    // An earlier page's failure: the page last asked for still waits.
    if (!m_asked.isEmpty())
        return;
    m_answerTimer.stop();
    tellFailed(page);
}

void YdPicOperateObj::tellFailed(int page)
{
    m_pictures.clear();
    m_answeredPage = page;
    emit picturePageFailed(page);
}

bool YdPicOperateObj::requestPicturePage(int page)
{
    const QByteArray bytes =
        QJsonDocument(picplayback::picturePageRequest(m_startTime, m_endTime, m_channels, m_typeBits, page))
            .toJson(QJsonDocument::Compact);
    DeviceIteminfo *d = m_device.data();
    if (!d || !d->connection() || !d->m_httpClientSession)
        return false;
    if (!d->sendFaceSessionMessage(bytes.constData(), bytes.size()))
        return false;
    forgetLost();
    m_everAsked = true;
    m_asked.append({page, yd::Clock::instance().monotonicMs()});
    // The wait is for the page last asked for.
    m_answerTimer.start();
    return true;
}

void YdPicOperateObj::customEvent(QEvent *event)
{
    if (int(event->type()) != DevEventType::FaceRemoteParam)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    // An answer names the recorder whose session it came over: one of a
    // recorder searched before (the operator has moved on) lands nowhere.
    if (e->user && e->user != static_cast<void *>(m_device.data()))
        return;
    const picplayback::PicturePageAnswer a = picplayback::parsePicturePage(e->payload());
    // Answers come in the order asked: bytes no one can read answer the
    // oldest request out.
    if (!a.parsed)
        return failRequests(false);
    // The session's end loses every request out.
    if (a.report) {
        if (a.status == QLatin1String("fail"))
            failRequests(true);
        return;
    }
    int page = -1;
    if (!takeAnswer(a.pictures, page))
        return;
    if (!a.success)
        return tellFailed(page);
    m_pictures.clear();
    m_answeredPage = page;
    m_total = a.count;
    m_pictures = a.pictures;
    emit updatePlayBackPicForPageReq(a.count);
}
