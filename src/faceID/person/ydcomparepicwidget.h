#pragma once
// The compare-picture strip: small checkable picture tiles that flow and
// wrap with the strip's width, one per JSON picture record, each with its
// index number and optionally a key chosen by the owner (the search tab's
// compare-picture key). Tiles whose picture is not on the device yet have a
// context menu that asks the owner to upload it. Check changes are reported
// as the whole record and, while tiles have keys, as key and state. The
// strip sends nothing to devices.

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

class QAction;
class QCheckBox;
class YdFacePicWidget;
class YdFlowlayout;
class ydAttendanceFaceImageWidget;
class ydPopMenuWidget;

class YdComparePicWidget : public QFrame {
    Q_OBJECT
public:
    // Tiles of this mode have no check box.
    static constexpr int kKindNoCheckBox = 5;
    static constexpr int kMaxItems = 200;

    explicit YdComparePicWidget(QWidget *parent = nullptr);
    ~YdComparePicWidget() override;

    // The mode given to every tile made afterwards (0 unless the owner sets one).
    void setItemKind(int kind) { m_picType = kind; }
    int itemKind() const { return m_picType; }

    // Adds one tile per record ("FaceImage", else "Image1", else "Image"),
    // clearing the strip first when asked; `keys` is empty or one per record.
    void addPicList(const QList<QJsonObject> &pics, bool clear, const QStringList &keys = {});
    void getPicList(QList<QJsonObject> &out, bool onlyChecked) const;
    void getKeyList(QStringList &out, bool onlyChecked) const;
    void removeCheckedPics(QList<QJsonObject> &out);
    // Takes out one tile of each of these records, checked or not.
    void removePics(const QList<QJsonObject> &records);
    void removeCheckedKeys(QStringList &out);
    void renumberPics();
    void setAllChecked(bool checked);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the owners and tests read, in display order.
    int count() const;
    QList<ydAttendanceFaceImageWidget *> tiles() const;
    // The tile's check box; null when the tile shows none.
    QCheckBox *checkBox(int i) const;
    YdFacePicWidget *picture(int i) const;
    QJsonObject recordOf(ydAttendanceFaceImageWidget *tile) const { return m_picMap.value(tile); }
    QString keyOf(ydAttendanceFaceImageWidget *tile) const { return m_keyMap.value(tile); }
    ydPopMenuWidget *menu() const { return m_pMenu; }
    QAction *uploadAction() const { return m_pUploadAction; }
    YdFlowlayout *flowLayout() const { return m_pLayout; }

signals:
    void addPicFinish();
    void picSelReq(int state);
    void uploadPicReq(QString key, QJsonObject record);
    void updataCurPicStatus(QJsonObject record);
    void updataCurPicStatusByStr(QString faceIdStr, bool bSelOnUi);

private slots:
    void onUploadTriggered();
    void onPicCheckChanged(int state);
    void onPicLeftClicked();

private:
    void removeTile(ydAttendanceFaceImageWidget *tile);

    YdFlowlayout *m_pLayout = nullptr;
    QMap<ydAttendanceFaceImageWidget *, QJsonObject> m_picMap;
    QMap<ydAttendanceFaceImageWidget *, QString> m_keyMap;
    int m_picType = 0;
    ydPopMenuWidget *m_pMenu = nullptr;
    QAction *m_pUploadAction = nullptr;
    ydAttendanceFaceImageWidget *m_pMenuPic = nullptr;
};
