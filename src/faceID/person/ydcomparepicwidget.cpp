/*
 * Builds the strip's tiles from JSON records and keeps two maps keyed by tile pointer: m_picMap
 * holds the record of each tile, m_keyMap the key of those that were given one. The layout holds
 * the display order, which the maps do not, so code that needs positions goes through the layout.
 * All removal ends in removeTile, which keeps layout, maps and menu target in step. Tile signals
 * come back to slots that find their tile through sender() and look its record up in the maps.
 */
#include "ydcomparepicwidget.h"

#include "alarmprocesswidgets.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydattendancefaceimagewidget.h"
#include "ydflowlayout.h"
#include "ydpopupdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QMouseEvent>

namespace {
enum Text { TextUpload = 1125, TextTooManyPictures = 1298 };
constexpr int kToastMs = 3000;

// Picks the first of FaceImage, Image1 and Image whose value is present and not null. An empty
// FaceImage string still wins over a filled Image1, and a value that is not a string decodes to an
// empty picture.
QByteArray pictureOf(const QJsonObject &record)
{
    const char *key = "Image";
    if (!record.value(QLatin1String("FaceImage")).isNull() && !record.value(QLatin1String("FaceImage")).isUndefined())
        key = "FaceImage";
    else if (!record.value(QLatin1String("Image1")).isNull() && !record.value(QLatin1String("Image1")).isUndefined())
        key = "Image1";
    return QByteArray::fromBase64(record.value(QLatin1String(key)).toString().toLatin1());
}
} // namespace

YdComparePicWidget::YdComparePicWidget(QWidget *parent) : QFrame(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
    m_pLayout = new YdFlowlayout(this, -1, -1, -1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pMenu = new ydPopMenuWidget(this);
    m_pUploadAction = new QAction(languageText(TextUpload), m_pMenu);
    m_pMenu->addAction(m_pUploadAction);
    connect(m_pUploadAction, &QAction::triggered, this, &YdComparePicWidget::onUploadTriggered);
}

YdComparePicWidget::~YdComparePicWidget() = default;

void YdComparePicWidget::addPicList(const QList<QJsonObject> &pics, bool clear, const QStringList &keys)
{
    if (clear) {
        // A copy of the keys is walked because removeTile takes entries out of m_picMap during the
        // loop.
        const QList<ydAttendanceFaceImageWidget *> all = m_picMap.keys();
        for (ydAttendanceFaceImageWidget *t : all)
            removeTile(t);
        m_picMap.clear();
        m_keyMap.clear();
    }
    // An empty list still reports both signals, so an owner that waits for addPicFinish is
    // released.
    if (pics.isEmpty()) {
        emit picSelReq(0);
        emit addPicFinish();
        return;
    }
    for (int i = 0; i < pics.size(); ++i) {
        // The limit counts tiles already in the strip, not just this call's. With 198 tiles and 5
        // new records, two are added and the third ends the call with the message.
        if (m_picMap.size() >= kMaxItems) {
            emit addPicFinish();
            if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
                toasts->showMessage(languageText(TextTooManyPictures), false, 0, false, kToastMs, true);
            return;
        }
        const QJsonObject &record = pics.at(i);
        const QString key = i < keys.size() ? keys.at(i) : QString();
        auto *tile = new ydAttendanceFaceImageWidget(pictureOf(record), m_picType, this);
        const bool uploaded = record.value(QLatin1String("bUpload")).toBool(false);
        // A record without bUpload leaves the tile's upload look alone, yet counts as not uploaded
        // below and so gets the context menu.
        if (record.contains(QLatin1String("bUpload")))
            tile->setUpload(uploaded);
        if (!uploaded)
            tile->installEventFilter(this);
        // The check state is set before the signals are connected, so restoring it is not reported
        // as a change by the user; the tile is not in m_picMap yet either.
        tile->setChecked(record.value(QLatin1String("bSelOnUi")).toBool(false));
        connect(tile, &ydAttendanceFaceImageWidget::sendChkStatus, this, &YdComparePicWidget::picSelReq,
                Qt::UniqueConnection);
        connect(tile, &ydAttendanceFaceImageWidget::sendChkStatus, this, &YdComparePicWidget::onPicCheckChanged);
        connect(tile, &ydAttendanceFaceImageWidget::LeftbtnClicked, this, &YdComparePicWidget::onPicLeftClicked);
        // The map does not hold this tile yet, so the first tile of an empty strip gets number 1.
        tile->setTitleText(QString::number(m_picMap.size() + 1));
        m_pLayout->addWidget(tile);
        m_picMap.insert(tile, record);
        if (!key.isEmpty())
            m_keyMap.insert(tile, key);
    }
    emit picSelReq(0);
    emit addPicFinish();
}

void YdComparePicWidget::getPicList(QList<QJsonObject> &out, bool onlyChecked) const
{
    // The records come out in the order of the map's tile pointers, which need not be the order on
    // screen.
    for (auto it = m_picMap.cbegin(); it != m_picMap.cend(); ++it)
        if (!onlyChecked || it.key()->isChecked())
            out.append(it.value());
}

void YdComparePicWidget::getKeyList(QStringList &out, bool onlyChecked) const
{
    for (auto it = m_keyMap.cbegin(); it != m_keyMap.cend(); ++it)
        if (!onlyChecked || it.key()->isChecked())
            out.append(it.value());
}

void YdComparePicWidget::removeTile(ydAttendanceFaceImageWidget *tile)
{
    // The menu may still be open for this tile; forgetting it here keeps onUploadTriggered from
    // using a deleted pointer.
    if (m_pMenuPic == tile)
        m_pMenuPic = nullptr;
    m_pLayout->removeWidget(tile);
    m_picMap.remove(tile);
    m_keyMap.remove(tile);
    // The tile is gone at once, so a caller must not use its pointer or a map iterator to it
    // afterwards.
    delete tile;
}

void YdComparePicWidget::removeCheckedPics(QList<QJsonObject> &out)
{
    // The search starts over after each removal because removeTile invalidates the iterator. Three
    // checked tiles take four passes, the last of which finds none and returns.
    for (;;) {
        ydAttendanceFaceImageWidget *checked = nullptr;
        for (auto it = m_picMap.cbegin(); it != m_picMap.cend() && !checked; ++it)
            if (it.key()->isChecked())
                checked = it.key();
        if (!checked)
            return;
        out.append(m_picMap.value(checked));
        removeTile(checked);
    }
}

void YdComparePicWidget::removePics(const QList<QJsonObject> &records)
{
    for (const QJsonObject &record : records)
        for (auto it = m_picMap.cbegin(); it != m_picMap.cend(); ++it)
            if (it.value() == record) {
                removeTile(it.key());
                // One tile goes per given record, so two equal records are needed to remove two
                // equal tiles. Leaving the loop also avoids stepping an iterator whose entry was
                // just removed.
                break;
            }
}

void YdComparePicWidget::removeCheckedKeys(QStringList &out)
{
    for (;;) {
        ydAttendanceFaceImageWidget *checked = nullptr;
        // Only tiles with a key are looked at; a checked tile without one stays in the strip.
        for (auto it = m_keyMap.cbegin(); it != m_keyMap.cend() && !checked; ++it)
            if (it.key()->isChecked())
                checked = it.key();
        if (!checked)
            return;
        out.append(m_keyMap.value(checked));
        removeTile(checked);
    }
}

void YdComparePicWidget::renumberPics()
{
    // Numbers follow the layout: when the second of three tiles is removed, the third becomes 2.
    for (ydAttendanceFaceImageWidget *t : m_picMap.keys())
        t->setTitleText(QString::number(m_pLayout->indexOf(t) + 1));
}

void YdComparePicWidget::setAllChecked(bool checked)
{
    for (ydAttendanceFaceImageWidget *t : m_picMap.keys())
        t->setChecked(checked);
}

bool YdComparePicWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *tile = qobject_cast<ydAttendanceFaceImageWidget *>(watched);
        auto *press = static_cast<QMouseEvent *>(event);
        if (tile && press->button() == Qt::RightButton) {
            m_pMenuPic = tile;
            m_pMenu->popup(press->globalPos() + QPoint(2, 2));
        }
    }
    // The press is passed on after the menu is opened, so the tile handles it too.
    return QFrame::eventFilter(watched, event);
}

void YdComparePicWidget::onUploadTriggered()
{
    if (!m_pMenuPic)
        return;
    emit uploadPicReq(m_keyMap.value(m_pMenuPic), m_picMap.value(m_pMenuPic));
}

void YdComparePicWidget::onPicCheckChanged(int state)
{
    auto *tile = qobject_cast<ydAttendanceFaceImageWidget *>(sender());
    // The new state goes into a copy. The record in m_picMap stays as it was added, and that is
    // what removePics compares with.
    QJsonObject copy = m_picMap.value(tile);
    const bool on = state != 0;
    copy.insert(QStringLiteral("bSelOnUi"), on);
    emit updataCurPicStatus(copy);
    // Once one tile has a key, a tile without one is reported as well, with an empty key.
    if (!m_keyMap.isEmpty())
        emit updataCurPicStatusByStr(m_keyMap.value(tile), on);
}

void YdComparePicWidget::onPicLeftClicked()
{
    auto *tile = qobject_cast<ydAttendanceFaceImageWidget *>(sender());
    // A click on the selected tile leaves it selected, so clicking moves the selection but does
    // not clear it.
    if (!tile || tile->isSelected())
        return;
    for (ydAttendanceFaceImageWidget *t : m_picMap.keys())
        t->setSelected(false);
    tile->setSelected(true);
}

QList<ydAttendanceFaceImageWidget *> YdComparePicWidget::tiles() const
{
    QList<ydAttendanceFaceImageWidget *> out;
    for (int i = 0; i < m_pLayout->count(); ++i)
        if (auto *t = qobject_cast<ydAttendanceFaceImageWidget *>(m_pLayout->itemAt(i)->widget()))
            out.append(t);
    return out;
}

int YdComparePicWidget::count() const { return m_picMap.size(); }

QCheckBox *YdComparePicWidget::checkBox(int i) const
{
    const QList<ydAttendanceFaceImageWidget *> all = tiles();
    if (i < 0 || i >= all.size() || all.at(i)->displayMode() == kKindNoCheckBox)
        return nullptr;
    return all.at(i)->checkBox();
}

YdFacePicWidget *YdComparePicWidget::picture(int i) const
{
    const QList<ydAttendanceFaceImageWidget *> all = tiles();
    return i >= 0 && i < all.size() ? all.at(i)->picture() : nullptr;
}
