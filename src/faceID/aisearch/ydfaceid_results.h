#pragma once
// The searches of the face and object search tab and their result pages:
// every recorder with ticked channels counts its matches, the tab fetches
// the index of all of them without pictures, and the pictures of one page
// of 28 for the recorder whose button is selected. Results stay per
// recorder; the operator pages and sorts them without searching again.
//
// One YdFaceIDResults rides on every tab (a child object); it is installed
// into the tab's features by installFaceSearchFeatures(), which also makes
// the tab's result grid.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>

class DeviceIteminfo;
class YdFaceID;
class YdSearchPicWidget;

// What a recorder answered to the last face search.
struct FaceSearchState {
    QList<QVariant> uuids;
    QList<QJsonObject> pageRecords;
    QList<QJsonObject> indexRecords;
    QList<QVariant> matchedIds;
    QMap<QString, QJsonObject> matchedFaces;
};

// What a recorder answered to the last human and vehicle search.
struct HvSearchState {
    QList<QVariant> uuids;
    QList<QJsonObject> pageRecords;
    QList<QJsonObject> indexRecords;
};

// The page at `offset` of an index: 28 records from the start, or, newest
// first (sort item 1), counted from the end.
QList<QJsonObject> cutResultPage(const QList<QJsonObject> &index, int offset, int sortItem);
// Orders a page by "StartTime": item 0 oldest first, item 1 newest first
// (records of equal time trade places), others unchanged.
void sortPageRecords(QList<QJsonObject> &records, int sortItem);
// The day (0), week from Monday (1) or month (2) around `date`.
void searchPeriod(int kind, QDate date, QDateTime &start, QDateTime &end);
// The type codes of the object search for the ticked object kinds under
// one detection (0 PD, 1 PID, 2 line crossing, 3 intrusion, 4 entrance,
// 5 exit).
QList<int> objectTypeCodes(int detection, bool human, bool vehicle, bool nonMotor);

// How the result actions run their dialogs; tests put their own.
struct FaceResultDialogs {
    // The picture export of checked records (`ids` empty) or of ids the
    // dialog fetches itself from `device`; `kind` 0 faces, 1 objects.
    std::function<void(YdFaceID *tab, DeviceIteminfo *device, const QList<QVariant> &ids,
                       const QList<QJsonObject> &records, int kind)>
        exportPictures;
    // The download of the checked records' event recordings.
    std::function<void(YdFaceID *tab, DeviceIteminfo *device, const QList<QJsonObject> &records)> downloadRecords;
    // Runs a dialog content in its frame titled `title` over the tab.
    std::function<int(QWidget *content, const QString &title, QWidget *parent)> run;
    static FaceResultDialogs &get();
};

class YdFaceIDResults : public QObject {
    Q_OBJECT
public:
    static constexpr int kTextNoChannel = 605;
    static constexpr int kTextStartNotEarlier = 473;
    static constexpr int kTextVideoPlaying = 1260;
    static constexpr int kTextNoObjectKind = 1305;
    // An empty result is no failure: it says so.
    static constexpr int kTextNoRecord = 151;

    explicit YdFaceIDResults(YdFaceID *tab);
    // The one that rides on `tab` (made on first use).
    static YdFaceIDResults *of(YdFaceID *tab);

    // ---- faces ----
    void OnSearchBtnClick();
    void searchSnapedFaces();
    bool requestFacePage(DeviceIteminfo *dev, int offset);
    void searchSnapedFacesRsp(const QJsonObject &data);
    void getSnapedFacesRsp(const QJsonObject &data);
    void getSnapedFacesByIdRsp(const QJsonObject &data);
    void updatePicForPageRsp(DeviceIteminfo *pdev = nullptr);
    void onFaceGroupChosen();

    // ---- people and vehicles ----
    void OnHVSearchBtnClick();
    bool requestObjectPage(DeviceIteminfo *dev, int offset);
    void searchSnapedObjectsRsp(const QJsonObject &data);
    void getSnapedObjectsRsp(const QJsonObject &data);
    void getSnapedObjectsByIdRsp(const QJsonObject &data);
    void updateHVPicForPageRsp();
    // A picture request of the page failed: once none is left, the page
    // shows what arrived.
    void pictureRequestFailed(const QString &msgId, DeviceIteminfo *replying);

    // ---- details, selection and export ----
    void picClickRsp(const QVariant &id);
    // The detail dialog of the tile `id` names.
    void ShowInfoDialog(const QVariant &id);
    void OnExportRecord();
    // The records the recording download takes: the checked tiles' of the
    // page, or every checked record of the result once "all" was checked.
    QList<QJsonObject> selectionRecords() const;
    void exportSelectedPics();
    void onResultPicSelChanged(int state, const QJsonObject &record);
    void selectAllResults(bool checked);
    class ydChannelData *channelOfRecord(const QVariant &id, bool objects) const;
    // The channel of a result record: null without one.
    class ydChannelData *channelOf(const QJsonObject &record) const;
    QJsonObject currentRecord() const { return m_curPicJson; }
    QDateTime eventStart() const { return m_picStartTime; }
    QDateTime eventEnd() const { return m_picEndTime; }
    // The name of an object kind code.
    static QString objectTypeName(int type);

    // ---- large event view ----
    void OnFullScreenRsp();
    // A tile's event-playback button: the large view of that tile's event.
    void onTilePlayback(const QVariant &id);
    void openFisheyeVideo(bool b);
    void closeFullScreenDialog();
    void onPopupRecSuccess(bool b);
    ~YdFaceIDResults() override;

    // ---- shared ----
    void devicesOfCheckedChannels(QList<DeviceIteminfo *> &out, int kind) const;
    DeviceIteminfo *deviceOfFaceOperateObj(DeviceIteminfo *replying, int kind) const;
    // The page of the kind on show; the number of results kept for paging.
    bool requestPage(DeviceIteminfo *dev, int offset);
    int pagedResultCount(DeviceIteminfo *dev) const;

    const QMap<DeviceIteminfo *, FaceSearchState> &faceStates() const { return m_faceSearchMap; }
    const QMap<DeviceIteminfo *, HvSearchState> &objectStates() const { return m_hvSearchMap; }
    bool compareSearch() const { return m_bCompareSearch; }
    YdSearchPicWidget *grid() const;

private:
    // The compare pictures search with the results' channels and window.
    friend class YdFaceIDCompare;
    int sortItem() const;
    bool videoPlaying() const;
    void forgetClosedDevices();
    // The window of the face search; false (toasted) when it is empty.
    bool searchWindow(QDateTime &start, QDateTime &end, bool periodMode) const;
    QList<int> checkedChannelNumbers(DeviceIteminfo *dev, int kind) const;
    bool postPictures(DeviceIteminfo *dev, const QString &path, const QString &msgType, QJsonObject data,
                      const QList<QVariant> &ids, int &counter);

    YdFaceID *m_tab = nullptr;
    QMap<DeviceIteminfo *, FaceSearchState> m_faceSearchMap;
    QMap<DeviceIteminfo *, HvSearchState> m_hvSearchMap;
    // The ids of the page asked last per device: a late reply of an earlier
    // page cannot slip into the page on show.
    QMap<DeviceIteminfo *, QSet<QString>> m_askedFaceIds, m_askedObjectIds;
    // The device whose page the picture counters wait for: the counters are
    // shared, so a late reply of the device switched away from must not
    // count down the new device's page.
    DeviceIteminfo *m_facePageDev = nullptr;
    DeviceIteminfo *m_objectPageDev = nullptr;
    // A page's pictures were asked and the page is not drawn yet.
    bool m_facePageOpen = false;
    bool m_objectPageOpen = false;
    void finishFacePage(DeviceIteminfo *dev);
    void finishObjectPage(DeviceIteminfo *dev);
    // The groups the last search used per device (a new choice searches).
    QMap<DeviceIteminfo *, QList<qint64>> m_searchedGroups;
    bool m_bCompareSearch = false;
    bool m_bRestoringChecks = false;
    QVariant m_curPicId;
    QJsonObject m_curPicJson;
    QDateTime m_picStartTime, m_picEndTime;
    bool humanPage() const;
    QJsonObject pageRecord(const QVariant &id) const;
    void wireGrid();
    // The large view (player or pop-up) still waiting for its recordings;
    // a newer request or a new search lets it go.
    QPointer<QObject> m_pendingView;
    void dropPendingView();
};

// The large view of an event: its play window (at least 10 s, whole
// seconds) and the search window 10 minutes either side within its days.
void eventViewWindows(QDateTime &begin, QDateTime &end, QDateTime &from, QDateTime &to);
// The one large event view open in the program (null when none).
extern QPointer<QWidget> fullScreenDialog;

// Registers the result grid, the reply handlers and the page requests of
// the searches in the tabs' features.
void installFaceSearchFeatures();
