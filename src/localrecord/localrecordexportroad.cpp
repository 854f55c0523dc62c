#include "localrecordexportroad.h"

#include "devevents.h"
#include "sdk_facade.h"
#include "ydlocalrecordfileinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {
constexpr int lpr_kConversionEvent = 1035;
// Conversions run on the maker's player.
constexpr int lpr_kMakerLoginType = 0;
} // namespace

LocalRecordExportRoad::LocalRecordExportRoad(QObject *parent) : QObject(parent) {}

LocalRecordExportRoad::~LocalRecordExportRoad()
{
    // No progress callback runs after the release returns.
    if (m_conversion)
        sdk_release_standalone_instance(lpr_kMakerLoginType, m_conversion);
    m_conversion = nullptr;
}

void LocalRecordExportRoad::addLocalRecordFiles(ydChannelData *, const QMap<QString, YdLocalRecordFileInfo *> &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (it.value())
            m_queue.enqueue({it.value()->filePath, it.key()});
    if (!m_running)
        QTimer::singleShot(0, this, &LocalRecordExportRoad::next);
}

void LocalRecordExportRoad::next()
{
    if (m_running)
        return;
    if (m_queue.isEmpty()) {
        const int failures = m_failures;
        m_failures = 0;
        emit finished(failures);
        return;
    }
    m_current = m_queue.dequeue();
    m_running = true;
    const QString suffix = QFileInfo(m_current.destination).suffix().toLower();
    if (suffix != QLatin1String("mp4") && suffix != QLatin1String("avi")) {
        // Our own format: the record file is copied as it is.
        QFile::remove(m_current.destination);
        done(QFileInfo(m_current.source).isFile() && QFile::copy(m_current.source, m_current.destination));
        return;
    }
    if (!QFileInfo(m_current.source).isFile()) {
        done(false);
        return;
    }
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("source file"), m_current.source},
                                                      {QStringLiteral("target file"), m_current.destination}})
                                .toJson(QJsonDocument::Compact);
    m_conversion = sdk_convert_file(lpr_kMakerLoginType, json.constData(), &LocalRecordExportRoad::progress, this);
    if (!m_conversion)
        done(false);
}

void LocalRecordExportRoad::progress(const char *json, void *user)
{
    QCoreApplication::postEvent(static_cast<QObject *>(user), new QDevDataEvent(lpr_kConversionEvent, json, user));
}

void LocalRecordExportRoad::customEvent(QEvent *event)
{
    if (int(event->type()) != lpr_kConversionEvent || !m_conversion)
        return;
    const QJsonObject o = QJsonDocument::fromJson(static_cast<QDevDataEvent *>(event)->payload()).object();
    if (o.isEmpty()) {
        done(false);
        return;
    }
    if (o.value(QStringLiteral("progress")).toInt(-1) == 100)
        done(true);
}

void LocalRecordExportRoad::done(bool ok)
{
    if (m_conversion) {
        sdk_release_standalone_instance(lpr_kMakerLoginType, m_conversion);
        m_conversion = nullptr;
    }
    if (!ok) {
        ++m_failures;
        QFile::remove(m_current.destination);
    }
    m_running = false;
    emit fileExported(m_current.destination, ok);
    QTimer::singleShot(0, this, &LocalRecordExportRoad::next);
}
