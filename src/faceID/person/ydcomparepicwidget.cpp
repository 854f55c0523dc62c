#include "ydcomparepicwidget.h"

#include "alarmprocesswidgets.h"
#include "facepictures.h"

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
        item.frame = new QWidget(this);
        item.frame->setFixedSize(kItemWidth, kItemHeight);
        auto *box = new QVBoxLayout(item.frame);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        item.picture = new YdFacePicWidget(item.frame);
        item.picture->setFixedSize(kItemWidth, kItemHeight - 24);
        QJsonValue bytes = record.value(QLatin1String("FaceImage"));
        if (!bytes.isString())
            bytes = record.value(QLatin1String("Image1"));
        if (!bytes.isString())
            bytes = record.value(QLatin1String("Image"));
        item.picture->setPicData(facepic::pictureBytes(bytes));
        box->addWidget(item.picture);
        if (m_kind != kKindNoCheckBox) {
            item.check = new QCheckBox(item.frame);
            item.check->setObjectName(QStringLiteral("m_pChkPic"));
            box->addWidget(item.check, 0, Qt::AlignHCenter);
        } else {
            box->addStretch();
        }
        m_items.append(item);
    }
    relayout();
}

void YdComparePicWidget::getPicList(QList<QJsonObject> &out, bool checkedOnly) const
{
    for (const Item &item : m_items)
        if (!checkedOnly || (item.check && item.check->isChecked()))
            out.append(item.record);
}

void YdComparePicWidget::takeCheckedPictures(QList<QJsonObject> &out)
{
    for (int i = 0; i < m_items.size();) {
        if (m_items[i].check && m_items[i].check->isChecked()) {
            out.append(m_items[i].record);
            delete m_items[i].frame;
            m_items.removeAt(i);
        } else {
            ++i;
        }
    }
    relayout();
}

QCheckBox *YdComparePicWidget::checkBox(int i) const
{
    return i >= 0 && i < m_items.size() ? m_items[i].check : nullptr;
}

YdFacePicWidget *YdComparePicWidget::picture(int i) const
{
    return i >= 0 && i < m_items.size() ? m_items[i].picture : nullptr;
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
