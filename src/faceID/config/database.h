#pragma once
// Backs a recorder's face (or plate) database file up to a local ".db" file
// and imports such a file back, in base64 pieces over the maintenance
// request of the device web API. One worker per device of the database list;
// one request of a transfer is out at a time, each reply sending the next.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "deviceiteminfo.h"
class QFile;

// The recorder's face-database maintenance exchange: its path, the MsgIds of
// its steps, and the login kind reached only through the SDK tunnel. The
// worker and the one-device backup dialog speak it alike.
namespace facedb {
inline constexpr char kPath[] = "/API/AI/MaintainDB/Config";
inline constexpr char kGet[] = "DataBase_Get_ZEZ";
inline constexpr char kBackup[] = "DataBase_Backup_ZEZ";
inline constexpr char kStartUpload[] = "DataBase_StartUpload_ZEZ";
inline constexpr char kDoingImport[] = "DataBase_DoingImport_ZEZ";
inline constexpr char kStopImport[] = "DataBase_StopImport_ZEZ";
inline constexpr int kSdkOnly = 2;
} // namespace facedb

class DataBase : public QObject {
    Q_OBJECT
public:
    // The largest piece of the file one request carries.
    static constexpr qint64 kPieceSize = 0x40000;
    // The largest database a backup takes, whatever size the device names:
    // a recorder's whole library (tens of thousands of faces with their
    // pictures) stays well below it, and beyond it the device's number is
    // not a file that fits a backup.
    static constexpr qint64 kMaxBackupBytes = qint64(4) << 30;
    // Why a backup of `size` bytes the device names cannot go to `path`
    // (checked before its first piece, rather than filling the disk piece by
    // piece): None, TooLarge (past kMaxBackupBytes), or NoSpace.
    enum class SizeProblem { None, TooLarge, NoSpace };
    static SizeProblem backupSizeProblem(qint64 size, const QString &path);
    // The bytes of one answered piece, or false when the piece carries more
    // than the `asked` bytes (its text is measured before it is decoded).
    static bool backupPieceBytes(const QJsonObject &data, qint64 asked, QByteArray *bytes);
    static constexpr int kFaceIndex = 104;
    static constexpr int kPlateIndex = 229;
    static constexpr int kTimeoutSeconds = 20;
    enum Status { Idle = 0, Running = 1, Failed = 2, Succeeded = 3, WrongPassword = 4 };
    enum OpType { Backup = 0, Import = 1 };
    enum DetectType { Faces = 0, Plates = 2 };

    DataBase(DeviceIteminfo *device, int detectType);
    ~DataBase() override;

    int m_checkState = 0;
    int m_requestIndex = kFaceIndex;
    int m_status = Idle;
    int m_curPercentage = 0;
    qint64 m_chunkSize = 0;
    qint64 m_remainSize = 0;
    qint64 m_ReqPos = 0;
    int m_opType = Import;
    qint64 m_FileSeek = 0;
    qint64 m_pUploadSize = 0;
    std::unique_ptr<QFile> m_pFile;
    qint64 m_DataBaseSize = 0;
    QString m_md5;
    QString m_SelPath;
    QPointer<DeviceIteminfo> m_pDev;
    int m_DetectType = Faces;

    DeviceIteminfo *device() const { return m_pDev.data(); }
    // Whether an import was started by this worker and not yet stopped.
    bool importOpen() const { return m_importOpen; }

    // Checks the password, finds the path (asks for one when empty) and
    // starts the operation of m_opType.
    void OnBtnSelPathClick(const QString &password, const QString &path);
    void startBackup();
    void startUpLoad();
    void BackupDataBaseByIndex();
    void importByIndex();
    void stopImport();
    // MD5 of the file at m_SelPath as upper-case hex into `md5`; its size,
    // -1 when it cannot be read.
    qint64 fileMd5(QString &md5);
    // The same for the file at `path`, with no message.
    static qint64 fileMd5(const QString &path, QString &md5);
    bool connectReplies();
    void setStatus(int status);

    // The backup file name in `folder` for a device of `name` at `time`.
    static QString backupFileName(const QString &folder, const QString &name, const QDateTime &time);
    // `path` (a ".db" file) when no file has that name, else the first free
    // "name(2).db", "name(3).db"...
    static QString freeFileName(const QString &path);

signals:
    void RefreshItem();

public slots:
    void OnDBOperatRespondProcess(QJsonObject resObj, int res);
    void OnSearchFail();

private:
    bool send(int opType, const QString &msgId, QJsonObject fields);
    void enterRunning();
    // Whether the device is online and a path is chosen; else fails with
    // the message saying which.
    bool canStart();
    void onGet(const QJsonObject &data);
    void OnBackupByIndex(const QJsonObject &data);
    void onStartUpload(const QJsonObject &data);
    void OnDoingImport(const QJsonObject &data);
    void onStopImport(const QJsonObject &data);
    void message(int text, bool success);
    // The running import failed for the reason `text` tells (the first one
    // named is kept); its stop ends it as failed.
    void failImport(int text);
    // The MsgId of the request out now; a reply of another is not ours.
    QString m_awaiting;
    bool m_importOpen = false;
    // A step of the running import was refused: its stop ends it as failed.
    bool m_importFailed = false;
    // The backup file this worker created: a backup that fails leaves none.
    QString m_createdTarget;
    // The backup's file did not match the device's MD5 (said as such).
    bool m_checksumMismatch = false;
    // What a failing step names instead of the operation's failure text
    // (0: that text).
    int m_failureText = 0;
};
