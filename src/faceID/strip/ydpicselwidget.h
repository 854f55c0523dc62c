#pragma once
// A one-row strip of picture tiles between two scroll buttons. It holds
// either face tiles (checkable, read back by the owner in tile order) or the
// extra face pictures of one person on one device, with a delete button on
// each and a trailing "add" tile; in that form the strip itself asks the
// device to add or remove extra faces through the device's AI hub and tells
// the outcome.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class DeviceIteminfo;
class FaceOperateObj;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class ydWaitingDialog;
class YdFaceImageWidget;
class YdRepeatVisitorsFaceImage;
struct RepeatVisitorRecord;

class ydPicSelwidget : public QWidget {
    Q_OBJECT
public:
    explicit ydPicSelwidget(QWidget *parent = nullptr);
    ~ydPicSelwidget() override;

    // ---- face tiles ----
    void resetSelPics(const QList<QJsonObject> &records);
    void appendSelPic(const QList<QJsonObject> &records);
    void addSelPics(const QList<QJsonObject> &records, bool clear);
    void removePic(const QJsonObject &record);
    QList<QJsonObject> getSelPicList() const;
    // The records the strip shows, by their "Id", else "SnapId", else "UUId".
    QMap<QString, QJsonObject> selectedRecords() const;
    void togglePicById(const QVariant &id);

    // ---- extra faces ----
    void setRepeatVisitorPics(const QList<QJsonObject> &records, DeviceIteminfo *device, const QJsonObject &owner);
    // Kind 1 shows the pictures only; any other kind lets them be edited.
    void setPicList(const QList<QJsonObject> &records, int kind, DeviceIteminfo *device,
                    const RepeatVisitorRecord *visitor = nullptr);
    void setBtnsDisabled(bool disabled);

    // Extra faces of the last add request; after its reply only the ones the
    // device took. Read and cleared by the owner after AddPicFinish.
    QList<QJsonObject> pendingExtraFaces;
    // The extra face whose deletion was confirmed last (read after DelPicFinish).
    QJsonObject deletingExtraFace;
    // Whether the device took the deletion of this extra face from the strip.
    // The owner's reads of the device go over connections of their own, so a
    // read sent before a deletion can answer after it: the owner leaves such
    // faces out of what it shows. Device ids are not given out again.
    bool deletedHere(const QJsonObject &face) const;

    // The snapped-face picker of the repeat visitors (mode 2) for the device,
    // shown with the owner record: appends its checked snapshots, true when
    // the operator accepted it. Installed by the program where that picker
    // lives; without it the snapshot choice takes nothing.
    using SnapPicker = std::function<bool(DeviceIteminfo *device, const QJsonObject &owner, QWidget *parent,
                                          QList<QJsonObject> &snapshots)>;
    static SnapPicker &snapPicker();
    // The busy indicator the strip shows while a deletion waits (the
    // program's own when installed, else one of the strip's process).
    static ydWaitingDialog *&busyIndicator();
    // The installed busy indicator, or one of the strip's process made on first use.
    static ydWaitingDialog *busy();

    // ---- what its users and tests read ----
    QListWidget *list() const { return m_list; }
    QToolButton *forwardButton() const { return m_btnForward; }
    QToolButton *backwardButton() const { return m_btnBackward; }
    QList<YdFaceImageWidget *> faceTiles() const;   // in list order
    QList<YdRepeatVisitorsFaceImage *> extraTiles() const;   // in list order
    QJsonObject recordOf(YdFaceImageWidget *tile) const { return m_faceTiles.value(tile); }
    QJsonObject recordOf(YdRepeatVisitorsFaceImage *tile) const { return m_extraTiles.value(tile); }
    QList<QJsonObject> addedRecords() const { return m_added; }
    QJsonObject ownerRecord() const { return m_owner; }
    DeviceIteminfo *device() const;

signals:
    void HeadPicSelReq(int state);
    void HeadPicClickReq(QVariant id);
    void AddPicFinish();
    void DelPicFinish();
    void CurPicSel();

public slots:
    void selPic(bool checked);
    void delSelPic();
    void OnDelPicReq(YdRepeatVisitorsFaceImage *tile);
    void OnPicIsClickReq(int id);
    void on_btn_forward_clicked();
    void on_btn_backward_clicked();
    void On_Req_Failed_Slot(int index);
    void RepeatVisitor_rspSlot(QJsonObject reply);

private:
    YdFaceImageWidget *newFaceTile(const QJsonObject &record, const QString &pictureKey, int kind, QSize fixed,
                                   QSize hint);
    void removeFaceTile(YdFaceImageWidget *tile);
    void removeAllFaceTiles();
    bool holdsFaceRecord(const QJsonObject &record) const;
    void highlightPic();
    void appendAddPicTile(DeviceIteminfo *device);
    void removeRepeatPics(bool all);
    void chooseExtraFaces();
    void deleteExtraFace(YdRepeatVisitorsFaceImage *tile);
    bool chooseLocalPics(QList<QJsonObject> &out);
    bool chooseSnapedPics(QList<QJsonObject> &out);
    void addExtraFaces(const QList<QJsonObject> &records);
    void onAddExtraFacesRsp(const QJsonObject &data);
    bool confirm(int text);
    bool send(const QString &path, const QJsonObject &body);
    void bindHub(DeviceIteminfo *device);

    QJsonObject m_owner;
    // What the extra-face strip shows, so that a deletion the device did not
    // take puts its tile back.
    QList<QJsonObject> m_shownExtraFaces;
    int m_shownKind = 2;
    // A deletion is out: a failed request on the hub is its.
    bool m_deleteOut = false;
    void deleteFailed();
    QPointer<DeviceIteminfo> m_device;
    QPointer<FaceOperateObj> m_hub;
    QMap<YdFaceImageWidget *, QJsonObject> m_faceTiles;
    QList<QJsonObject> m_added;
    QMap<YdRepeatVisitorsFaceImage *, QJsonObject> m_extraTiles;
    QSet<qint64> m_deletedExtraIds;
    QMap<YdFaceImageWidget *, QListWidgetItem *> m_faceItems;
    QMap<YdRepeatVisitorsFaceImage *, QListWidgetItem *> m_extraItems;

    QToolButton *m_btnForward = nullptr;
    QListWidget *m_list = nullptr;
    QToolButton *m_btnBackward = nullptr;
};
