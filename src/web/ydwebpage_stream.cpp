// Live pictures of the embedded UI: a channel's live stream, thinned to one
// picture per 200 ms, served by the picture server; and the device results
// that arrive as events.
#include "ydwebpage.h"

#include "json_document.h"
#include "ydwebserver.h"
#include "ydwebview.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydplay.h"

#include "previewvideosetting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

#include <atomic>

namespace {
constexpr int kPictureGapMs = 200;
constexpr int kSilenceMs = 400;
std::atomic<qint64> g_lastPosted{0};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

void ydWebPage::pictureCallback(const void *picture, void *user)
{
    auto *session = static_cast<ydSessionContext *>(user);
    const auto *p = static_cast<const YdPlayPicture *>(picture);
    if (!p || !session || !session->user)
        return;
    const qint64 now = nowMs();
    qint64 last = g_lastPosted.load();
    if ((now >= last && now - last <= kPictureGapMs) || !g_lastPosted.compare_exchange_strong(last, now))
        return;
    // The channel panel's conversion: the same player pictures.
    const QImage image = PreviewVideoSetting::pictureImage(*p);
    if (image.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    auto *sink = static_cast<PictureSink *>(session->user);
    if (ydWebPage *w = sink->window.data())
        QCoreApplication::postEvent(w, new QPicDataEvent(DevEventType::PictureFrame, bytes.constData(), bytes.size(),
                                                         reinterpret_cast<void *>(quintptr(p->time_stamp)), sink));
}

void ydWebPage::startStream(int channel, int type)
{
    if (m_stream && channel == m_streamChannel)
        return;
    if (m_stream)
        stopStream();
    if (!m_device || !m_device->isOnline() || !m_device->connection())
        return;
    ydDev *dev = m_device->connection();
    int first = 0, second = 0;
    dev->getChannelCounts(&first, &second);
    m_channelCount = qMax(m_channelCount, first);
    if (channel < 0 || channel >= m_channelCount)
        return;
    m_streamChannel = channel;
    if (const YdDevParamWrap *wrap = m_device->paramWrap()) {
        if (!wrap->supportMobileStream(channel))
            type = 1;
        if (hooks().mainStreamModels.contains(wrap->modelName))
            type = 0;
    }
    m_streamType = type;
    if (m_server) {
        m_server->startResponse();
        m_server->clearLastPicture();
    }
    const QJsonObject req{{"channel", channel},
                          {"stream type", type == 0 ? "main stream" : type == 2 ? "mobile stream" : "sub stream"},
                          {"auto connect", true}};
    if (!m_sink)
        m_sink = new PictureSink{this};
    ydSessionParam p;
    p.receiver = this;
    p.user = m_sink;
    p.json = QJsonDocument(req).toJson(QJsonDocument::Compact);
    p.picture = reinterpret_cast<sdk_picture_callback>(&ydWebPage::pictureCallback);
    m_stream = dev->openPreview(p);
    g_lastPosted = nowMs();
    m_lastPicture.start();
    if (!m_pictureTimer) {
        m_pictureTimer = new QTimer(this);
        m_pictureTimer->setInterval(500);
        connect(m_pictureTimer, &QTimer::timeout, this, &ydWebPage::pictureTick);
    }
    m_pictureTimer->start();
}

void ydWebPage::stopStream()
{
    if (m_stream && m_device && m_device->connection()) {
        m_device->connection()->closePreview(m_stream);
        qDebug() << "close video";
    }
    m_stream = nullptr;
    if (m_server) {
        m_server->clearLastPicture();
        m_server->stopResponse();
    }
    if (m_pictureTimer)
        m_pictureTimer->stop();
}

void ydWebPage::pictureTick()
{
    if (m_placeholder.isNull() || (m_lastPicture.isValid() && m_lastPicture.elapsed() <= kSilenceMs))
        return;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    if (m_bridge)
        m_bridge->sendJson(QJsonObject{
            {"msgID", 2},
            {"data", QString::fromUtf8(QJsonDocument(QJsonObject{{"timestamp", stamp}}).toJson())}});
    if (m_server)
        m_server->sendLastPicture(m_placeholder);
}

void ydWebPage::customEvent(QEvent *e)
{
    const int kind = int(e->type());
    if (kind == DevEventType::PictureFrame) {
        auto *p = static_cast<QPicDataEvent *>(e);
        const QString stamp = QString::number(quint64(quintptr(p->user)));
        if (m_bridge)
            m_bridge->sendJson(QJsonObject{
                {"msgID", 2},
                {"data", QString::fromUtf8(QJsonDocument(QJsonObject{{"timestamp", stamp}}).toJson())}});
        if (p->data && p->length > 0 && m_server) {
            m_lastPicture.start();
            m_server->onPictur(QByteArray(p->data, p->length));
        }
        return;
    }
    auto *d = dynamic_cast<QDevDataEvent *>(e);
    if (!d)
        return;
    switch (kind) {
    case DevEventType::ParamQuery: {
        if (d->result != 0) {
            sendParamError(0, d->msgId);
            return;
        }
        const QByteArray text = d->payload();
        const QJsonDocument doc = yd::json::parse(text);
        if (doc.isNull())
            sendToWeb(0, 5, QString::fromUtf8(text), d->msgId);
        else
            sendToWeb(0, 5, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), d->msgId);
        return;
    }
    case DevEventType::ParamSet: {
        QJsonObject answer{{"result", d->result == 0 ? 1 : 0}};
        // The value the set refused before sending anything, for the page to name.
        const QJsonDocument refused = yd::json::parse(d->payload());
        if (d->result != 0 && refused.isObject())
            answer["refused"] = refused.object();
        sendToWeb(1, 5, answer, d->msgId);
        return;
    }
    case DevEventType::UpgradeProgress: {
        const QJsonDocument doc = yd::json::parse(d->payload());
        if (!doc.isObject())
            return;
        QJsonObject o = doc.object();
        o["Code"] = 0;
        sendToWeb(38, 6, o);
        return;
    }
    case DevEventType::ParamSimple:
        if (d->msgId == 824) {
            sendToWeb(122, 7, QJsonObject{{"Code", d->result == 0 ? 0 : 3}});
        }
        return;
    case DevEventType::RemoteTest: {
        const QJsonDocument doc = yd::json::parse(d->payload());
        if (!doc.isNull())
            sendToWeb(d->msgId, 7, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        return;
    }
    default:
        return;
    }
}
