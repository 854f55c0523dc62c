#include "ydpicoperateobj.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "picplaybackparse.h"

#include <QJsonDocument>

namespace {
QPointer<YdPicOperateObj> &picop_program()
{
    static QPointer<YdPicOperateObj> p;
    return p;
}
} // namespace

YdPicOperateObj::YdPicOperateObj(QObject *parent) : QObject(parent) { picop_program() = this; }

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
}

bool YdPicOperateObj::requestPicturePage(int page)
{
    const QByteArray bytes =
        QJsonDocument(picplayback::picturePageRequest(m_startTime, m_endTime, m_channels, m_typeBits, page))
            .toJson(QJsonDocument::Compact);
    DeviceIteminfo *d = m_device.data();
    if (!d || !d->connection() || !d->m_httpClientSession)
        return false;
    return d->sendFaceSessionMessage(bytes.constData(), bytes.size());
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
    if (!a.parsed)
        return;
    m_pictures.clear();
    if (!a.success)
        return;
    m_total = a.count;
    m_pictures = a.pictures;
    emit updatePlayBackPicForPageReq(a.count);
}
