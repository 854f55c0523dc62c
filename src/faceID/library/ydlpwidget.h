#pragma once
// The plate list of one plate group on one recorder: pages of 18 plates
// with their details, adding, editing (a renumber adds the new plate before
// the old one goes), deleting, moving to another group, the CSV export and
// the two imports. The same page in preview mode lists the plates of a CSV
// file (mode 1) or of chosen snapshots (mode 2) and sends the chosen rows in
// batches of at most 1500, each after the reply of the one before.

#include "lpinfo.h"
#include "widget_dialogbase.h"

#include <QJsonArray>
#include <QSet>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include <optional>

class DeviceIteminfo;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class YdLPTableModel;
class ydLPDelegate;

class ydLPwidget : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Mode { DeviceList = 0, CsvPreview = 1, CapturePreview = 2 };
    enum Request {
        GetIds = 194, GetPage = 195, Remove = 196, ChangeGroup = 197, Modify = 198, AddOne = 199,
        RemoveOld = 200, ImportBatch = 201, GetExport = 202
    };
    static constexpr int kBatchSize = 1500;
    static constexpr int kTimeoutSeconds = 20;

    ydLPwidget(DeviceIteminfo *device, int groupId, const QMap<int, QString> &otherGroups, const QString &csvPath,
               int mode, const QStringList &plateNumbers = QStringList(), QWidget *parent = nullptr);
    ~ydLPwidget() override;

    int mode() const { return m_mode; }
    int curPage() const { return m_curPage; }
    int pageCount() const { return m_pageCount; }
    bool importing() const { return m_importing; }
    int pendingImportCount() const { return m_pendingImport.size(); }
    QString exportPath() const { return m_exportPath; }
    YdLPTableModel *model() const { return m_model; }
    QTableView *table() const { return m_LPtableview; }
    YdEquipmentHeadView *header() const { return m_header; }
    QLineEdit *pageEdit() const { return m_EditCurrentNum; }
    QLabel *totalLabel() const { return m_LabTotal; }
    QLabel *infoLabel() const { return m_pLabInfo; }
    // The read-only details fields, plate number to remark.
    const QList<QLineEdit *> &detailFields() const { return m_details; }
    QPushButton *button(const char *name) const;

    // Sends the 202 request for the checked rows of the page.
    void GetExportLPInfo();
    // Writes the export file from the 202 reply's plates.
    void WriteLPInfoCSV(const QJsonArray &plates);
    // Sends a batch of records: modify (true) or the import batch (false).
    void ModifyLPInfo(const QList<PlateRecord *> &infoList, bool bModify = true);
    // Sends one record: modify (true) or add (false).
    void ModifyLPInfo(const PlateRecord &info, bool bModify = true);

signals:
    void raiselpwidget();

public slots:
    void ParseLPHttpRes(int index, QJsonObject obj, int Res);
    void DeleteSelLPInfo(QString LPNumber = QString());
    void MoveToOtherGroup();
    void ModifyLPInfo(int index);
    void AddSingerLPInfo();
    void OnClickBtn();
    void RefreshPageCountRes(int total = 1, int pageIndex = 1);
    void ImportAllLP();
    void ImportLPInfoByCSV();
    void ImportLpInfoByCapture();
    void RefreshPage(int ncount);
    void RefreshBtnStatus(int status);
    void ToggleItemShow(const QModelIndex &Current);
    void ExportCSV();
    void loadList();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setupUi();
    bool post(int index, const char *path, const QJsonObject &data);
    bool writeAllowed();
    void fetchPage(int page);
    void GotoPage();
    void showDetails(const PlateRecord *record);
    void setImportControlsEnabled(bool on);
    // Starts an import of `records` unless the file behind them has bad lines.
    void startImport(const QList<PlateRecord *> &records);
    void endImport(bool refused);
    // The refused lines of the CSV file, as the operator is told them.
    QString badLineList() const;
    void onReplyFailed(int index);

    QPointer<DeviceIteminfo> m_device;
    int m_groupId;
    QMap<int, QString> m_otherGroups;
    int m_mode;
    QString m_csvPath;
    QStringList m_plateNumbers;
    int m_curPage = 1;
    // The check state of the page's rows, as the header last reported it.
    int m_checkStatus = 0;
    // The plate numbers of the page last asked for.
    QSet<QString> m_pageAsked;
    int m_pageCount = 1;
    QJsonArray m_plateIds;
    // A renumbered plate: the edited record is added first, and only once
    // the device took it is the old number removed.
    std::optional<PlateRecord> m_pendingRecord;
    QString m_pendingOldNumber;
    QString m_exportPath;
    QList<PlateRecord *> m_pendingImport;
    bool m_importing = false;
    int m_importTotal = 0;
    int m_importedCount = 0;

    YdLPTableModel *m_model = nullptr;
    ydLPDelegate *m_delegate = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    QTableView *m_LPtableview = nullptr;
    QLineEdit *m_EditCurrentNum = nullptr;
    QLabel *m_LabTotal = nullptr;
    QLabel *m_pLabInfo = nullptr;
    QList<QLineEdit *> m_details;
    QPushButton *m_pBtnFirst = nullptr, *m_pBtnPre = nullptr, *m_pBtnNext = nullptr, *m_pBtnLast = nullptr;
    QPushButton *m_pBtnImportAll = nullptr, *m_pBtnCSVImport = nullptr, *m_pBtnCapImport = nullptr;
    QPushButton *m_pBtnMoveTo = nullptr, *m_pBtnExport = nullptr, *m_pBtnImport = nullptr, *m_pBtnDelete = nullptr;
};
