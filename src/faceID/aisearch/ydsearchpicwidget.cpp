#include "ydsearchpicwidget.h"

#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydfaceimagewidget.h"
#include "ydflowlayout.h"
#include "ydtreemodel.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {
enum Text { TextStranger = 2186, TextTimesSeen = 1707 };
// Tile kinds (see the tile): grid pages, picker pages, picker group
// members, objects, the group member editor, plates.
constexpr int kKindGrid = 1;
constexpr int kKindPicking = 2;
constexpr int kKindGroupMember = 3;
constexpr int kKindObject = 4;
constexpr int kKindManage = 6;
constexpr int kKindPlate = 7;
// The tree model's channel items of the device branch.
constexpr int kDeviceBranch = 2;
constexpr int kMargin = 10;
constexpr int kSpacing = 10;
constexpr int kNarrowTileWidth = 135;
const char kWidestTime[] = "8888-88-88 88:88:88";

QByteArray decoded(const QJsonValue &v) { return QByteArray::fromBase64(v.toString().toLatin1()); }

int rowsFor(int n, int columns) { return columns > 0 ? (n + columns - 1) / columns : 0; }

// A channel's tree name with its number beside it, as "Door(CH3)"; a channel
// still under its default name ("CH3") would read "CH3(CH3)", so it shows
// the number once.
QString nameWithNumber(const QString &name, const QString &number)
{
    if (name.trimmed().compare(number.trimmed(), Qt::CaseInsensitive) == 0)
        return number;
    return name + QLatin1Char('(') + number + QLatin1Char(')');
}

} // namespace

YdSearchPicWidget::YdSearchPicWidget(QWidget *parent) : QFrame(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pFlowLayout = new YdFlowlayout(this, kMargin, kSpacing, kSpacing);
    installEventFilter(this);
}

YdSearchPicWidget::~YdSearchPicWidget() = default;

QString YdSearchPicWidget::timeText(qint64 seconds)
{
    return formatDateTime(deviceClockFromSeconds(seconds), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

int YdSearchPicWidget::pickedKind() const { return facePickFlag == 1 ? kKindPicking : kKindGrid; }

// ---- sizes -------------------------------------------------------------------------------

YdSearchPicWidget::TileSize YdSearchPicWidget::calcPicSizeForWidth(int avail) const
{
    TileSize out;
    const int s = m_pFlowLayout->horizontalSpacing();
    const int w7 = (avail - 6 * s) / 7;
    const int w4 = (avail - 3 * s) / 4;
    const int t = fontMetrics().horizontalAdvance(QLatin1String(kWidestTime)) + 36;
    int w = t <= w4 ? t : kNarrowTileWidth;
    if (w7 > w) {
        w = w7;
        out.columns = 7;
    } else {
        out.columns = 4;
        if (w4 > w)
            w = w4;
    }
    out.w = w;
    out.h = 4 * w / 3;
    return out;
}

QSize YdSearchPicWidget::calcPicSize() const
{
    const int m = m_pFlowLayout->contentsMargins().left();
    const int W = m_pViewport ? m_pViewport->width() : width();
    const int avail = W - 2 * m - 1;
    const TileSize size = calcPicSizeForWidth(avail);
    int h = size.h;
    auto *area = m_pViewport ? qobject_cast<QScrollArea *>(m_pViewport->parentWidget()) : nullptr;
    if (m_picMap.isEmpty() || !area)
        return QSize(size.w, h);
    // The vertical scroll bar is showing already.
    if (W + m_viewportMargin.width() < area->width())
        return QSize(size.w, h);
    const int n = m_picMap.size();
    const int v = m_pFlowLayout->verticalSpacing();
    int rows = rowsFor(n, size.columns);
    if (rows * h + (rows - 1) * v + 2 * m + m_viewportMargin.height() <= area->height())
        return QSize(size.w, h);
    // The rows will not fit: the tiles take the height they would have with
    // the scroll bar showing, and keep their width.
    const TileSize narrow = calcPicSizeForWidth(avail - area->verticalScrollBar()->sizeHint().width());
    rows = rowsFor(n, narrow.columns);
    if (rows * narrow.h + (rows - 1) * v + 2 * m <= area->height())
        h = narrow.h;
    return QSize(size.w, h);
}

void YdSearchPicWidget::resizePics()
{
    if (!m_hasPics)
        return;
    const QSize size = calcPicSize();
    for (YdFaceImageWidget *t : m_picMap.keys())
        t->setFixedSize(size);
    for (YdFaceImageWidget *t : m_plateMap.keys())
        t->setFixedSize(size);
    update();
    qDebug() << "change pic_w:" << size.width() << "change pic_h:" << size.height() << "client:" << this->size()
             << "client2:" << geometry();
}

bool YdSearchPicWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Show) {
        // First show: the grid sits in a content widget inside a scroll
        // area's viewport, whose width the tiles follow from now on.
        QWidget *content = parentWidget();
        m_pViewport = content ? content->parentWidget() : nullptr;
        if (m_pViewport) {
            m_pViewport->installEventFilter(this);
            if (QWidget *area = m_pViewport->parentWidget())
                m_viewportMargin = area->size() - m_pViewport->size();
        }
        removeEventFilter(this);
        resizePics();
    } else if (watched == m_pViewport && m_pViewport && event->type() == QEvent::Resize) {
        resizePics();
    }
    return QFrame::eventFilter(watched, event);
}

// ---- building pages ----------------------------------------------------------------------

void YdSearchPicWidget::clearPics()
{
    const QList<YdFaceImageWidget *> tiles = m_picMap.keys() + m_plateMap.keys();
    for (YdFaceImageWidget *t : tiles) {
        m_pFlowLayout->removeWidget(t);
        t->hide();
        t->deleteLater();
    }
    m_picMap.clear();
    m_plateMap.clear();
    m_hasPics = false;
}

YdFaceImageWidget *YdSearchPicWidget::newTile(const QByteArray &picture, int kind, QSize size, const QVariant &id,
                                              bool showEditButton, bool showBottomButtons, bool preChecked,
                                              bool plate, bool connectClick)
{
    auto *tile = new YdFaceImageWidget(picture, kind, this, showEditButton, showBottomButtons);
    tile->setFixedSize(size);
    tile->m_id = id;
    // Checked before it is connected: a pre-checked tile reports nothing.
    if (preChecked)
        tile->setChecked(true);
    if (connectClick)
        connect(tile, &YdFaceImageWidget::picIsClick, this, &YdSearchPicWidget::picClickReq, Qt::UniqueConnection);
    connect(tile, &YdFaceImageWidget::sendChkStatus, this, &YdSearchPicWidget::picSelReq, Qt::UniqueConnection);
    if (plate)
        connect(tile, &YdFaceImageWidget::sendChkStatus, this, &YdSearchPicWidget::selPicLPDStatus,
                Qt::UniqueConnection);
    else
        connect(tile, &YdFaceImageWidget::sendChkStatus, this, &YdSearchPicWidget::selPicStatus,
                Qt::UniqueConnection);
    return tile;
}

void YdSearchPicWidget::finishPage(bool hadRecords, bool emitSelReq)
{
    if (emitSelReq)
        emit picSelReq(0);
    emit addPicFinish();
    if (hadRecords)
        m_hasPics = true;
}

QString YdSearchPicWidget::deviceChannelText(int chn) const
{
    const QString base = QStringLiteral("CH%1").arg(chn + 1);
    ydTreeModel *tree = ydTreeModel::instance();
    if (!m_pDevice || !tree)
        return base;
    QList<ydChannelData *> items;
    tree->channelsOfDevice(quint64(m_pDevice->m_id), items, chn, kDeviceBranch);
    if (items.isEmpty())
        return base;
    return nameWithNumber(items.first()->name(), base);
}

QString YdSearchPicWidget::plateChannelText(const PlateSnapRecord &r) const
{
    ydTreeModel *tree = ydTreeModel::instance();
    QList<ydChannelData *> items;
    if (m_pDevice && tree)
        tree->channelsOfDevice(quint64(m_pDevice->m_id), items, r.chn, kDeviceBranch);
    if (items.isEmpty())
        return QLatin1Char('[') + r.strChn + QLatin1Char(']') + r.plate;
    return r.plate + QLatin1Char('[') + nameWithNumber(items.first()->name(), r.strChn) + QLatin1Char(']');
}

void YdSearchPicWidget::addSnapedFacePics(const QList<QJsonObject> &records,
                                          const QMap<QString, QJsonObject> &libraryMatches)
{
    clearPics();
    const QSize size = calcPicSize();
    for (const QJsonObject &r : records) {
        const QVariant id = r.value(QLatin1String("UUId")).toVariant();
        YdFaceImageWidget *tile = newTile(decoded(r.value(QLatin1String("FaceImage"))), pickedKind(), size, id);
        tile->setNameText(timeText(qint64(r.value(QLatin1String("StartTime")).toDouble())));
        tile->setChText(deviceChannelText(r.value(QLatin1String("Chn")).toInt()));
        const QJsonValue similarity = r.value(QLatin1String("Similarity"));
        tile->setSimilarityText(similarity.isUndefined()
                                    ? QString()
                                    : QStringLiteral("%1%").arg(QString::number(similarity.toDouble(), 'g', 6)));
        const QJsonObject match = libraryMatches.value(id.toString());
        if (!libraryMatches.isEmpty() && !match.isEmpty())
            tile->setGroupType(match.value(QLatin1String("GrpId")).toInt());
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!records.isEmpty(), true);
    m_pDevice = nullptr;
}

void YdSearchPicWidget::addSnapPics(const QList<QJsonObject> &records)
{
    QList<QJsonObject> sorted = records;
    // An exchange sort on the 32-bit difference of the start times.
    for (int i = 0; i < sorted.size(); ++i)
        for (int j = i + 1; j < sorted.size(); ++j) {
            const qint32 a = qint32(qint64(sorted.at(i).value(QLatin1String("StartTime")).toDouble()));
            const qint32 b = qint32(qint64(sorted.at(j).value(QLatin1String("StartTime")).toDouble()));
            if (qint32(quint32(a) - quint32(b)) > 0)
                sorted.swapItemsAt(i, j);
        }
    clearPics();
    const QSize size = calcPicSize();
    for (const QJsonObject &r : qAsConst(sorted)) {
        YdFaceImageWidget *tile = newTile(decoded(r.value(QLatin1String("FaceImage"))), pickedKind(), size,
                                          r.value(QLatin1String("UUId")).toVariant());
        tile->setNameText(timeText(qint64(r.value(QLatin1String("StartTime")).toDouble())));
        tile->setChText(QStringLiteral("Ch%1").arg(r.value(QLatin1String("Chn")).toInt() + 1));
        tile->setSimilarityText(QString());
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!sorted.isEmpty(), true);
}

void YdSearchPicWidget::addObjectPics(const QList<QJsonObject> &records)
{
    clearPics();
    const QSize size = calcPicSize();
    for (const QJsonObject &r : records) {
        YdFaceImageWidget *tile = newTile(decoded(r.value(QLatin1String("ObjectImage"))), kKindObject, size,
                                          r.value(QLatin1String("UUId")).toVariant());
        tile->setNameText(timeText(qint64(r.value(QLatin1String("StartTime")).toDouble())));
        tile->setChText(deviceChannelText(r.value(QLatin1String("Chn")).toInt()));
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!records.isEmpty(), true);
    m_pDevice = nullptr;
}

void YdSearchPicWidget::addFacePics(const QList<QJsonObject> &records, const QList<qint64> &checkedIds, bool manage)
{
    clearPics();
    const QSize size = calcPicSize();
    const int kind = manage ? kKindManage : pickedKind();
    for (const QJsonObject &r : records) {
        const qint64 faceId = r.value(QLatin1String("Id")).toVariant().toLongLong();
        const bool preChecked = !manage && checkedIds.contains(faceId);
        YdFaceImageWidget *tile =
            newTile(decoded(r.value(QLatin1String("Image1"))), kind, size, QVariant(), false, false, preChecked);
        tile->setNameText(r.value(QLatin1String("Name")).toString());
        tile->setChText(QStringLiteral("Ch%1").arg(r.value(QLatin1String("Chn")).toInt() + 1));
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r);
        if (manage) {
            connect(tile, &YdFaceImageWidget::setFaceInfoDelete, this, [this, tile] {
                setCurrentPic(tile);
                emit DeleteFaceInfoSig(m_picMap.value(tile));
            });
            connect(tile, &YdFaceImageWidget::setFaceInfoMoveTo, this, [this, tile] {
                setCurrentPic(tile);
                emit MoveToFaceInfoSig(m_picMap.value(tile));
            });
        }
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile, kind] {
            setCurrentPic(tile);
            if (kind == kKindManage)
                emit showinfo(m_picMap.value(tile));
        });
    }
    finishPage(!records.isEmpty(), !manage);
}

void YdSearchPicWidget::addGroupFacePics(const QList<QJsonObject> &records, const QMap<QString, QJsonObject> &selected)
{
    clearPics();
    const QSize size = calcPicSize();
    for (const QJsonObject &r : records) {
        const QJsonValue faceId = r.value(QLatin1String("Id"));
        bool preChecked = false;
        for (const QJsonObject &s : selected)
            if (s.value(QLatin1String("Id")) == faceId) {
                preChecked = true;
                break;
            }
        YdFaceImageWidget *tile = newTile(decoded(r.value(QLatin1String("Image1"))), kKindGroupMember, size,
                                          QVariant(), false, false, preChecked, false, false);
        tile->setNameText(r.value(QLatin1String("Name")).toString());
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!records.isEmpty(), false);
}

void YdSearchPicWidget::addPlatePics(const QList<PlateSnapRecord> &records, bool showBottomButtons)
{
    clearPics();
    const QSize size = calcPicSize();
    for (const PlateSnapRecord &r : records) {
        YdFaceImageWidget *tile =
            newTile(r.objectImage, kKindPlate, size, QVariant(r.uuid), false, showBottomButtons, false, true);
        connect(tile, &YdFaceImageWidget::DoubleClicked, this, &YdSearchPicWidget::picDoubleClickReq,
                Qt::UniqueConnection);
        tile->setNameText(timeText(r.startTime));
        tile->setChText(plateChannelText(r));
        m_pFlowLayout->addWidget(tile);
        m_plateMap.insert(tile, r);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!records.isEmpty(), true);
    m_pDevice = nullptr;
    update();
}

void YdSearchPicWidget::addRepeatVisitorPics(const QList<RepeatVisitorInfo> &records, bool showName,
                                             bool showCheckBox)
{
    clearPics();
    const QSize size = calcPicSize();
    for (const RepeatVisitorInfo &r : records) {
        const QJsonValue picture = r.snapInfo.contains(QLatin1String("Image1"))
                                       ? r.snapInfo.value(QLatin1String("Image1"))
                                       : r.snapInfo.value(QLatin1String("FaceImage"));
        YdFaceImageWidget *tile = newTile(decoded(picture), pickedKind(), size, r.uuid, true);
        tile->setCheckBoxVisible(showCheckBox);
        connect(tile, &YdFaceImageWidget::DoubleClicked, this, &YdSearchPicWidget::picDoubleClickReq,
                Qt::UniqueConnection);
        connect(tile, &YdFaceImageWidget::OpenInfo, this, &YdSearchPicWidget::OpenInfoPage, Qt::UniqueConnection);
        if (showName)
            tile->setNameText(r.isStranger ? languageText(TextStranger)
                                           : r.addedFaceInfo.value(QLatin1String("Name")).toString());
        tile->setChText(languageText(TextTimesSeen) + QLatin1Char(':') + QString::number(r.occurrences()));
        tile->setSimilarityText(QString());
        m_pFlowLayout->addWidget(tile);
        m_picMap.insert(tile, r.snapInfo);
        connect(tile, &YdFaceImageWidget::LeftbtnClicked, this, [this, tile] { setCurrentPic(tile); });
    }
    finishPage(!records.isEmpty(), true);
}

// ---- checks, highlight, filter -----------------------------------------------------------

void YdSearchPicWidget::setCurrentPic(YdFaceImageWidget *tile)
{
    if (!tile || tile->isSelected())
        return;
    for (YdFaceImageWidget *t : m_picMap.keys())
        t->setSelected(false);
    for (YdFaceImageWidget *t : m_plateMap.keys())
        t->setSelected(false);
    tile->setSelected(true);
}

void YdSearchPicWidget::selPicStatus(int status)
{
    auto *tile = qobject_cast<YdFaceImageWidget *>(sender());
    if (!tile)
        return;
    QJsonObject record = m_picMap.value(tile);
    record.insert(QStringLiteral("bFaceImage"), record.contains(QLatin1String("FaceImage")));
    emit selPicObj(status, record);
}

void YdSearchPicWidget::selPicLPDStatus(int status)
{
    auto *tile = qobject_cast<YdFaceImageWidget *>(sender());
    if (!tile)
        return;
    emit selPicObj(status, QJsonObject{{"bFaceImage", false}, {"UUId", tile->m_id.toString()}});
}

void YdSearchPicWidget::getCheckedPics(QList<QJsonObject> &out) const
{
    for (auto it = m_picMap.cbegin(); it != m_picMap.cend(); ++it)
        if (it.key()->isChecked() && !it.value().isEmpty())
            out.append(it.value());
}

QList<PlateSnapRecord> YdSearchPicWidget::getCheckedPlates() const
{
    QList<PlateSnapRecord> out;
    for (auto it = m_plateMap.cbegin(); it != m_plateMap.cend(); ++it)
        if (it.key()->isChecked())
            out.append(it.value());
    return out;
}

void YdSearchPicWidget::setAllChecked(bool checked)
{
    const QList<YdFaceImageWidget *> tiles = m_picMap.isEmpty() ? m_plateMap.keys() : m_picMap.keys();
    for (YdFaceImageWidget *t : tiles)
        t->setChecked(checked);
}

void YdSearchPicWidget::checkPicsByIds(const QList<QVariant> &ids)
{
    for (YdFaceImageWidget *t : m_picMap.keys())
        if (ids.contains(t->m_id))
            t->setChecked(true);
}

void YdSearchPicWidget::checkPlatesByIds(const QList<QVariant> &ids)
{
    for (YdFaceImageWidget *t : m_plateMap.keys())
        if (ids.contains(t->m_id))
            t->setChecked(true);
}

void YdSearchPicWidget::checkPicByRecord(const QJsonObject &record)
{
    for (auto it = m_picMap.cbegin(); it != m_picMap.cend(); ++it)
        if (it.value() == record) {
            it.key()->setChecked(true);
            return;
        }
}

void YdSearchPicWidget::togglePicById(const QVariant &id)
{
    for (YdFaceImageWidget *t : m_picMap.keys())
        if (t->m_id == id) {
            t->setChecked(!t->isChecked());
            return;
        }
}

void YdSearchPicWidget::filterPicsByText(const QString &text)
{
    for (YdFaceImageWidget *t : m_picMap.keys())
        t->setVisible(t->timeText().contains(text, Qt::CaseInsensitive));
    update();
}

QList<YdFaceImageWidget *> YdSearchPicWidget::tiles() const
{
    QList<YdFaceImageWidget *> out;
    for (int i = 0; i < m_pFlowLayout->count(); ++i)
        if (auto *t = qobject_cast<YdFaceImageWidget *>(m_pFlowLayout->itemAt(i)->widget()))
            out.append(t);
    return out;
}
