#include "repairrecfile.h"

#include "app_utils.h"
#include "date_text.h"
#include "dbevents.h"
#include "json_document.h"
#include "localrecordenv.h"
#include "yd_clock.h"
#include "yddiskworkthread.h"
#include "ydlocalrecordfileinfo.h"
#include "ydrecordfileindex.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace repair_impl {

const char *const kRepairTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace repair_impl
using namespace repair_impl;

repairRecFile::repairRecFile(QObject *parent) : QObject(parent)
{
    connect(this, &repairRecFile::repairFishSig, this, &repairRecFile::repairFishSlot, Qt::QueuedConnection);
    connect(this, &repairRecFile::repairNullFsFishSig, this, &repairRecFile::repairNullFsFishSlot,
            Qt::QueuedConnection);
}

repairRecFile::~repairRecFile()
{
    stopWorker();
    // A collect job still on the database thread keeps its own block and
    // posts nothing once it is told that this object is gone.
    if (m_collect)
        m_collect->forgetReceiver();
    qDeleteAll(m_repairList);
}

bool repairRecFile::workerRunning() const { return m_worker && m_worker->isRunning(); }

void repairRecFile::startWorker()
{
    if (!m_worker)
        m_worker = new ydDiskWorkThreadWrap(this);
    if (!m_worker->isRunning())
        m_worker->startWork(0, threadCallback(), false);
}

void repairRecFile::stopWorker()
{
    if (m_worker && m_worker->isRunning())
        m_worker->exitThread();
}

void repairRecFile::startStartupRepair()
{
    if (m_collect)
        return;
    qDeleteAll(m_repairList);
    m_repairList.clear();
    m_tableNames.clear();
    m_collect = YdLocalRecordFileInfoTable().findIncompleteFiles(this);
}

void repairRecFile::customEvent(QEvent *event)
{
    if (int(event->type()) != DbEventType::LocalRecordSearch || !m_collect)
        return;
    m_collect->take(&m_repairList, &m_tableNames);
    m_collect.reset();
    const int n = m_repairList.size();
    if (n == 0) {
        emit sendRepairFishToUI();
        return;
    }
    emit repairNullFsCount(n);
    startWorker();
    m_worker->postWork([this] { repairNullFsJob(); });
}

bool repairRecFile::readFileTimes(const QString &path, QDateTime *begin, QDateTime *end)
{
    QByteArray json;
    if (LocalRecordEnv::instance()->fileInfo(0, path, &json) != 0)
        return false;
    const QJsonDocument doc = yd::json::parse(json);
    if (!doc.isObject() || doc.object().isEmpty())
        return false;
    const QJsonObject o = doc.object();
    // The file's times are the device's clock; the index keeps local times.
    *begin = deviceClockAsLocal(
        parseDeviceClock(o.value(QStringLiteral("begin time")).toString(), QLatin1String(kRepairTimeFormat)));
    *end = deviceClockAsLocal(
        parseDeviceClock(o.value(QStringLiteral("end time")).toString(), QLatin1String(kRepairTimeFormat)));
    return begin->isValid() && end->isValid();
}

QStringList repairRecFile::recordingParts(const QString &path)
{
    QStringList parts;
    const QFileInfo first(path);
    const QString suffix = first.suffix();
    const QString stem = first.path() + QLatin1Char('/') + (suffix.isEmpty() ? first.fileName() : first.completeBaseName());
    // The player's numbering has no gaps: the first missing part ends it.
    for (int n = 1; n < 100000; ++n) {
        const QString part = stem + QLatin1Char('_') + QString::number(n) +
                             (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!QFileInfo(part).isFile())
            break;
        parts << part;
    }
    return parts;
}

void repairRecFile::repairNullFsJob()
{
    int counter = 0;
    const QList<YdLocalRecordFileInfo *> list = m_repairList;
    for (YdLocalRecordFileInfo *r : list) {
        if (r->complete)
            continue;
        QDateTime begin, end;
        if (!readFileTimes(r->filePath, &begin, &end))
            continue;
        r->startTime = begin;
        r->endTime = end;
        r->complete = true;
        emit repairCurNullFsNumber(++counter);
    }
    emit repairNullFsFishSig();
}

void repairRecFile::repairNullFsFishSlot()
{
    stopWorker();
    QList<RecordFileEntry> rows;
    const QDateTime now = yd::Clock::instance().now();
    for (int i = 0; i < m_repairList.size(); ++i) {
        YdLocalRecordFileInfo *r = m_repairList.at(i);
        if (r->complete) {
            RecordFileEntry e;
            e.tableName = m_tableNames.value(i);
            e.id = qint64(r->id);
            e.startTime = r->startTime;
            e.endTime = r->endTime;
            e.saveTime = now;
            rows.append(e);
        }
        delete r;
    }
    m_repairList.clear();
    m_tableNames.clear();
    QList<RecordFileEntry *> pointers;
    for (RecordFileEntry &e : rows)
        pointers.append(&e);
    if (!pointers.isEmpty())
        YdLocalRecordFileInfoTable().updateFileTimesBatch(pointers);
    emit sendRepairFishToUI();
}

void repairRecFile::repairFileTimes(QList<YdLocalRecordFileInfo *> *files, const QDateTime &begin,
                                    const QDateTime &end)
{
    startWorker();
    m_worker->postWork([this, files, begin, end] {
        repairFilesJob(files, begin, end);
        emit repairFishSig();
    });
}

void repairRecFile::repairFilesJob(QList<YdLocalRecordFileInfo *> *files, const QDateTime &begin,
                                   const QDateTime &end)
{
    if (!files)
        return;
    const QList<YdLocalRecordFileInfo *> list = *files;
    const QDateTime lastOfDay(end.date(), QTime(23, 59, 59));
    for (YdLocalRecordFileInfo *r : list) {
        if (!r)
            continue;
        if (!r->complete && recordFileVendor(r->filePath) == 0) {
            QDateTime b, e;
            if (readFileTimes(r->filePath, &b, &e)) {
                r->startTime = b;
                r->endTime = e;
                if (b >= begin && e <= end)
                    r->complete = true;
            }
        }
        if (r->endTime.isValid() && r->endTime.date() > end.date())
            r->endTime = lastOfDay;
        if (r->saveTime.isValid() && r->saveTime.date() > end.date())
            r->saveTime = lastOfDay;
    }
}

void repairRecFile::repairFishSlot()
{
    qDebug() << "repair file end";
    stopWorker();
    emit sendRepairFishToUI();
}
