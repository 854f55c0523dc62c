#include "ydfaceconfigbackupdatabasedialog.h"

#include "database.h"
#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"
#include "ydfiledialog.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QProgressBar>
#include <QToolButton>

namespace {
using namespace facedb;
constexpr int kMultiFileMode = 3;

constexpr int kTextSelectPath = 1071;
constexpr int kBackupTextNoPath = 111;
constexpr int kBackupTextNotOneFile = 1206;
constexpr int kTextNoFaceSupport = 1186;
constexpr int kBackupTextNotLoggedIn = 1199;
constexpr int kBackupTextCannotCreate = 1303;
constexpr int kBackupTextCannotOpen = 1207;
constexpr int kTextImportFailed = 1210;
constexpr int kTextRequestFailed = 1208;
constexpr int kTextBackOnline = 1209;
constexpr int kBackupTextBackupFailed = 2263;
constexpr int kBackupTextNoSpace = 1059;

// The first element of an array, or the number itself.
qint64 firstOf(const QJsonValue &v, qint64 missing)
{
    if (v.isArray())
        return v.toArray().isEmpty() ? missing : v.toArray().first().toVariant().toLongLong();
    if (v.isUndefined() || v.isNull())
        return missing;
    return v.toVariant().toLongLong();
}
} // namespace

YdFaceConfigBackupDataBaseDialog::YdFaceConfigBackupDataBaseDialog(DeviceIteminfo *device, int detectType,
                                                                   QWidget *parent)
    : Widget_DialogBase(parent), m_pDev(device), m_DetectType(detectType)
{
    setupForm();
    m_pBtnSelPath->setObjectName(QStringLiteral("compareOPBtn"));
    m_pBtnSelPath->setText(languageText(kTextSelectPath));
    m_ProgressBar->setValue(0);
    m_pBtnSelPath->setEnabled(true);
    m_pBtnCancel->setEnabled(false);
    setPlayPicture(false);
    connect(m_pBtnSelPath, &QToolButton::clicked, this, &YdFaceConfigBackupDataBaseDialog::OnBtnSelPathClick);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &YdFaceConfigBackupDataBaseDialog::OnBtnCancelClick);
}

YdFaceConfigBackupDataBaseDialog::~YdFaceConfigBackupDataBaseDialog()
{
    if (m_pDev) {
        disconnect(m_pDev, nullptr, this, nullptr);
        if (m_pDev->m_faceOperate)
            disconnect(m_pDev->m_faceOperate, nullptr, this, nullptr);
    }
    // A closed dialog leaves no import open on the device: the device would
    // hold it and refuse the next one.
    if (m_importOpen && m_pDev && m_pDev->isOnline())
        stopImport();
    if (m_pFile)
        m_pFile->close();
}

void YdFaceConfigBackupDataBaseDialog::setupForm()
{
    setObjectName(QStringLiteral("YdFaceConfigBackupDataBaseDialog"));
    auto *layout = new QHBoxLayout(this);
    m_pBtnSelPath = new QToolButton(this);
    m_pBtnSelPath->setObjectName(QStringLiteral("m_pBtnSelPath"));
    layout->addWidget(m_pBtnSelPath);
    m_ProgressBar = new QProgressBar(this);
    m_ProgressBar->setObjectName(QStringLiteral("m_ProgressBar"));
    layout->addWidget(m_ProgressBar, 1);
    m_pBtnCancel = new YdClientSvgPushBtn(this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setMinimumSize(24, 24);
    layout->addWidget(m_pBtnCancel);
    setFixedSize(400, 40);
}

void YdFaceConfigBackupDataBaseDialog::setPlayPicture(bool running)
{
    m_pBtnCancel->setImage(wImage(running ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play")),
                           QString(), 4, 2);
}

void YdFaceConfigBackupDataBaseDialog::message(int text, bool success)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), success, 0);
}

void YdFaceConfigBackupDataBaseDialog::fail(int text)
{
    message(text, false);
    m_bRunning = 0;
    m_awaiting.clear();
    setPlayPicture(false);
}

void YdFaceConfigBackupDataBaseDialog::OnBtnSelPathClick()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (m_operateType == Backup) {
        const QString target = FaceConfigHooks::chooseSaveFileRemembered(QStringLiteral("*.db"));
        if (target.isEmpty()) {
            message(kBackupTextNoPath, false);
            return;
        }
        m_SelPath = target;
        m_count = 0;
        m_ProgressBar->setValue(0);
        m_pBtnSelPath->setEnabled(false);
        m_pBtnCancel->setEnabled(true);
        m_bRunning = 1;
        setPlayPicture(true);
        startBackup();
        return;
    }
    QStringList files;
    if (h.chooseFiles) {
        files = h.chooseFiles(QStringLiteral("*.db"), lastUsedFolder());
    } else {
        YdFileDialog chooser;
        chooser.fileMode = kMultiFileMode;
        chooser.nameFilter = QStringLiteral("*.db");
        chooser.directory = lastUsedFolder();
        chooser.exec();
        files = chooser.selectedFiles;
    }
    if (files.size() != 1) {
        message(kBackupTextNotOneFile, false);
        return;
    }
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    m_count = 0;
    m_pUploadSize = 0;
    m_ProgressBar->setValue(0);
    m_pBtnSelPath->setEnabled(false);
    m_pBtnCancel->setEnabled(true);
    m_SelPath = files.first();
    m_pFile.reset(new QFile(m_SelPath));
    if (!m_pFile->open(QIODevice::ReadOnly)) {
        qDebug() << "file open error";
        return;
    }
    m_bRunning = 1;
    setPlayPicture(true);
    startUpLoad();
}

bool YdFaceConfigBackupDataBaseDialog::send(int opType, const QString &msgId, QJsonObject fields)
{
    if (!m_pDev)
        return false;
    fields.insert(QStringLiteral("MsgId"), msgId);
    fields.insert(QStringLiteral("OpType"), opType);
    fields.insert(QStringLiteral("DetectType"), m_DetectType);
    const QJsonObject body{{"msgType", "AI_maintainDB"}, {"data", fields}};
    m_awaiting = msgId;
    bool sent = false;
    if (m_pDev->m_portType == kSdkOnly)
        sent = m_pDev->m_faceOperate && m_pDev->m_faceOperate->OnOperateRsp(body, m_pDev.data());
    else
        sent = m_pDev->m_httpObj
               && m_pDev->m_httpObj->postJson(QLatin1String(kPath), body, kRequestIndex, kTimeoutSeconds, -1);
    if (!sent)
        m_awaiting.clear();
    return sent;
}

void YdFaceConfigBackupDataBaseDialog::startBackup()
{
    if (!m_pDev || !m_pDev->m_faceOperate) {
        fail(kTextNoFaceSupport);
        return;
    }
    connect(m_pDev.data(), &DeviceIteminfo::AttendanceSearchFail, this,
            &YdFaceConfigBackupDataBaseDialog::OnSearchFail, Qt::UniqueConnection);
    connect(m_pDev->m_faceOperate, &FaceOperateObj::DBOperatRespondProcess, this,
            &YdFaceConfigBackupDataBaseDialog::onHubReply, Qt::UniqueConnection);
    connect(m_pDev.data(), &DeviceIteminfo::sendConnectStatus, this,
            &YdFaceConfigBackupDataBaseDialog::recvDevConnectStatus, Qt::UniqueConnection);
    QFile target(m_SelPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(kBackupTextCannotCreate);
        return;
    }
    target.close();
    if (!send(0, QLatin1String(kGet), {}))
        fail(kTextRequestFailed);
}

void YdFaceConfigBackupDataBaseDialog::startUpLoad()
{
    if (!m_pDev || !m_pDev->isOnline()) {
        fail(kBackupTextNotLoggedIn);
        return;
    }
    if (!m_pDev->m_faceOperate) {
        fail(kTextNoFaceSupport);
        return;
    }
    connect(m_pDev->m_faceOperate, &FaceOperateObj::DBOperatRespondProcess, this,
            &YdFaceConfigBackupDataBaseDialog::onHubReply, Qt::UniqueConnection);
    connect(m_pDev.data(), &DeviceIteminfo::AttendanceSearchFail, this,
            &YdFaceConfigBackupDataBaseDialog::OnSearchFail, Qt::UniqueConnection);
    QString md5;
    m_DataBaseSize = fileMd5(md5);
    qDebug() << "YdFaceConfigBackupDataBaseDialog::startUpLoad" << "m_SelPath" << m_SelPath << "m_DataBaseSize ="
             << m_DataBaseSize;
    if (m_DataBaseSize < 0) {
        fail(kBackupTextCannotOpen);
        return;
    }
    if (!send(2, QLatin1String(kStartUpload), {{"FileSize", m_DataBaseSize}, {"MD5", md5}})) {
        fail(kTextRequestFailed);
        return;
    }
    m_importOpen = true;
}

void YdFaceConfigBackupDataBaseDialog::onHubReply(const QJsonObject &resObj, int res)
{
    const QString msgId =
        resObj.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
    if (res == 0 && !msgId.isEmpty()) {
        OnDBOperatRespondProcess(resObj);
        return;
    }
    // A time-out, a reply that is no JSON or an error page names no request:
    // it is the failure of the one out, or the dialog would wait for good.
    if (m_awaiting.isEmpty() || (!msgId.isEmpty() && msgId != m_awaiting))
        return;
    const bool stopping = m_awaiting == QLatin1String(kStopImport);
    m_awaiting.clear();
    if (m_operateType == Backup) {
        fail(kBackupTextBackupFailed);
        return;
    }
    // One notice per failed import: the stop that follows a failure may fail too.
    if (!(stopping && m_importFailed))
        message(kTextImportFailed, false);
    m_importFailed = true;
    if (m_importOpen && !stopping) {
        // The device may hold the import open: it is told to stop.
        stopImport();
        return;
    }
    m_bRunning = 0;
    setPlayPicture(false);
    m_pBtnCancel->setEnabled(false);
}

void YdFaceConfigBackupDataBaseDialog::OnDBOperatRespondProcess(QJsonObject resObj)
{
    const QJsonObject data = resObj.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    // Every maintenance reply of the device reaches every page listening to
    // its hub: only the answer to the request this dialog has out is ours.
    if (m_awaiting.isEmpty() || msgId != m_awaiting)
        return;
    m_awaiting.clear();
    const qint64 result = firstOf(data.value(QLatin1String("Result")), 0);
    if (msgId == QLatin1String(kGet)) {
        m_md5 = data.value(QLatin1String("MD5")).toString();
        m_DataBaseSize = qMax<qint64>(0, data.value(QLatin1String("FileSize")).toVariant().toLongLong());
        m_remainSize = m_DataBaseSize;
        m_ReqPos = 0;
        if (result != 0 || m_md5.isEmpty()) {
            fail(kBackupTextBackupFailed);
            return;
        }
        // The device names the size: refused before the first piece when no
        // recorder's library is that large, or when the target's disk cannot
        // take it (rather than filling the disk piece by piece).
        const DataBase::SizeProblem problem = DataBase::backupSizeProblem(m_DataBaseSize, m_SelPath);
        if (problem != DataBase::SizeProblem::None) {
            fail(problem == DataBase::SizeProblem::NoSpace ? kBackupTextNoSpace : kBackupTextBackupFailed);
            return;
        }
        m_sizeKnown = true;
        backupByIndex();
    } else if (msgId == QLatin1String(kBackup)) {
        // A refused piece carries nothing worth keeping: the file gets only
        // pieces the device confirmed.
        if (result != 0) {
            fail(kBackupTextBackupFailed);
            return;
        }
        // A piece is at most what was asked, measured before it is decoded:
        // a device sending more would grow the file past the size it named.
        QByteArray bytes;
        if (!DataBase::backupPieceBytes(data, m_chunkSize, &bytes)) {
            fail(kBackupTextBackupFailed);
            return;
        }
        QFile target(m_SelPath);
        if (!target.open(QIODevice::Append)) {
            fail(kBackupTextCannotOpen);
            return;
        }
        const bool written = target.write(bytes) == bytes.size();
        target.close();
        if (!written || bytes.isEmpty()) {
            fail(kBackupTextBackupFailed);
            return;
        }
        m_ReqPos += bytes.size();
        backupByIndex();
    } else if (msgId == QLatin1String(kStartUpload)) {
        if (result != 0) {
            qDebug() << "failed";
            // The device may hold the import it refused to start: close it.
            message(kTextImportFailed, false);
            m_importFailed = true;
            stopImport();
            return;
        }
        m_FileSeek = firstOf(data.value(QLatin1String("Pos")), 0);
        importByIndex();
    } else if (msgId == QLatin1String(kDoingImport)) {
        OnDoingImport(data);
    } else if (msgId == QLatin1String(kStopImport)) {
        if (result != 0 || m_importFailed) {
            qDebug() << "res:" << result;
            if (result != 0)
                message(kTextImportFailed, false);
            m_bRunning = 0;
            setPlayPicture(false);
            m_pBtnCancel->setEnabled(false);
            return;
        }
        if (m_pDev && m_pDev->m_faceOperate)
            FaceOperateObj::getFaceGroupConfigReq(m_pDev->m_faceOperate, m_pDev.data(),
                                                  QStringLiteral("FDGroup_getGroupConfig_ZEZ"), 99);
        m_bRunning = 0;
        emit doneRequest(1, nullptr);
    }
}

void YdFaceConfigBackupDataBaseDialog::backupByIndex()
{
    // A request out (the size asked, or a piece): its reply goes on. A pause
    // or resume meanwhile must not judge a transfer whose size is unknown.
    if (!m_awaiting.isEmpty())
        return;
    // A start that failed before the device told its size (no hub, a target
    // that could not be made, a lost or refused size request): a resume
    // starts over rather than judge an empty file against no MD5.
    if (!m_sizeKnown) {
        if (m_bRunning == 1)
            startBackup();
        return;
    }
    if (m_ReqPos >= m_DataBaseSize || m_remainSize <= 0) {
        QString md5;
        fileMd5(md5);
        m_bRunning = 0;
        if (md5 == m_md5) {
            m_ProgressBar->setValue(100);
            emit doneRequest(1, nullptr);
            return;
        }
        // A file that differs from the device's is no backup: say so.
        fail(kBackupTextBackupFailed);
        m_pBtnCancel->setEnabled(false);
        return;
    }
    // Paused: the resume sends the next piece.
    if (m_bRunning != 1)
        return;
    // The rest is counted from the bytes on hand, so a piece that failed is
    // asked again from where the file ends.
    m_remainSize = m_DataBaseSize - m_ReqPos;
    m_chunkSize = qMin(m_remainSize, kPieceSize);
    m_remainSize -= m_chunkSize;
    ++m_count;
    m_ProgressBar->setValue(int(m_ReqPos * 100 / m_DataBaseSize));
    if (!send(1, QLatin1String(kBackup), {{"Pos", m_ReqPos}, {"Size", m_chunkSize}}))
        fail(kTextRequestFailed);
}

void YdFaceConfigBackupDataBaseDialog::importByIndex()
{
    if (m_bRunning != 1 || !m_awaiting.isEmpty() || !m_importOpen)
        return;
    if (!m_pFile || m_FileSeek < 0 || m_FileSeek > m_pFile->size() || !m_pFile->seek(m_FileSeek)) {
        message(kTextImportFailed, false);
        m_importFailed = true;
        stopImport();
        return;
    }
    const QByteArray piece = m_pFile->read(kPieceSize);
    ++m_count;
    if (!send(3, QLatin1String(kDoingImport),
              {{"Pos", m_FileSeek}, {"Size", piece.size()}, {"Data", QString::fromLatin1(piece.toBase64())}}))
        fail(kTextRequestFailed);
}

void YdFaceConfigBackupDataBaseDialog::OnDoingImport(const QJsonObject &data)
{
    const qint64 result = firstOf(data.value(QLatin1String("Result")), 0);
    if (result != 0) {
        qDebug() << "res:" << result;
        message(kTextImportFailed, false);
        m_importFailed = true;
        stopImport();
        return;
    }
    m_FileSeek = data.value(QLatin1String("Pos")).toVariant().toLongLong();
    m_pUploadSize += data.value(QLatin1String("Size")).toVariant().toLongLong();
    const qint64 curPos = m_FileSeek / 1024;
    const qint64 whole = m_DataBaseSize / 1024;
    if (whole > 0) {
        const int value = int(float(curPos) / float(whole) * 100.0f);
        m_ProgressBar->setValue(qBound(0, value, 100));
        qDebug() << "YdFaceConfigBackupDataBaseDialog::OnDoingImport" << "m_FileSeek =" << m_FileSeek
                 << "m_pUploadSize =" << m_pUploadSize << "m_DataBaseSize =" << m_DataBaseSize << "curPos =" << curPos
                 << "value =" << value;
    }
    if (!m_pFile || m_FileSeek >= m_pFile->size() || (m_pFile->seek(m_FileSeek) && m_pFile->atEnd())) {
        stopImport();
        return;
    }
    importByIndex();
}

void YdFaceConfigBackupDataBaseDialog::stopImport()
{
    // Only an import this dialog opened is stopped by it.
    if (!m_importOpen)
        return;
    m_importOpen = false;
    if (!send(4, QLatin1String(kStopImport), {}))
        fail(kTextRequestFailed);
}

void YdFaceConfigBackupDataBaseDialog::OnBtnCancelClick()
{
    m_bRunning = m_bRunning ? 0 : 1;
    setPlayPicture(m_bRunning == 1);
    if (m_operateType == Backup)
        backupByIndex();
    else
        importByIndex();
}

void YdFaceConfigBackupDataBaseDialog::OnSearchFail()
{
    if (m_awaiting.isEmpty())
        return;
    message(kTextRequestFailed, false);
    m_pBtnCancel->setEnabled(false);
    m_bRunning = 0;
    // The request out is lost: a resume asks for it again.
    m_awaiting.clear();
    setPlayPicture(false);
}

void YdFaceConfigBackupDataBaseDialog::recvDevConnectStatus(int status, bool, int)
{
    if (status != 1)
        return;
    QFile file(m_SelPath);
    if (!file.open(QIODevice::ReadOnly)) {
        message(kBackupTextCannotOpen, false);
        return;
    }
    message(kTextBackOnline, true);
    m_pBtnCancel->setEnabled(true);
    m_remainSize = m_DataBaseSize - file.size();
    m_ReqPos = file.size();
}

qint64 YdFaceConfigBackupDataBaseDialog::fileMd5(QString &md5)
{
    return DataBase::fileMd5(m_SelPath, md5);
}
