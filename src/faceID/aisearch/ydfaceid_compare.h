#pragma once
// The compare pictures of the face search tab: pictures the operator adds
// from files or from a recorder's snapshots, members of a recorder's face
// groups, or checked search results. Every picture must first be taken in
// by each recorder of the tab as a compare face; the tab keeps each
// recorder's own record of it and sends a recorder its own records when it
// searches by the checked pictures. Also the library members matched on a
// result page.
//
// One YdFaceIDCompare rides on every tab (a child object), beside the
// tab's YdFaceIDResults.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class DeviceIteminfo;
class YdComparePicWidget;
class YdFaceID;
class YdFaceIDResults;

// The counter that gives every compare record its "UIid" (process-wide,
// never reset).
extern qint64 comparePicUiId;

// How the compare pictures run their dialogs; tests put their own.
struct ComparePictureDialogs {
    // The picture source choice over the tab: 0 a local file, 1 a
    // recorder's picture, anything else cancelled.
    std::function<int(QWidget *parent)> chooseSource;
    // The picture files chosen (empty: cancelled).
    std::function<QStringList(QWidget *parent)> chooseFiles;
    // The recorder's face-picture picker; true when accepted.
    std::function<bool(DeviceIteminfo *device, QWidget *parent, QList<QJsonObject> &pictures)> pickDevicePictures;
    static ComparePictureDialogs &get();
};

// A picture file as a compare picture carries it: larger than 150 x 200 it
// is scaled into that box (JPEG, quality 50); otherwise its own bytes. One
// whose header claims a size past the outside picture bound gives none.
QByteArray comparePictureBytes(const QString &path);

class YdFaceIDCompare : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLocalFiles = 30;
    static constexpr int kTextNoChannel = 605;
    static constexpr int kTextSourceTitle = 607;
    static constexpr int kTextNoDevice = 621;
    static constexpr int kTextNoSourceDevice = 989;
    static constexpr int kTextChoosePictures = 1709;
    static constexpr int kTextBadPage = 192;
    static constexpr int kTextVideoPlaying = 1260;
    static constexpr int kTextStartNotEarlier = 473;
    // An add batch that a recorder still owes an answer this long after it
    // was sent (on the project's clock) ends as failed.
    static const int kBatchGiveUpMs;

    explicit YdFaceIDCompare(YdFaceID *tab);
    // The one that rides on `tab` (made on first use).
    static YdFaceIDCompare *of(YdFaceID *tab);

    // ---- compare pictures ----
    void OnAddBtnClick();
    void OnDelBtnClick();
    void getLocalComparePics(QList<QJsonObject> &out);
    void getDeviceComparePics(QList<QJsonObject> &out, DeviceIteminfo *dev);
    void addCompareFacesReq(const QList<QPair<QString, QJsonObject>> &pictures, const QList<DeviceIteminfo *> &devices,
                            bool showBusy, const QString &msgId);
    void parseFaceObj_Add_ComparePic(const QJsonObject &data, const QString &msgId);
    void addFailed(const QString &msgId, DeviceIteminfo *dev);
    void onUploadComparePic(const QString &key, const QJsonObject &record);
    void onComparePicSelChanged(const QString &key, bool checked);
    // Forgets the add batches still on their way (the compare set was cleared).
    void forgetBatches();
    int pendingBatches() const { return m_batches.size(); }

    // ---- library faces ----
    void getAddedFacesIdReq(DeviceIteminfo *dev, const QList<qint64> &groupIds);
    bool getAddedFacesByIdReq(DeviceIteminfo *dev, const QJsonArray &ids);
    void getAddedFacesIdRsp(const QJsonObject &data);
    void getAddedFacesByIdRsp(const QJsonObject &data);
    void loadComparePage();
    void OnFacePicPageBtnClick();

    // ---- matched faces of a result page ----
    bool requestMatchedFaces(DeviceIteminfo *dev, int start);
    void getGrpFaceInfosByIdRsp(const QJsonObject &data);

    // ---- search by compare pictures ----
    void searchByComparePics(const QStringList &keys);
    void OnMCompareBtnClick();
    // The keys of the checked pictures of the strip.
    QStringList checkedKeys() const;

    YdComparePicWidget *strip() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One add request sent to several recorders: its own keys (by position
    // and by the records' "UIid"), the recorders still to answer, and
    // whether one of them failed.
    struct AddBatch {
        QString msgId;
        QStringList keys;
        QHash<qint64, QString> keyOfUiId;
        QList<DeviceIteminfo *> pending;
        bool failed = false;
        qint64 giveUpAtMs = 0;
    };
    void finishBatch(int at);
    // The batches whose recorders can no longer answer (the web client gave
    // up on them; a failure without "MsgId" names no request) end as failed.
    void giveUpDueBatches();
    // Sets the timer for the next look at the batches' ages.
    void armGiveUp();
    QJsonObject compareRecordOf(const QJsonObject &picture) const;
    YdFaceIDResults *results() const;
    bool sourceDeviceUsable(DeviceIteminfo *dev) const;

    YdFaceID *m_tab = nullptr;
    QList<AddBatch> m_batches;
    QTimer m_giveUpTimer;
    // The library members asked for matched faces, per recorder.
    QHash<DeviceIteminfo *, QJsonArray> m_matchedAsked;
};

// Registers the compare pictures' replies and operations in the tabs'
// features.
void installComparePictureFeatures();
