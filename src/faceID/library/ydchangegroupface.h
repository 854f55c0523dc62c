#pragma once
// The face group member editor: the faces of one face group of one recorder
// as a paged picture grid (28 a page) beside a person form. A face clicked
// in the grid fills the form; Save modifies it on its own recorder and group
// and copies it to the other recorders chosen in the device table (making
// the group there first when it lacks it). Faces come in from a folder of
// pictures, in batches of 28; checked faces are deleted, moved or exported.

#include "deviceiteminfo.h"
#include "facerecord.h"
#include "recorderpersonlookup.h"
#include "widget_dialogbase.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class FaceOperateObj;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;
class YdApplyToDeviceDelegate;
class YdApplyToDeviceModel;
class YdClientSvgPushBtn;
class YdGroupFaceGrid;
class YdXPComboBox;
class ydBaseLineEdit;
class ydPicSelwidget;
class ydFaceConfigWidget;

class ydChangeGroupFace : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Request { Search = 80, ByIndex = 81, ById = 82, Remove = 83, Move = 84, AiHub = 108 };
    static constexpr int kPageSize = 28;
    static constexpr int kTimeoutSeconds = 20;
    static constexpr int kBulkTimeoutSeconds = 60;
    static constexpr int kBusySeconds = 35;
    // The recorders' group of unknown faces: never a target.
    static constexpr int kStrangerGroupId = 4;
    // The largest picture file an import reads: the bound of a face's
    // picture everywhere in the library, so that a batch of kPageSize
    // pictures in base64 is a request the program can still build. A larger
    // file is refused before it is read.
    static constexpr qint64 kMaxPictureBytes = facerecord::kMaxPictureFileBytes;
    // The largest face list read: a row takes a few hundred bytes, so this
    // holds tens of thousands of faces.
    static constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;

    ydChangeGroupFace(QWidget *parent, DeviceIteminfo *dev);
    ~ydChangeGroupFace() override;

    // The picture grid (the AI search pages' one, put behind the editor's
    // grid face by the program); unset: the editor lists without pictures.
    static std::function<YdGroupFaceGrid *(QWidget *parent)> &gridMaker();

    // ---- listing ----
    void SearchFaces(qint64 groupId, QWidget *anchor);
    void GetFacesByIndex();
    void GetFacesById();

    // ---- the form ----
    QList<DeviceIteminfo *> getSaveTargets() const;
    QJsonArray getGroupAlarmChannels() const;
    void setGroupRowVisible(bool visible);
    static QJsonObject BulkAddInit();
    static QString groupNameOf(const DeviceIteminfo *device, qint64 groupId);
    // The face a folder file gives (name, age and sex from its file name);
    // a picture larger than kMaxPictureBytes is not read: no picture.
    static QJsonObject faceFromFile(const QString &path, qint64 groupId);
    // The group the form's group choice names on a device's map (-1: none);
    // the editor's own group while the choice is hidden.
    qint64 chosenGroupId(const QMap<qint64, QJsonObject> &groups) const;

    // ---- imports ----
    // Appends the folder's pictures (name order) and sends the first batch.
    void importFolder(const QString &folder);
    void BulkAddFaces();
    // The rows of a face list (CSV, UTF-8 or the legacy GB2312): row 0 the
    // header. A list larger than kMaxListBytes gives no rows and sets
    // `tooLarge`.
    static QList<QStringList> readFaceCsv(const QString &path, bool *tooLarge = nullptr);
    // A list's text: UTF-8 when it has the byte-order mark or is valid
    // UTF-8, else GB2312.
    static QString decodeFaceList(const QByteArray &bytes);
    // The sex code of a list's sex column: 0 male, 1 female, -1 neither.
    static int sexOfListWord(const QString &word);
    // Queues the list's valid rows and sends them 28 a request.
    void importFacesFromCsv(const QList<QStringList> &rows, const QString &csvPath);
    int pendingCsvFaces() const { return m_pendingCsvFaces.size(); }

    // ---- what the tests and the host read ----
    DeviceIteminfo *device() const { return m_pDev.data(); }
    qint64 groupId() const { return m_grpId; }
    int totalFaces() const { return m_totalFaces; }
    int pageCount() const { return m_pageCount; }
    int curPage() const { return m_curPage; }
    const QList<qint64> &pageFaceIds() const { return m_pageFaceIds; }
    const QList<QJsonObject> &pageFaces() const { return m_pageFaces; }
    const QList<QJsonObject> &checkedFaces() const { return m_checkedFaces; }
    int checkedCount() const { return m_checkedCount; }
    const QJsonObject &currentFace() const { return m_curFace; }
    const QList<QJsonObject> &extraPics() const { return m_extraPics; }
    const QJsonArray &enableChnAlarm() const { return m_enableChnAlarm; }
    const QStringList &pendingPicFiles() const { return m_pendingPicFiles; }
    YdGroupFaceGrid *grid() const { return m_grid; }
    QPushButton *button(const char *name) const;
    ydBaseLineEdit *lineEdit(const char *name) const;
    YdXPComboBox *groupBox() const { return m_pComGroup; }
    YdXPComboBox *sexBox() const { return m_pComboSexEditPage; }
    QTextEdit *remarkEdit() const { return m_pTextRemark; }
    QCheckBox *checkAllBox() const { return m_pChkAll; }
    QCheckBox *headerCheckBox() const { return m_pHeaderChk; }
    QLabel *pageLabel() const { return m_pLabPage; }
    ydFaceConfigWidget *facePicture() const { return m_PicWidEditPage; }
    QTableView *deviceTable() const { return m_pTableDev; }
    ydPicSelwidget *extraStrip() const { return m_pAddPicEditPage; }

signals:
    void headerViewStateChange(int state);
    void sendwidgetPromptsRes(int index, QJsonObject obj, int res);
    void raiseFGwidget();

public slots:
    void recHttpResp(int index, QJsonObject obj, int res);
    void initDataByObj(QJsonObject record);
    void chkPicObjSlot(int status, QJsonObject record);
    void setSelAllChkBoxStatus(int state);
    void headerCheckBoxRsp();
    void tableItemChangedRsp(int state);
    void OnPageBtnClick();
    void OnRefreshBtnClick();
    void OnDeleteBtnClick();
    void OnExportBtnClick();
    void OnImportBtnClick();
    void OnImportLocalDir();
    void OnImportLocalPic();
    void OnDownTempBtnClick();
    void OnBtnSaveClick();
    void DeleteFaceInfoSlot(QJsonObject obj);
    void MoveToFaceInfoSlot(QJsonObject obj);
    void FaceConfigAddFaceDialogSlot(QJsonObject obj, DeviceIteminfo *dev);
    void OnSearchFail(int index);
    void ShowChannelList();
    void VoicePrompts();
    // One local picture becomes the form's face picture (sent with Save).
    void getLocalPicSLOT();
    // The recorder's snapped faces as new faces: one through the person
    // form, several at once with the bulk defaults.
    void getRemotePicSLOT();
    // The add request of several snapshots (names from their end times).
    static QJsonObject snapshotFaces(const QList<QJsonObject> &snapshots, qint64 groupId);
    void OnAddPinFinish();
    void OnDelPicFinish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void initUi();
    void initConnections();
    bool post(DeviceIteminfo *dev, const QString &path, const QJsonObject &body, int index, int timeout);
    void showBusy(QWidget *anchor, int seconds);
    void hideBusy();
    void reload();
    void sendNextCsvBatch();
    // A folder or CSV import has nothing more to send: the faces the recorder
    // refused are counted to the operator, and the counts start again.
    void endImport();
    void showFacePage(const QList<QJsonObject> &faces, const QList<qint64> &ids);
    void onSearchReply(const QJsonObject &obj, int res);
    void onFacesByIndexReply(const QJsonObject &obj, int res);
    void onFacesByIdReply(const QJsonObject &obj, int res);
    void onRemoveReply(const QJsonObject &obj);
    void onMoveReply(const QJsonObject &obj);
    void onExtraPicturesReply(const QJsonObject &data);
    void onAddGroupReply(const QJsonObject &data, DeviceIteminfo *dev);
    void onModifyReply(const QJsonObject &data, DeviceIteminfo *dev);
    void listenTo(DeviceIteminfo *dev);
    bool addOrModifyFace(DeviceIteminfo *dev, qint64 groupId);
    bool addGroupToDevice(DeviceIteminfo *dev);
    // The save to `dev` once the person's id there is known (undefined: the
    // recorder does not hold it): into the chosen group, made first where
    // the recorder lacks it.
    bool saveTo(DeviceIteminfo *dev);
    RecorderPersonLookup makeLookup();
    // `personId`: the person's on that recorder; undefined for an add.
    QJsonObject formFace(qint64 groupId, const QJsonValue &personId) const;
    // Re-reads the extra pictures of the face on show, leaving the form.
    void requestExtraPictures();
    void setRowStatus(DeviceIteminfo *dev, const QString &onlyWhen, const QString &text);
    bool writeAllowed();

    QPointer<DeviceIteminfo> m_pDev;
    qint64 m_grpId = 0;
    int m_totalFaces = 0;
    int m_pageCount = 0;
    int m_curPage = 0;
    int m_checkedCount = 0;
    QList<qint64> m_pageFaceIds;
    QList<QJsonObject> m_pageFaces;
    QList<QJsonObject> m_checkedFaces;
    QJsonObject m_curFace;
    QList<QJsonObject> m_extraPics;
    QJsonArray m_enableChnAlarm;
    QJsonArray m_voicePromptsChn;
    QJsonArray m_voicePromptsSel;
    QJsonArray m_voicePromptsTm;
    QStringList m_pendingPicFiles;
    QList<QJsonObject> m_pendingCsvFaces;
    // A folder batch is out: only its reply sends the next one.
    bool m_batchOut = false;
    // The faces of the batch out, and of the whole running import: sent, and
    // refused one by one in the recorder's answers (told when it ends).
    int m_batchFaces = 0;
    int m_importSent = 0;
    int m_importRefused = 0;
    // A save to further recorders looks for the person on each first; by
    // device id the person's id found there (undefined: not there).
    RecorderPersonLookup m_lookup{makeLookup()};
    QHash<qint64, QJsonValue> m_syncIds;
    // The hubs this editor listens to (its device's and every save target's).
    QList<QPointer<FaceOperateObj>> m_hubs;

    // The tool row's and the save button by their member names (their
    // object name is the style sheet's "tablebtn").
    QMap<QString, QPushButton *> m_buttons;
    YdApplyToDeviceModel *m_pSyncModel = nullptr; // the program's, not owned
    YdApplyToDeviceDelegate *m_pSyncDelegate = nullptr;
    YdGroupFaceGrid *m_grid = nullptr;
    QCheckBox *m_pHeaderChk = nullptr;
    QLabel *m_labInformation = nullptr;
    QLabel *m_pLabGroup = nullptr;
    YdXPComboBox *m_pComGroup = nullptr;
    YdXPComboBox *m_pComboSexEditPage = nullptr;
    ydBaseLineEdit *m_pLineName = nullptr;
    ydBaseLineEdit *m_pLineAge = nullptr;
    QTextEdit *m_pTextRemark = nullptr;
    ydFaceConfigWidget *m_PicWidEditPage = nullptr;
    QLabel *m_pLabAddFace = nullptr;
    ydPicSelwidget *m_pAddPicEditPage = nullptr;
    QLabel *m_labAlarm = nullptr;
    YdClientSvgPushBtn *m_AlarmChannelbtn = nullptr;
    QLabel *m_LabPrompts = nullptr;
    YdClientSvgPushBtn *m_PromptsBtn = nullptr;
    QTableView *m_pTableDev = nullptr;
    QCheckBox *m_pChkAll = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPrev = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
};
