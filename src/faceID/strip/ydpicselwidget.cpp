#include "ydpicselwidget.h"

#include "addoptiondialog.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "facepictures.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydfaceimagewidget.h"
#include "ydfiledialog.h"
#include "ydrepeatvisitorsfaceimage.h"
#include "ydwaitingdialog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

enum PicSelText {
    TextPictureSource = 607,
    TextChooseDevicePictures = 610,
    TextNoPictureSelected = 1170,
    TextNotice = 1268,
    TextConfirmDelete = 1269,
    TextConfirmAdd = 1270,
    TextDeleteFailed = 1306,
    TextDeleted = 1307,
    TextAdded = 1308,
    TextAddFailed = 1309,
    TextPictureCount = 1709,
    TextSomeRefused = 2424,
};

constexpr int kMaxLocalPictures = 30;
constexpr int kRequestIndex = 101;
constexpr int kRequestTimeoutSecs = 20;
constexpr int kBusySecs = 35;
// Reached only through the SDK session: requests go through the hub.
constexpr int kPortSdkOnly = 2;
// The device refused some pictures of an add (full person, a face it could
// not find): the others are kept.
constexpr int kResultSomeRefused = -12;

const QSize kResetTileSize(135, 160);
const QSize kFaceItemHint(135, 160);
const QSize kAddedTileSize(135, 150);
const QSize kExtraTileSize(135, 190);
const QSize kExtraItemHint(135, 200);
const QSize kAddItemHint(135, 160);

const char kAddMsgId[] = "RepeatDetail_AddExtraFaces_ZEZ";
const char kDeleteMsgId[] = "Repeat_DeleteExtraFaces_ZEZ";

void toast(int text, bool success)
{
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        helper->showMessage(languageText(text), success, 0, false, 3000, true);
}

bool hasValue(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

QByteArray decoded(const QJsonValue &base64)
{
    return QByteArray::fromBase64(base64.toString().toLatin1());
}

} // namespace

ydPicSelwidget::SnapPicker &ydPicSelwidget::snapPicker()
{
    static SnapPicker picker;
    return picker;
}

ydWaitingDialog *&ydPicSelwidget::busyIndicator()
{
    static ydWaitingDialog *installed = nullptr;
    return installed;
}

ydWaitingDialog *ydPicSelwidget::busy()
{
    ydWaitingDialog *&b = ydPicSelwidget::busyIndicator();
    if (!b)
        b = new ydWaitingDialog(qApp);
    return b;
}

ydPicSelwidget::ydPicSelwidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydPicSelwidget"));
    resize(582, 130);
    auto *h = new QHBoxLayout(this);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(0);
    h->setContentsMargins(0, 0, 0, 0);
    auto scrollButton = [this](const char *name, const char *image) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMinimumWidth(36);
        b->setIconSize(QSize(32, 32));
        b->setIcon(QIcon(imagePath(QString::fromLatin1(image))));
        return b;
    };
    m_btnForward = scrollButton("btn_forward", "faceID/left");
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("picwidget"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    m_list->setResizeMode(QListView::Adjust);
    m_btnBackward = scrollButton("btn_backward", "faceID/right");
    h->addWidget(m_btnForward);
    h->addWidget(m_list, 1);
    h->addWidget(m_btnBackward);
    connect(m_btnForward, &QToolButton::clicked, this, &ydPicSelwidget::on_btn_forward_clicked);
    connect(m_btnBackward, &QToolButton::clicked, this, &ydPicSelwidget::on_btn_backward_clicked);
}

ydPicSelwidget::~ydPicSelwidget() = default;

DeviceIteminfo *ydPicSelwidget::device() const { return m_device.data(); }

QList<YdFaceImageWidget *> ydPicSelwidget::faceTiles() const
{
    QList<YdFaceImageWidget *> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *t = qobject_cast<YdFaceImageWidget *>(m_list->itemWidget(m_list->item(i))))
            out.append(t);
    return out;
}

QList<YdRepeatVisitorsFaceImage *> ydPicSelwidget::extraTiles() const
{
    QList<YdRepeatVisitorsFaceImage *> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *t = qobject_cast<YdRepeatVisitorsFaceImage *>(m_list->itemWidget(m_list->item(i))))
            out.append(t);
    return out;
}

// ---- scrolling ---------------------------------------------------------------------------

void ydPicSelwidget::on_btn_forward_clicked()
{
    const int row = m_list->currentRow();
    if (row > 0)
        m_list->setCurrentRow(row - 1);
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
}

void ydPicSelwidget::on_btn_backward_clicked()
{
    const int row = m_list->currentRow();
    if (row < m_list->count() - 1)
        m_list->setCurrentRow(row + 1);
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
}

void ydPicSelwidget::setBtnsDisabled(bool disabled)
{
    m_btnForward->setEnabled(!disabled);
    m_btnBackward->setEnabled(!disabled);
}

// ---- face tiles --------------------------------------------------------------------------

YdFaceImageWidget *ydPicSelwidget::newFaceTile(const QJsonObject &record, const QString &pictureKey, int kind,
                                               QSize fixed, QSize hint)
{
    auto *tile = new YdFaceImageWidget(decoded(record.value(pictureKey)), kind, this, 0, 0);
    if (fixed.isValid())
        tile->setFixedSize(fixed);
    tile->setChecked(true);
    auto *item = new QListWidgetItem(QString(), m_list);
    item->setSizeHint(hint);
    m_list->setItemWidget(item, tile);
    m_faceTiles.insert(tile, record);
    m_faceItems.insert(tile, item);
    connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, &ydPicSelwidget::highlightPic);
    return tile;
}

void ydPicSelwidget::removeFaceTile(YdFaceImageWidget *tile)
{
    QListWidgetItem *item = m_faceItems.take(tile);
    m_faceTiles.remove(tile);
    if (item) {
        m_list->removeItemWidget(item);
        delete m_list->takeItem(m_list->row(item));
    }
    delete tile;
}

void ydPicSelwidget::removeAllFaceTiles()
{
    const QList<YdFaceImageWidget *> tiles = m_faceTiles.keys();
    for (YdFaceImageWidget *t : tiles)
        removeFaceTile(t);
    m_added.clear();
}

bool ydPicSelwidget::holdsFaceRecord(const QJsonObject &record) const
{
    for (const QJsonObject &r : m_faceTiles)
        if (r == record)
            return true;
    return false;
}

void ydPicSelwidget::highlightPic()
{
    auto *sender = qobject_cast<YdFaceImageWidget *>(QObject::sender());
    if (!sender || sender->isSelected())
        return;
    for (YdFaceImageWidget *t : faceTiles())
        t->setSelected(false);
    sender->setSelected(true);
}

void ydPicSelwidget::resetSelPics(const QList<QJsonObject> &records)
{
    removeAllFaceTiles();
    const int engine = selDevPicEngine;
    int i = 0;
    for (const QJsonObject &record : records) {
        ++i;
        const QString key = hasValue(record, "Image1") ? QStringLiteral("Image1") : QStringLiteral("FaceImage");
        YdFaceImageWidget *tile = newFaceTile(record, key, engine != 0 ? 2 : 1, kResetTileSize, kFaceItemHint);
        connect(tile, &YdFaceImageWidget::picIsClick, this, &ydPicSelwidget::HeadPicClickReq);
        tile->setNameText(QString::number(i) + record.value(QLatin1String("Name")).toString());
        tile->number = i;
        tile->m_id = record.value(QLatin1String("Id")).toVariant();
        tile->setSimilarityText(QString());
    }
}

void ydPicSelwidget::appendSelPic(const QList<QJsonObject> &records)
{
    if (records.isEmpty())
        return;
    // One record: that one; more: the second (the first is the caller's own).
    const QJsonObject record = records.size() == 1 ? records.at(0) : records.at(1);
    if (holdsFaceRecord(record))
        return;
    const int n = m_faceTiles.size();
    const QString key = hasValue(record, "Image1") ? QStringLiteral("Image1") : QStringLiteral("FaceImage");
    YdFaceImageWidget *tile = newFaceTile(record, key, 2, QSize(), kFaceItemHint);
    connect(tile, &YdFaceImageWidget::picIsClick, this, &ydPicSelwidget::HeadPicClickReq);
    connect(tile, &YdFaceImageWidget::sendChkStatus, this, &ydPicSelwidget::HeadPicSelReq);
    tile->number = n + 1;
    tile->setNameText(QString::number(n + 1) + record.value(QLatin1String("Name")).toString());
    tile->m_id = record.value(QLatin1String("Id")).toVariant();
}

void ydPicSelwidget::addSelPics(const QList<QJsonObject> &records, bool clear)
{
    if (clear)
        removeAllFaceTiles();
    for (const QJsonObject &record : records) {
        if (holdsFaceRecord(record))
            continue;
        const QString key = record.value(QLatin1String("bFaceImage")).toBool() ? QStringLiteral("FaceImage")
                                                                               : QStringLiteral("Image1");
        const int number = m_list->count() + 1;
        YdFaceImageWidget *tile = newFaceTile(record, key, 0, kAddedTileSize, kFaceItemHint);
        tile->number = number;
        tile->setNameText(QString::number(number));
        m_added.append(record);
        if (clear)
            connect(tile, &YdFaceImageWidget::sendChkStatus, this, &ydPicSelwidget::CurPicSel);
    }
}

namespace {
// The key a record is known by: "Id", else "SnapId", else "UUId" (empty
// when it has none of them).
QString identityKey(const QJsonObject &record)
{
    for (const char *key : {"Id", "SnapId", "UUId"})
        if (hasValue(record, key))
            return QString::fromLatin1(key);
    return QString();
}
} // namespace

QMap<QString, QJsonObject> ydPicSelwidget::selectedRecords() const
{
    QMap<QString, QJsonObject> out;
    for (const QJsonObject &r : m_faceTiles) {
        const QString key = identityKey(r);
        out.insert(key.isEmpty() ? QString() : r.value(key).toVariant().toString(), r);
    }
    return out;
}

void ydPicSelwidget::removePic(const QJsonObject &record)
{
    // A record without any of the keys matches nothing: two records that
    // both lack a key are not the same picture.
    const QString key = identityKey(record);
    if (key.isEmpty())
        return;
    for (auto it = m_faceTiles.cbegin(); it != m_faceTiles.cend(); ++it) {
        if (it.value().value(key) != record.value(key))
            continue;
        const int at = m_added.indexOf(it.value());
        if (at >= 0)
            m_added.removeAt(at);
        removeFaceTile(it.key());
        return;
    }
}

void ydPicSelwidget::delSelPic()
{
    const QList<YdFaceImageWidget *> tiles = m_faceTiles.keys();
    for (YdFaceImageWidget *t : tiles) {
        if (!t->isChecked())
            continue;
        const int at = m_added.indexOf(m_faceTiles.value(t));
        if (at >= 0)
            m_added.removeAt(at);
        removeFaceTile(t);
    }
}

void ydPicSelwidget::selPic(bool checked)
{
    for (YdFaceImageWidget *t : m_faceTiles.keys())
        t->setChecked(checked);
}

QList<QJsonObject> ydPicSelwidget::getSelPicList() const
{
    QMap<int, QJsonObject> byNumber;
    for (auto it = m_faceTiles.cbegin(); it != m_faceTiles.cend(); ++it)
        if (it.key()->isChecked() && it.key()->number != 0)
            byNumber.insert(it.key()->number, it.value());
    return byNumber.values();
}

void ydPicSelwidget::togglePicById(const QVariant &id)
{
    for (YdFaceImageWidget *t : m_faceTiles.keys()) {
        if (t->m_id != id)
            continue;
        t->setChecked(!t->isChecked());
        emit HeadPicSelReq(0);
        return;
    }
}

// ---- extra faces -----------------------------------------------------------------------

void ydPicSelwidget::bindHub(DeviceIteminfo *device)
{
    if (m_hub) {
        disconnect(m_hub, &FaceOperateObj::Req_Failed, this, &ydPicSelwidget::On_Req_Failed_Slot);
        disconnect(m_hub, &FaceOperateObj::RepeatVisitor_rsp, this, &ydPicSelwidget::RepeatVisitor_rspSlot);
    }
    m_device = device;
    m_hub = device ? device->m_faceOperate : nullptr;
    if (m_hub) {
        connect(m_hub, &FaceOperateObj::Req_Failed, this, &ydPicSelwidget::On_Req_Failed_Slot, Qt::UniqueConnection);
        connect(m_hub, &FaceOperateObj::RepeatVisitor_rsp, this, &ydPicSelwidget::RepeatVisitor_rspSlot,
                Qt::UniqueConnection);
    }
}

void ydPicSelwidget::setRepeatVisitorPics(const QList<QJsonObject> &records, DeviceIteminfo *device,
                                          const QJsonObject &owner)
{
    RepeatVisitorRecord visitor;
    visitor.object = owner;
    setPicList(records, 2, device, &visitor);
}

void ydPicSelwidget::setPicList(const QList<QJsonObject> &records, int kind, DeviceIteminfo *device,
                                const RepeatVisitorRecord *visitor)
{
    bindHub(device);
    if (visitor)
        m_owner = visitor->object;
    m_shownExtraFaces = records;
    m_shownKind = kind;
    setBtnsDisabled(records.isEmpty());
    removeRepeatPics(true);
    for (const QJsonObject &record : records) {
        auto *tile = new YdRepeatVisitorsFaceImage(decoded(record.value(QLatin1String("Image"))), this);
        tile->setFixedSize(kExtraTileSize);
        tile->setDelBtnVisible(kind != 1);
        tile->id = record.value(QLatin1String("Id")).toInt();
        tile->clickFlag = false;
        connect(tile, &YdRepeatVisitorsFaceImage::DelPicReq, this, &ydPicSelwidget::OnDelPicReq);
        auto *item = new QListWidgetItem(QString(), m_list);
        item->setSizeHint(kExtraItemHint);
        m_list->setItemWidget(item, tile);
        m_extraTiles.insert(tile, record);
        m_extraItems.insert(tile, item);
    }
    if (kind != 1)
        appendAddPicTile(device);
}

void ydPicSelwidget::appendAddPicTile(DeviceIteminfo *device)
{
    m_device = device;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QPixmap(imagePath(QStringLiteral("emap/AddMap"))).save(&buffer, "PNG");
    auto *tile = new YdRepeatVisitorsFaceImage(png, this);
    tile->setDelBtnVisible(false);
    tile->id = -1;
    tile->clickFlag = true;
    connect(tile, &YdRepeatVisitorsFaceImage::RepeatPicIsClick, this, &ydPicSelwidget::OnPicIsClickReq);
    auto *item = new QListWidgetItem(QString(), m_list);
    item->setSizeHint(kAddItemHint);
    m_list->setItemWidget(item, tile);
    m_extraTiles.insert(tile, QJsonObject());
    m_extraItems.insert(tile, item);
}

void ydPicSelwidget::removeRepeatPics(bool all)
{
    const QList<YdRepeatVisitorsFaceImage *> tiles = m_extraTiles.keys();
    for (YdRepeatVisitorsFaceImage *t : tiles) {
        if (!all && t->id != -1)
            continue;
        QListWidgetItem *item = m_extraItems.take(t);
        m_extraTiles.remove(t);
        if (item) {
            m_list->removeItemWidget(item);
            delete m_list->takeItem(m_list->row(item));
        }
        // Gone from the strip: deleted later, as it may be the tile whose
        // press or button is being handled.
        t->hide();
        t->deleteLater();
    }
}

void ydPicSelwidget::OnPicIsClickReq(int id)
{
    Q_UNUSED(id)
    // The choices run once the press on the add tile is handled, for the
    // same reason as a deletion's confirmation.
    QTimer::singleShot(0, this, &ydPicSelwidget::chooseExtraFaces);
}

void ydPicSelwidget::chooseExtraFaces()
{
    QPointer<ydPicSelwidget> guard(this);
    auto *option = new AddOptionDialog;
    Dialog_Base dlg(option, languageText(TextPictureSource), this);
    dlg.activateWindow();
    dlg.raise();
    const int result = dlg.exec();
    if (!guard || result != 1)
        return;
    QList<QJsonObject> chosen;
    if (option->choice() == AddOptionDialog::LocalPicture) {
        chooseLocalPics(chosen);
    } else if (option->choice() == AddOptionDialog::CapturedPicture) {
        if (!chooseSnapedPics(chosen))
            return;
    } else {
        return;
    }
    if (guard && !chosen.isEmpty())
        addExtraFaces(chosen);
}

bool ydPicSelwidget::chooseLocalPics(QList<QJsonObject> &out)
{
    const QStringList files = facepic::choosePictureFiles(this, QStringLiteral("ydPicSelwidgetFileDialog"));
    if (files.isEmpty() || files.size() > kMaxLocalPictures) {
        toast(TextPictureCount, false);
        return false;
    }
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    const QJsonValue owner = m_owner.value(QLatin1String("Id"));
    for (const QString &path : files) {
        // A file that cannot be read, or is far larger than a picture, is sent empty.
        const QByteArray bytes = facepic::boundedFileBytes(path);
        out.append(QJsonObject{{"Id", -1}, {"FaceId", owner}, {"Image", QString::fromLatin1(bytes.toBase64())}});
    }
    return true;
}

bool ydPicSelwidget::chooseSnapedPics(QList<QJsonObject> &out)
{
    selDevPicEngine = 1;
    QList<QJsonObject> snapshots;
    const bool accepted = snapPicker() && snapPicker()(m_device.data(), m_owner, this, snapshots);
    selDevPicEngine = 0;
    if (!accepted)
        return false;
    if (snapshots.isEmpty()) {
        toast(TextNoPictureSelected, false);
        return false;
    }
    const QJsonValue owner = m_owner.value(QLatin1String("Id"));
    for (const QJsonObject &s : snapshots) {
        const QJsonValue flag = s.value(QLatin1String("bFaceImage"));
        const bool useImage1 = flag.isBool() && !flag.toBool();
        const QJsonValue picture = s.value(useImage1 ? QLatin1String("Image1") : QLatin1String("FaceImage"));
        out.append(QJsonObject{{"Id", -1}, {"FaceId", owner}, {"Image", picture}});
    }
    return true;
}

bool ydPicSelwidget::confirm(int text)
{
    auto *box = new Widget_ConfirmBox(languageText(text));
    Dialog_Base dlg(box, languageText(TextNotice), this);
    dlg.activateWindow();
    return dlg.exec() == 0;
}

bool ydPicSelwidget::send(const QString &path, const QJsonObject &body)
{
    DeviceIteminfo *device = m_device.data();
    if (!device)
        return false;
    if (device->m_portType == kPortSdkOnly)
        return device->m_faceOperate && device->m_faceOperate->OnOperateRsp(body, device);
    return device->httpClient() && device->httpClient()->postJson(path, body, kRequestIndex, kRequestTimeoutSecs, -1);
}

void ydPicSelwidget::addExtraFaces(const QList<QJsonObject> &records)
{
    QPointer<ydPicSelwidget> guard(this);
    if (!confirm(TextConfirmAdd) || !guard)
        return;
    QJsonArray faces;
    for (const QJsonObject &r : records)
        faces.append(r);
    const QJsonObject body{{"msgType", "AI_addExtraFaces"},
                           {"data", QJsonObject{{"MsgId", kAddMsgId}, {"Count", faces.size()}, {"ExtFaceInfo", faces}}}};
    pendingExtraFaces = records;
    send(QStringLiteral("/API/AI/ExtraFaces/Add"), body);
}

void ydPicSelwidget::OnDelPicReq(YdRepeatVisitorsFaceImage *tile)
{
    if (!m_extraTiles.contains(tile))
        return;
    // The confirmation runs once the click on the tile's button is handled:
    // a reload of the strip while it waits deletes the tile, which must not
    // happen under the button's own handler.
    QPointer<YdRepeatVisitorsFaceImage> pending(tile);
    const QJsonObject record = m_extraTiles.value(tile);
    QTimer::singleShot(0, this, [this, pending, record] {
        // A reload in between shows the same face on a new tile.
        YdRepeatVisitorsFaceImage *t = pending && m_extraTiles.contains(pending.data())
                                           ? pending.data()
                                           : m_extraTiles.key(record, nullptr);
        if (t && !record.isEmpty())
            deleteExtraFace(t);
    });
}

void ydPicSelwidget::deleteExtraFace(YdRepeatVisitorsFaceImage *tile)
{
    deletingExtraFace = m_extraTiles.value(tile);
    QPointer<ydPicSelwidget> guard(this);
    QPointer<YdRepeatVisitorsFaceImage> tileGuard(tile);
    if (!confirm(TextConfirmDelete) || !guard)
        return;
    if (!tileGuard || !m_extraTiles.contains(tile)) {
        // The strip was reloaded while the box was open: the same face's new tile.
        tile = m_extraTiles.key(deletingExtraFace, nullptr);
        if (!tile || deletingExtraFace.isEmpty())
            return;
    }
    QListWidgetItem *item = m_extraItems.take(tile);
    m_extraTiles.remove(tile);
    if (item) {
        m_list->removeItemWidget(item);
        delete m_list->takeItem(m_list->row(item));
    }
    tile->hide(); // the list lets the tile go later
    const QJsonObject body{{"msgType", "AI_deleteExtraFaces"},
                           {"data", QJsonObject{{"MsgId", kDeleteMsgId},
                                                {"ExtFaceInfo", QJsonArray{deletingExtraFace}}}}};
    if (!send(QStringLiteral("/API/AI/ExtraFaces/Remove"), body)) {
        deleteFailed();
        return;
    }
    m_deleteOut = true;
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    busy()->showAtPoint(QPoint(corner.x() + width() / 2, corner.y() + height()), kBusySecs);
}

bool ydPicSelwidget::deletedHere(const QJsonObject &face) const
{
    return face.contains(QLatin1String("Id")) &&
           m_deletedExtraIds.contains(face.value(QLatin1String("Id")).toVariant().toLongLong());
}

void ydPicSelwidget::RepeatVisitor_rspSlot(QJsonObject reply)
{
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    if (msgId == QLatin1String(kDeleteMsgId)) {
        const int code = data.value(QLatin1String("Result")).toArray().first().toInt(0);
        m_deleteOut = false;
        if (code != 0) {
            deleteFailed();
        } else {
            if (deletingExtraFace.contains(QLatin1String("Id")))
                m_deletedExtraIds.insert(deletingExtraFace.value(QLatin1String("Id")).toVariant().toLongLong());
            toast(TextDeleted, true);
            emit DelPicFinish();
        }
    } else if (msgId == QLatin1String(kAddMsgId)) {
        onAddExtraFacesRsp(data);
    }
}

void ydPicSelwidget::onAddExtraFacesRsp(const QJsonObject &data)
{
    const QJsonArray results = data.value(QLatin1String("Result")).toArray();
    QList<QJsonObject> accepted;
    bool someRefused = false, failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const int code = results.at(i).toInt(1);
        if (code == 0) {
            if (i < pendingExtraFaces.size())
                accepted.append(pendingExtraFaces.at(i));
        } else if (code == kResultSomeRefused) {
            someRefused = true;
        } else {
            failed = true;
        }
    }
    if (!accepted.isEmpty())
        pendingExtraFaces = accepted;
    if (!accepted.isEmpty() && !failed) {
        for (YdRepeatVisitorsFaceImage *t : m_extraTiles.keys())
            t->clickFlag = false;
        if (someRefused)
            toast(TextSomeRefused, false);
        else
            toast(TextAdded, true);
        emit AddPicFinish();
        return;
    }
    toast(TextAddFailed, false);
    pendingExtraFaces.clear();
    busy()->hideWaiting();
}

void ydPicSelwidget::On_Req_Failed_Slot(int)
{
    if (m_deleteOut) {
        m_deleteOut = false;
        deleteFailed();
        return;
    }
    busy()->hideWaiting();
}

void ydPicSelwidget::deleteFailed()
{
    toast(TextDeleteFailed, false);
    busy()->hideWaiting();
    // The face is still on the device: its tile comes back.
    const int at = m_shownExtraFaces.indexOf(deletingExtraFace);
    if (at >= 0)
        setPicList(m_shownExtraFaces, m_shownKind, device());
}
