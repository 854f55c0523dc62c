#pragma once
// Saves snapshot pictures to a local folder and, for licence plates, writes
// a plate list (xlsx or CSV). Three modes by constructor: records carrying
// their pictures, local picture files, or snapshot ids fetched from one
// recorder. Decoding, saving, copying and the detailed lists run on the
// dialog's disk worker.

#include "exportfiles.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <atomic>

class DeviceIteminfo;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class ydBaseLineEdit;
class ydDiskWorkThreadWrap;

class YdExportFacePicDlg : public Widget_DialogBase {
    Q_OBJECT
public:
    enum ExportKind { FaceRecord = 0, ObjectRecord = 1, PlaybackPicture = 2, LibraryMember = 3, LocalFiles = 4 };
    enum FetchKind { Faces = 0, Objects = 1, Plates = 2 };
    static constexpr int kPictureIndex = 277;
    static constexpr int kPlateDetailIndex = 195;
    static constexpr int kBatch = 50;

    YdExportFacePicDlg(const QList<QJsonObject> &records, QWidget *parent = nullptr);
    YdExportFacePicDlg(QObject *device, const QList<QVariant> &ids, int fetchKind, QWidget *parent = nullptr);
    YdExportFacePicDlg(const QStringList &files, QWidget *parent = nullptr);
    ~YdExportFacePicDlg() override;

    void setExportType(int kind);
    void showListTypes();

    // The widgets, for the page that opens the dialog and for tests.
    QRadioButton *typeButton(const QString &extension) const;
    QPushButton *startButton() const { return m_pStart; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    QPushButton *folderButton() const { return m_pSelPath; }
    ydBaseLineEdit *pathEdit() const { return m_pLineeditPath; }
    QProgressBar *progressBar() const { return m_pProgressBar; }
    QLabel *countLabel() const { return m_pLabShowCount; }
    QWidget *typeWidget() const { return m_typeWidget; }
    QString lastPath() const { return m_lastPath; }
    int resultCount() const { return m_resultCount; }
    int successCount() const { return m_successCount; }

    // Sets the target folder as the folder choice does.
    void setFolder(const QString &folder);

signals:
    void exportPicPro(bool bSuccess);
    void exportPicID(bool bSuccess);
    void SendStopExport();

public slots:
    void GetPicbyID(int index, QJsonObject obj, int res);
    void ParseLPHttpRes(int index, QJsonObject obj, int Res);

private:
    void build();
    void onChooseFolder();
    void onStart();
    void onCancel();
    void run(const QString &base, const QString &extension, const QString &folder);
    void sendRequests();
    void sendPlateBatch();
    void sendDetailBatch();
    // A detail request that failed or could not be sent: back to idle.
    void detailFailed();
    QString pictureMsgId() const;
    void handlePictures(const QJsonObject &reply, const QString &arrayKey, const QString &pictureKey);
    void handlePlates(const QJsonObject &reply);
    void itemFailed(int count);
    // Faces and objects are asked through the device's request queue, which
    // a recorder reached only through its SDK session never sends.
    bool fetchUnsupported() const;
    // A reply of a cancelled run, dropped; once none is out any more, the
    // run that waits for them sends its requests.
    void staleReplyDropped();
    void onResult(bool ok);
    void tick();
    void finish();
    void stopEnding();
    bool listChosen() const;
    void showCount(int done, int total);
    void toast(const QString &text, bool success, int kind = 0);
    faceexport::PlateListInput listInput() const;
    // Writes the plate list (xlsx or csv) at a free name in `folder` and
    // reports how it ended.
    void writePlateList(const QString &folder, const QString &base, bool xlsx);
    // Stopped, written or failed, as the signals the progress follows; also
    // called from the worker thread.
    void reportList(faceexport::ListResult result);

    QGridLayout *m_grid = nullptr;
    QWidget *m_typeWidget = nullptr;
    QLabel *m_pLabType = nullptr;
    QRadioButton *m_pBtnPNG = nullptr, *m_pBtnJPG = nullptr, *m_pBtnBMP = nullptr, *m_pBtnXlsx = nullptr,
                 *m_pBtnCSV = nullptr;
    QLabel *m_plabPlease = nullptr;
    ydBaseLineEdit *m_pLineeditPath = nullptr;
    QPushButton *m_pSelPath = nullptr;
    QProgressBar *m_pProgressBar = nullptr;
    QLabel *m_pLabShowCount = nullptr;
    QPushButton *m_pStart = nullptr;
    QPushButton *m_pBtnCancel = nullptr;

    ydDiskWorkThreadWrap *m_worker = nullptr;
    QList<QJsonObject> m_records;
    QList<PlateSnapshotRecord> m_plateSnapshots;
    QList<QVariant> m_ids;
    QMap<QString, LPInfo> m_plateInfos;
    QStringList m_files;
    QString m_lastPath;
    QString m_folder;
    QString m_extension;
    int m_resultCount = 0;
    int m_successCount = 0;
    int m_exportKind = -1;
    int m_fetchKind = Faces;
    std::atomic<bool> m_stopRequested{false};
    QPointer<DeviceIteminfo> m_device;
    QTimer *m_progressTimer = nullptr;
    std::atomic<int> m_processedCount{0};
    int m_requestedCount = 0;
    // Items of this run that failed (a refused fetch, no HTTP client): they
    // count as processed so the run ends instead of waiting for good.
    int m_failedItems = 0;
    // Results of this run: a picture run ends once each item has reported.
    int m_runResults = 0;
    // Items of this run (records, stored snapshots, files or ids), and
    // whether the progress tick ends it (a picture run) or a list writer or
    // the last plate batch does.
    int m_runTotal = 0;
    bool m_tickEnds = false;
    // The run fetches by id: only then are the device's replies its own.
    bool m_idRun = false;
    // Set by Cancel: the id run sends nothing more.
    bool m_cancelled = false;
    // A plate batch or a detail batch of this run is out.
    bool m_plateBatchOut = false;
    bool m_detailOut = false;
    // Requests of cancelled runs still out (picture index, detail index):
    // their replies carry nothing that tells them from a new run's, so they
    // are dropped as they come, and a new id run sends only once they have.
    int m_staleReplies = 0;
    int m_staleDetails = 0;
    bool m_waitingForStale = false;
    // A plate list writer runs: its report ends the run.
    bool m_listPending = false;
    bool m_running = false;
    bool m_ended = false;
};
