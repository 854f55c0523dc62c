#include "ydcomparepicwidget.h"

#include "alarmprocesswidgets.h"
#include "facepictures.h"
#include "ydattendancefaceimagewidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

YdComparePicWidget::YdComparePicWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void YdComparePicWidget::showPictures(const QList<QJsonObject> &pictures, bool clearFirst, const QStringList &)
{
    if (clearFirst)
        clear();
    for (const QJsonObject &record : pictures) {
        if (m_items.size() >= kMaxItems)
            break;
        Item item;
        item.record = record;
        QJsonValue bytes = record.value(QLatin1String("FaceImage"));
        if (!bytes.isString())
            bytes = record.value(QLatin1String("Image1"));
        if (!bytes.isString())
            bytes = record.value(QLatin1String("Image"));
        item.frame = new ydAttendanceFaceImageWidget(facepic::pictureBytes(bytes), m_kind, this);
        item.frame->setFixedSize(kItemWidth, kItemHeight);
        if (record.contains(QLatin1String("bUpload")))
            item.frame->setUpload(record.value(QLatin1String("bUpload")).toBool());
        item.frame->setChecked(record.value(QLatin1String("bSelOnUi")).toBool());
        ydAttendanceFaceImageWidget *tile = item.frame;
        connect(tile, &ydAttendanceFaceImageWidget::sendChkStatus, this, &YdComparePicWidget::picSelReq,
                Qt::UniqueConnection);
        connect(tile, &ydAttendanceFaceImageWidget::sendChkStatus, this, [this, tile](int state) {
            for (Item &i : m_items)
                if (i.frame == tile)
                    i.record.insert(QStringLiteral("bSelOnUi"), state != 0);
        });
        connect(tile, &ydAttendanceFaceImageWidget::LeftbtnClicked, this, [this, tile] { selectOnly(tile); });
        m_items.append(item);
    }
    renumber();
    relayout();
}

void YdComparePicWidget::getPicList(QList<QJsonObject> &out, bool checkedOnly) const
{
    for (const Item &item : m_items)
        if (!checkedOnly || (item.frame->mode() != kKindNoCheckBox && item.frame->isChecked()))
            out.append(item.record);
}

void YdComparePicWidget::takeCheckedPictures(QList<QJsonObject> &out)
{
    for (int i = 0; i < m_items.size();) {
        if (m_items[i].frame->mode() != kKindNoCheckBox && m_items[i].frame->isChecked()) {
            out.append(m_items[i].record);
            delete m_items[i].frame;
            m_items.removeAt(i);
        } else {
            ++i;
        }
    }
    renumber();
    relayout();
}

QCheckBox *YdComparePicWidget::checkBox(int i) const
{
    if (i < 0 || i >= m_items.size() || m_items[i].frame->mode() == kKindNoCheckBox)
        return nullptr;
    return m_items[i].frame->form().m_pChkSel;
}

YdFacePicWidget *YdComparePicWidget::picture(int i) const
{
    return i >= 0 && i < m_items.size() ? m_items[i].frame->form().m_pWidgetPic : nullptr;
}

ydAttendanceFaceImageWidget *YdComparePicWidget::tile(int i) const
{
    return i >= 0 && i < m_items.size() ? m_items[i].frame : nullptr;
}

void YdComparePicWidget::renumber()
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i].frame->setTitleText(QString::number(i + 1));
}

void YdComparePicWidget::selectOnly(ydAttendanceFaceImageWidget *tile)
{
    if (tile->selected())
        return;
    for (const Item &i : qAsConst(m_items))
        i.frame->setSelected(false);
    tile->setSelected(true);
}

void YdComparePicWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = qMax(1, (width() - 8) / (kItemWidth + m_layout->spacing()));
    if (columns != m_columns)
        relayout();
}

void YdComparePicWidget::relayout()
{
    for (const Item &item : m_items)
        m_layout->removeWidget(item.frame);
    m_columns = qMax(1, (width() - 8) / (kItemWidth + m_layout->spacing()));
    for (int i = 0; i < m_items.size(); ++i)
        m_layout->addWidget(m_items[i].frame, i / m_columns, i % m_columns);
    const int rows = (m_items.size() + m_columns - 1) / m_columns;
    setMinimumHeight(rows * (kItemHeight + m_layout->spacing()) + 8);
}

void YdComparePicWidget::clear()
{
    for (const Item &item : m_items)
        delete item.frame;
    m_items.clear();
}
