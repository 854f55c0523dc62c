#include "database.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydfiledialog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStorageInfo>

namespace {
using namespace facedb;
constexpr int kMd5Block = 4096;
constexpr int kMaxNameBytes = 150;
// Below this size the import shows no percentage (the sizes are counted
// in 256-byte units).
constexpr qint64 kPercentUnit = 256;

constexpr int kTextWrongPassword = 2168;
constexpr int kTextOffline = 1199;
constexpr int kTextNoPath = 111;
constexpr int kTextNotOneFile = 1206;
constexpr int kTextCannotOpen = 1207;
constexpr int kTextCannotCreate = 1303;
// What an import that failed says: what failed, never that the file is
// unreadable when the device did not answer or refused it.
constexpr int kDbImportFailed = 1210;
constexpr int kDbImportNoAnswer = 3493;
constexpr int kDbImportRefused = 3494;
constexpr int kDbImportIncomplete = 3495;
constexpr int kDbFileUnreadable = 1120;
constexpr int kTextBackupFailed = 2263;
constexpr int kDatabaseTextImported = 2262;
constexpr int kDatabaseTextBackedUp = 2261;
constexpr int kToastFileLink = 3;
constexpr int kTextNoRight = 1752;
constexpr int kTextChecksumMismatch = 3463;
constexpr int kTextNoSpace = 1059;

// The first element of an array "Result", or the number itself.
qint64 firstCode(const QJsonValue &v)
{
    if (v.isArray())
        return v.toArray().isEmpty() ? 0 : v.toArray().first().toVariant().toLongLong();
    return v.toVariant().toLongLong();
}

qint64 firstInt(const QJsonValue &v)
{
    if (v.isArray())
        return v.toArray().isEmpty() ? -1 : v.toArray().first().toVariant().toLongLong();
    return v.isDouble() ? v.toVariant().toLongLong() : -1;
}
} // namespace

DataBase::DataBase(DeviceIteminfo *device, int detectType)
    : m_requestIndex(detectType == Plates ? kPlateIndex : kFaceIndex), m_pDev(device), m_DetectType(detectType)
{
}

DataBase::~DataBase()
{
    if (m_pFile)
        m_pFile->close();
    // A backup cut off half-way is no backup.
    if (m_status == Running && m_opType == Backup && !m_createdTarget.isEmpty())
        QFile::remove(m_createdTarget);
    // An import left half-way would hold the device's import open: only a
    // worker that started one stops it.
    if (m_importOpen && m_pDev && m_pDev->isOnline())
        stopImport();
    if (m_pDev) {
        disconnect(m_pDev, nullptr, this, nullptr);
        if (m_pDev->m_faceOperate)
            disconnect(m_pDev->m_faceOperate, nullptr, this, nullptr);
    }
}

QString DataBase::backupFileName(const QString &folder, const QString &name, const QDateTime &time)
{
    QString stamp = formatDateTime(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    // A device name is the device's text: it names a file only once it is
    // safe as one (no folders, no separators).
    QString base = name;
    for (QChar &c : base)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("device");
    // A file name holds at most 255 bytes: a long name is cut (whole
    // characters) so that the stamp and suffix still fit.
    while (base.toUtf8().size() > kMaxNameBytes)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return QStringLiteral("%1/%2_%3.db").arg(folder, base, stamp);
}

QString DataBase::freeFileName(const QString &path)
{
    // Devices of one name backed up into one folder in the same second would
    // share a file and write their pieces over each other; an existing file
    // is never overwritten either. The worker that starts first creates its
    // file at once, so the next one finds the name taken.
    if (!QFileInfo::exists(path))
        return path;
    const QString stem = path.left(path.size() - int(qstrlen(".db")));
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral("(%1).db").arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void DataBase::message(int text, bool success)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), success, 0);
}

void DataBase::OnBtnSelPathClick(const QString &password, const QString &path)
{
    // An import rewrites the recorder's whole library.
    if (m_opType == Import && !FaceConfigHooks::aiConfigAllowed()) {
        message(kTextNoRight, false);
        return;
    }
    if (!m_pDev || password != m_pDev->m_password) {
        setStatus(WrongPassword);
        message(kTextWrongPassword, false);
        return;
    }
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (m_opType == Import) {
        QString source = path;
        if (source.isEmpty()) {
            const QStringList files = h.chooseFiles ? h.chooseFiles(QStringLiteral("*.db"), lastUsedFolder())
                                                    : QStringList();
            if (files.size() != 1) {
                message(kTextNotOneFile, false);
                return;
            }
            source = files.first();
            lastUsedFolder() = QFileInfo(source).absolutePath();
        }
        m_SelPath = source;
        startUpLoad();
        return;
    }
    if (!path.isEmpty()) {
        m_SelPath = freeFileName(backupFileName(path, m_pDev->m_name, QDateTime::currentDateTime()));
        qDebug() << "DataBase::OnBtnSelPathClick" << __LINE__ << "export path:" << path;
    } else {
        const QString target = FaceConfigHooks::chooseSaveFileRemembered(QStringLiteral("*.db"));
        if (target.isEmpty()) {
            message(kTextNoPath, false);
            return;
        }
        m_SelPath = target;
    }
    startBackup();
}

bool DataBase::connectReplies()
{
    if (!m_pDev)
        return false;
    if (m_DetectType == Faces) {
        FaceOperateObj *hub = m_pDev->m_faceOperate;
        if (!hub)
            return false;
        connect(hub, &FaceOperateObj::DBOperatRespondProcess, this, &DataBase::OnDBOperatRespondProcess,
                Qt::UniqueConnection);
        connect(m_pDev.data(), &DeviceIteminfo::AttendanceSearchFail, this, &DataBase::OnSearchFail,
                Qt::UniqueConnection);
        return true;
    }
    if (m_DetectType == Plates) {
        connect(m_pDev.data(), &DeviceIteminfo::SendHttpLpdDataBaseInfo, this, &DataBase::OnDBOperatRespondProcess,
                Qt::UniqueConnection);
        return true;
    }
    return false;
}

void DataBase::enterRunning()
{
    if (m_status == Running)
        return;
    m_status = Running;
    m_curPercentage = 0;
    m_FileSeek = m_pUploadSize = m_remainSize = m_ReqPos = m_DataBaseSize = 0;
    emit RefreshItem();
}

bool DataBase::send(int opType, const QString &msgId, QJsonObject fields)
{
    if (!m_pDev)
        return false;
    fields.insert(QStringLiteral("MsgId"), msgId);
    fields.insert(QStringLiteral("OpType"), opType);
    fields.insert(QStringLiteral("DetectType"), m_DetectType);
    const QJsonObject body{{"msgType", "AI_maintainDB"}, {"data", fields}};
    m_awaiting = msgId;
    if (m_pDev->m_portType == kSdkOnly)
        return m_pDev->m_faceOperate && m_pDev->m_faceOperate->OnOperateRsp(body, m_pDev.data());
    return m_pDev->m_httpObj
           && m_pDev->m_httpObj->postJson(QLatin1String(kPath), body, m_requestIndex, kTimeoutSeconds, -1);
}

bool DataBase::canStart()
{
    if (!m_pDev || !m_pDev->isOnline()) {
        setStatus(Failed);
        message(kTextOffline, false);
        return false;
    }
    if (m_SelPath.isEmpty()) {
        setStatus(Failed);
        message(kTextNoPath, false);
        return false;
    }
    return true;
}

void DataBase::startBackup()
{
    if (!canStart())
        return;
    QFile target(m_SelPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setStatus(Failed);
        message(kTextCannotCreate, false);
        return;
    }
    target.close();
    m_createdTarget = m_SelPath;
    m_checksumMismatch = false;
    m_failureText = 0;
    if (!connectReplies()) {
        QFile::remove(m_createdTarget);
        m_createdTarget.clear();
        return;
    }
    enterRunning();
    if (!send(0, QLatin1String(kGet), {}))
        setStatus(Failed);
}

void DataBase::onGet(const QJsonObject &data)
{
    m_md5 = data.value(QLatin1String("MD5")).toString();
    const qint64 size = qMax<qint64>(0, data.value(QLatin1String("FileSize")).toVariant().toLongLong());
    // The device names the size: the backup is refused before its first
    // piece when no recorder's library is that large, or when the target's
    // disk cannot take it (rather than filling the disk piece by piece).
    const SizeProblem problem = backupSizeProblem(size, m_SelPath);
    if (problem != SizeProblem::None) {
        if (problem == SizeProblem::NoSpace)
            m_failureText = kTextNoSpace;
        setStatus(Failed);
        return;
    }
    m_remainSize = m_DataBaseSize = size;
    m_ReqPos = 0;
    BackupDataBaseByIndex();
}

void DataBase::BackupDataBaseByIndex()
{
    if (m_ReqPos < m_DataBaseSize && m_remainSize != 0) {
        m_chunkSize = qMin(m_remainSize, kPieceSize);
        m_remainSize -= m_chunkSize;
        m_curPercentage = int(m_ReqPos * 100 / m_DataBaseSize);
        qDebug() << "DataBase::BackupDataBaseByIndex" << __LINE__ << "m_curPercentage:" << m_curPercentage;
        emit RefreshItem();
        if (!send(1, QLatin1String(kBackup), {{"Pos", m_ReqPos}, {"Size", m_chunkSize}}))
            setStatus(Failed);
        return;
    }
    QString md5;
    fileMd5(md5);
    if (md5.isEmpty() || md5.compare(m_md5, Qt::CaseInsensitive) != 0) {
        // What came is not the device's file: it is not kept as a backup.
        m_checksumMismatch = true;
        setStatus(Failed);
        return;
    }
    setStatus(Succeeded);
}

DataBase::SizeProblem DataBase::backupSizeProblem(qint64 size, const QString &path)
{
    if (size > kMaxBackupBytes) {
        qWarning() << "backup refused: the device names" << size << "bytes, more than" << kMaxBackupBytes;
        return SizeProblem::TooLarge;
    }
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (!disk.isValid() || disk.bytesAvailable() < size) {
        qWarning() << "backup refused:" << size << "bytes, free on the target's disk" << disk.bytesAvailable();
        return SizeProblem::NoSpace;
    }
    return SizeProblem::None;
}

bool DataBase::backupPieceBytes(const QJsonObject &data, qint64 asked, QByteArray *bytes)
{
    const QString text = data.value(QLatin1String("Data")).toString();
    const qint64 textLimit = (asked + 2) / 3 * 4;
    if (text.size() <= textLimit)
        *bytes = QByteArray::fromBase64(text.toLatin1());
    if (text.size() > textLimit || bytes->size() > asked) {
        qWarning() << "backup refused: a piece larger than the" << asked << "bytes asked";
        return false;
    }
    return true;
}

void DataBase::OnBackupByIndex(const QJsonObject &data)
{
    // A refused piece carries nothing worth keeping: the file gets only the
    // pieces the device confirmed.
    if (firstCode(data.value(QLatin1String("Result"))) != 0) {
        setStatus(Failed);
        return;
    }
    // A piece is at most what was asked: a device sending more would grow
    // the file past the size it named.
    QByteArray bytes;
    if (!backupPieceBytes(data, m_chunkSize, &bytes)) {
        setStatus(Failed);
        return;
    }
    QFile target(m_SelPath);
    if (!target.open(QIODevice::Append)) {
        message(kTextCannotOpen, false);
        setStatus(Failed);
        return;
    }
    const bool written = target.write(bytes) == bytes.size();
    target.close();
    if (!written) {
        setStatus(Failed);
        return;
    }
    m_ReqPos += bytes.size();
    qDebug() << "DataBase::OnBackupByIndex" << __LINE__ << "m_DetectType:" << m_DetectType
             << "data size:" << bytes.size() << "m_ReqPos:" << m_ReqPos;
    BackupDataBaseByIndex();
}

void DataBase::failImport(int text)
{
    m_importFailed = true;
    // The first cause is told: a stop that fails after it changes nothing.
    if (!m_failureText)
        m_failureText = text;
}

void DataBase::startUpLoad()
{
    if (!canStart())
        return;
    m_checksumMismatch = false;
    m_failureText = 0;
    m_pFile.reset(new QFile(m_SelPath));
    if (!m_pFile->open(QIODevice::ReadOnly)) {
        m_pFile.reset();
        m_failureText = kTextCannotOpen;
        setStatus(Failed);
        return;
    }
    if (!connectReplies())
        return;
    enterRunning();
    QString md5;
    m_DataBaseSize = fileMd5(md5);
    qDebug() << "DataBase::startUpLoad" << __LINE__ << "m_DataBaseSize =" << m_DataBaseSize;
    m_importFailed = false;
    if (m_DataBaseSize < 0) {
        m_failureText = kTextCannotOpen;
        setStatus(Failed);
        return;
    }
    if (!send(2, QLatin1String(kStartUpload), {{"FileSize", m_DataBaseSize}, {"MD5", md5}})) {
        m_failureText = kDbImportNoAnswer;
        setStatus(Failed);
        return;
    }
    m_importOpen = true;
}

void DataBase::onStartUpload(const QJsonObject &data)
{
    if (firstCode(data.value(QLatin1String("Result"))) != 0) {
        failImport(kDbImportRefused);
        stopImport();
        return;
    }
    m_FileSeek = firstInt(data.value(QLatin1String("Pos")));
    importByIndex();
}

void DataBase::importByIndex()
{
    if (!m_pFile || m_FileSeek < 0 || m_FileSeek > m_pFile->size() || !m_pFile->seek(m_FileSeek)) {
        failImport(m_pFile && m_FileSeek >= 0 && m_FileSeek <= m_pFile->size() ? kDbFileUnreadable
                                                                               : kDbImportRefused);
        stopImport();
        return;
    }
    const QByteArray piece = m_pFile->read(kPieceSize);
    if (piece.isEmpty() && m_FileSeek < m_pFile->size()) {
        failImport(kDbFileUnreadable);
        stopImport();
        return;
    }
    if (!send(3, QLatin1String(kDoingImport),
              {{"Pos", m_FileSeek}, {"Size", piece.size()}, {"Data", QString::fromLatin1(piece.toBase64())}})) {
        failImport(kDbImportNoAnswer);
        setStatus(Failed);
    }
}

void DataBase::OnDoingImport(const QJsonObject &data)
{
    if (data.value(QLatin1String("Result")).toVariant().toLongLong() != 0) {
        failImport(kDbImportRefused);
        stopImport();
        return;
    }
    // What the device holds decides, not how far this client has read: it
    // may take part of a piece, and the import goes on from where it stands
    // until it holds the whole file. A device that takes nothing more (or
    // names a place behind the piece, or past the file) before the end ends
    // it as incomplete, whatever the stop answers.
    const qint64 sentAt = m_FileSeek;
    const qint64 fileSize = m_pFile ? m_pFile->size() : m_DataBaseSize;
    const qint64 pos = data.value(QLatin1String("Pos")).toVariant().toLongLong();
    const qint64 n = data.value(QLatin1String("Size")).toVariant().toLongLong();
    const bool complete = pos == fileSize;
    if (!complete && (pos <= sentAt || pos > fileSize || n <= 0)) {
        failImport(kDbImportIncomplete);
        stopImport();
        return;
    }
    m_FileSeek = pos;
    m_pUploadSize += qMax<qint64>(0, n);
    if (m_DataBaseSize >= kPercentUnit)
        m_curPercentage = int(float(m_FileSeek / kPercentUnit) / float(m_DataBaseSize / kPercentUnit) * 100.0f);
    qDebug() << "DataBase::OnDoingImport" << __LINE__ << "m_FileSeek =" << m_FileSeek
             << "m_pUploadSize =" << m_pUploadSize << "m_DataBaseSize =" << m_DataBaseSize;
    emit RefreshItem();
    if (complete)
        stopImport();
    else
        importByIndex();
}

void DataBase::stopImport()
{
    if (!send(4, QLatin1String(kStopImport), {})) {
        failImport(kDbImportNoAnswer);
        setStatus(Failed);
    }
    m_importOpen = false;
}

void DataBase::onStopImport(const QJsonObject &data)
{
    // A stop that closes a refused import does not make it a success.
    if (data.value(QLatin1String("Result")).toVariant().toLongLong() == 0 && !m_importFailed) {
        if (m_pDev && m_pDev->m_faceOperate)
            FaceOperateObj::getFaceGroupConfigReq(m_pDev->m_faceOperate, m_pDev.data(),
                                                  QStringLiteral("FDGroup_getGroupConfig_ZEZ"), 99);
        setStatus(Succeeded);
    } else {
        failImport(kDbImportRefused);
        setStatus(Failed);
    }
}

void DataBase::OnDBOperatRespondProcess(QJsonObject resObj, int res)
{
    // Every maintenance reply of the device reaches every worker of it:
    // only the answer to the request this worker has out is ours.
    if (m_status != Running || m_awaiting.isEmpty())
        return;
    const QJsonObject data = resObj.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    // A well-formed answer echoes its MsgId; one that names no request (an
    // error object of the device, data without "MsgId") is the failure of the
    // request out, or the row would show it running for good.
    if (res == 0 && !msgId.isEmpty() && msgId != m_awaiting)
        return;
    m_awaiting.clear();
    if (res != 0 || msgId.isEmpty()) {
        // No answer, or one naming no request (an error object of the
        // device: a refusal).
        if (m_opType == Import)
            failImport(res != 0 ? kDbImportNoAnswer : kDbImportRefused);
        // An import the device may still hold open is closed first.
        if (m_importOpen)
            stopImport();
        setStatus(Failed);
        return;
    }
    const QJsonValue result = data.value(QLatin1String("Result"));
    const bool error = !result.isNull() && !result.isUndefined() && !result.isArray()
                       && result.toVariant().toLongLong() != 0;
    if (error) {
        if (m_opType == Import)
            failImport(kDbImportRefused);
        if (m_opType == Import && msgId != QLatin1String(kStopImport) && m_importOpen)
            stopImport();
        else
            setStatus(Failed);
        return;
    }
    if (msgId == QLatin1String(kGet))
        onGet(data);
    else if (msgId == QLatin1String(kBackup))
        OnBackupByIndex(data);
    else if (msgId == QLatin1String(kStartUpload))
        onStartUpload(data);
    else if (msgId == QLatin1String(kDoingImport))
        OnDoingImport(data);
    else if (msgId == QLatin1String(kStopImport))
        onStopImport(data);
}

void DataBase::OnSearchFail()
{
    if (m_status != Running)
        return;
    if (m_opType == Import)
        failImport(kDbImportNoAnswer);
    setStatus(Failed);
}

qint64 DataBase::fileMd5(QString &md5)
{
    const qint64 size = fileMd5(m_SelPath, md5);
    if (size < 0)
        message(kTextCannotOpen, false);
    return size;
}

qint64 DataBase::fileMd5(const QString &path, QString &md5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 size = file.size();
    qint64 read = 0;
    while (read < size) {
        const QByteArray block = file.read(kMd5Block);
        if (block.isEmpty())
            break;
        hash.addData(block);
        read += block.size();
    }
    md5 = QString::fromLatin1(hash.result().toHex().toUpper());
    return size;
}

void DataBase::setStatus(int status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (status < Failed) {
        m_curPercentage = 0;
        m_FileSeek = m_pUploadSize = m_remainSize = m_ReqPos = m_DataBaseSize = 0;
    }
    if (status != Running)
        m_awaiting.clear();
    if (status != Running && m_pFile) {
        m_pFile->close();
        m_pFile.reset();
    }
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (status == Failed && m_opType == Backup && !m_createdTarget.isEmpty()) {
        // A failed backup leaves no file behind: half a database is no backup.
        QFile::remove(m_createdTarget);
        m_createdTarget.clear();
    } else if (status == Succeeded || status == Idle) {
        m_createdTarget.clear();
    }
    if (status == Failed) {
        if (m_checksumMismatch)
            message(kTextChecksumMismatch, false);
        else if (m_failureText)
            // texts: 1059 1120 1207 1210 3493-3495
            message(m_failureText, false);
        else
            message(m_opType == Import ? kDbImportFailed : kTextBackupFailed, false);
        m_checksumMismatch = false;
        m_failureText = 0;
    } else if (status == Succeeded) {
        if (m_opType == Import)
            message(kDatabaseTextImported, true);
        else if (!m_SelPath.isEmpty() && h.message)
            h.message(m_SelPath, true, kToastFileLink);
        else
            message(kDatabaseTextBackedUp, true);
    }
    emit RefreshItem();
}
