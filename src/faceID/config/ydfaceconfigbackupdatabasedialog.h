#pragma once
// Backs one recorder's face (or plate) database up to a chosen ".db" file, or
// imports a chosen ".db" file into it, in base64 pieces over the maintenance
// request of the device web API, with a pause and resume button. The dialog
// ends itself, accepted, when the transfer succeeds.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <memory>

class DeviceIteminfo;
class QFile;
class QProgressBar;
class QToolButton;
class YdClientSvgPushBtn;

class YdFaceConfigBackupDataBaseDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    // Twice the piece of the database list's worker: one device, one transfer.
    static constexpr qint64 kPieceSize = 0x80000;
    static constexpr int kRequestIndex = 104;
    static constexpr int kTimeoutSeconds = 20;
    enum OperateType { Backup = 1, Import = 2 };

    YdFaceConfigBackupDataBaseDialog(DeviceIteminfo *device, int detectType, QWidget *parent = nullptr);
    ~YdFaceConfigBackupDataBaseDialog() override;

    void setOperateType(int type) { m_operateType = type; }

    // Sizes are 64 bits: a database past 2 GiB must not wrap the positions.
    qint64 m_chunkSize = 0;
    qint64 m_remainSize = 0;
    qint64 m_ReqPos = 0;
    int m_count = 0;
    int m_bRunning = 0;
    int m_operateType = Backup;
    qint64 m_FileSeek = 0;
    qint64 m_pUploadSize = 0;
    std::unique_ptr<QFile> m_pFile;
    qint64 m_DataBaseSize = 0;
    QString m_md5;
    QString m_SelPath;
    QPointer<DeviceIteminfo> m_pDev;
    int m_DetectType = 0;

    QToolButton *pathButton() const { return m_pBtnSelPath; }
    QProgressBar *progressBar() const { return m_ProgressBar; }
    YdClientSvgPushBtn *pauseButton() const { return m_pBtnCancel; }
    // Whether this dialog started an import the device has not been told to stop.
    bool importOpen() const { return m_importOpen; }
    // The MsgId of the request out now (empty: none).
    QString awaiting() const { return m_awaiting; }

    qint64 fileMd5(QString &md5);

public slots:
    void OnBtnSelPathClick();
    void OnBtnCancelClick();
    void OnDBOperatRespondProcess(QJsonObject resObj);
    void OnSearchFail();
    void recvDevConnectStatus(int status, bool secondLogin, int Logintype);

private:
    void setupForm();
    void setPlayPicture(bool running);
    void startBackup();
    void startUpLoad();
    void backupByIndex();
    void importByIndex();
    void OnDoingImport(const QJsonObject &data);
    // Every maintenance reply of the device's hub with its transport result.
    void onHubReply(const QJsonObject &resObj, int res);
    void stopImport();
    void fail(int text);
    bool send(int opType, const QString &msgId, QJsonObject fields);
    void message(int text, bool success);

    QToolButton *m_pBtnSelPath = nullptr;
    QProgressBar *m_ProgressBar = nullptr;
    YdClientSvgPushBtn *m_pBtnCancel = nullptr;
    QString m_awaiting;
    bool m_importOpen = false;
    // A step of the import was refused: its stop does not end it accepted.
    bool m_importFailed = false;
    // The device told the size and MD5 of its file: only then can a backup
    // be judged complete.
    bool m_sizeKnown = false;
};
