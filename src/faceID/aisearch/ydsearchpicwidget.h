#pragma once
// One page of AI search results as picture tiles that flow left to right
// and wrap, inside the scroll area of its owner. The owner hands a page of
// device records to one of the page builders; the grid replaces its tiles
// with one tile per record, keeps the record behind each tile, relays the
// tiles' clicks, checks and menu choices as its own signals, keeps one tile
// highlighted, and sizes every tile for the visible width so that four or
// seven fill a row.

#include "platesnaprecord.h"
#include "repeatvisitorinfo.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSize>
#include <QVariant>

class DeviceIteminfo;
class YdFaceImageWidget;
class YdFlowlayout;

class YdSearchPicWidget : public QFrame {
    Q_OBJECT
public:
    explicit YdSearchPicWidget(QWidget *parent = nullptr);
    ~YdSearchPicWidget() override;

    // ---- page builders (each empties the grid first) ----
    void addSnapedFacePics(const QList<QJsonObject> &records, const QMap<QString, QJsonObject> &libraryMatches);
    void addSnapPics(const QList<QJsonObject> &records);
    void addObjectPics(const QList<QJsonObject> &records);
    void addFacePics(const QList<QJsonObject> &records, const QList<qint64> &checkedIds, bool manage);
    void addGroupFacePics(const QList<QJsonObject> &records, const QMap<QString, QJsonObject> &selected);
    void addPlatePics(const QList<PlateSnapRecord> &records, bool showBottomButtons);
    void addRepeatVisitorPics(const QList<RepeatVisitorInfo> &records, bool showName, bool showCheckBox);

    void clearPics();
    void setDevice(DeviceIteminfo *device) { m_pDevice = device; }
    void getCheckedPics(QList<QJsonObject> &out) const;
    QList<PlateSnapRecord> getCheckedPlates() const;
    QList<PlateSnapRecord> getCheckedPlateList() const { return getCheckedPlates(); }
    void setAllChecked(bool checked);
    void checkPicsByIds(const QList<QVariant> &ids);
    void checkPlatesByIds(const QList<QVariant> &ids);
    void checkPicByRecord(const QJsonObject &record);
    void togglePicById(const QVariant &id);
    void filterPicsByText(const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Columns and tile size for an available width.
    struct TileSize {
        int columns = 0;
        int w = 0;
        int h = 0;
    };
    TileSize calcPicSizeForWidth(int avail) const;
    QSize calcPicSize() const;
    void resizePics();

    // What the owners and tests read: tiles in display order, the record
    // behind a tile.
    QList<YdFaceImageWidget *> tiles() const;
    QJsonObject recordOf(YdFaceImageWidget *tile) const { return m_picMap.value(tile); }
    PlateSnapRecord plateOf(YdFaceImageWidget *tile) const { return m_plateMap.value(tile); }
    bool hasPics() const { return m_hasPics; }
    QWidget *viewport() const { return m_pViewport; }
    QSize viewportMargin() const { return m_viewportMargin; }
    YdFlowlayout *flowLayout() const { return m_pFlowLayout; }
    DeviceIteminfo *device() const { return m_pDevice; }

    // Time text of a record: its seconds as UTC, "yyyy-MM-dd hh:mm:ss".
    static QString timeText(qint64 seconds);

public slots:
    void selPicStatus(int status);
    void selPicLPDStatus(int status);

signals:
    void addPicFinish();
    void picDoubleClickReq(QVariant id);
    void picClickReq(QVariant id);
    void picSelReq(int state);
    void selPicObj(int state, QJsonObject record);
    void OpenInfoPage(QVariant id);
    void showinfo(QJsonObject obj);
    void DeleteFaceInfoSig(QJsonObject obj);
    void MoveToFaceInfoSig(QJsonObject obj);
    void FaceIdShowInfoSig(QVariant id);
    void FaceIdShowPlaybackSig(QVariant id);

private:
    // Steps 2.2 to 2.6 of every builder, up to adding the tile.
    YdFaceImageWidget *newTile(const QByteArray &picture, int kind, QSize size, const QVariant &id,
                               bool showEditButton = false, bool showBottomButtons = false, bool preChecked = false,
                               bool plate = false, bool connectClick = true);
    void finishPage(bool hadRecords, bool emitSelReq);
    void setCurrentPic(YdFaceImageWidget *tile);
    QString deviceChannelText(int chn) const;
    QString plateChannelText(const PlateSnapRecord &r) const;
    int pickedKind() const;

    YdFlowlayout *m_pFlowLayout = nullptr;
    QMap<YdFaceImageWidget *, QJsonObject> m_picMap;
    QMap<YdFaceImageWidget *, PlateSnapRecord> m_plateMap;
    bool m_hasPics = false;
    DeviceIteminfo *m_pDevice = nullptr;
    QWidget *m_pViewport = nullptr;
    QSize m_viewportMargin;
};
