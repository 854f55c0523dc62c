#include "ydeditscene_emap_object.h"

#include "language_text.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydscenesingleemap.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
constexpr int kEnterText = 1510;
constexpr int kExitText = 938;
// Where the tip is shown: the middle of the icon.
constexpr QPoint kTipPoint(30, 38);
const QRect kHandles[] = {QRect(10, 0, 5, 5), QRect(45, 0, 5, 5), QRect(10, 52, 5, 5), QRect(45, 52, 5, 5)};
const QRect kCountPanel(30, 44, 100, 100);
const QColor kCountPanelColour(43, 44, 46, 150);
const QRect kIconPlace(8, 5, 44, 44);

QLabel *sceneEmapObjectLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QHBoxLayout *countRow(QLabel *title, QLabel *count)
{
    auto *row = new QHBoxLayout;
    row->addWidget(title);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(count);
    return row;
}
} // namespace

ydEditScene_emap_Object::ydEditScene_emap_Object(ydEditSceneObject *record, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_tip(record ? record->chnName : QString())
{
    setObjectName(QStringLiteral("ydEditScene_emap_Object"));
    setFixedSize(130, 144);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    QMargins margins = column->contentsMargins();
    margins.setLeft(39);
    margins.setTop(53);
    column->setContentsMargins(margins);
    mLabChannelName = sceneEmapObjectLabel(this, "mLabChannelName");
    m_LabEnter = sceneEmapObjectLabel(this, "m_LabEnter");
    m_LabdisplayEnter = sceneEmapObjectLabel(this, "m_LabdisplayEnter");
    m_LabExit = sceneEmapObjectLabel(this, "m_LabExit");
    m_LabdisplayExit = sceneEmapObjectLabel(this, "m_LabdisplayExit");
    m_LabEnter->setText(languageText(kEnterText));
    m_LabExit->setText(languageText(kExitText));
    column->addWidget(mLabChannelName);
    column->addLayout(countRow(m_LabEnter, m_LabdisplayEnter));
    column->addLayout(countRow(m_LabExit, m_LabdisplayExit));
    for (QLabel *l : {mLabChannelName, m_LabEnter, m_LabdisplayEnter, m_LabExit, m_LabdisplayExit})
        l->setVisible(record != nullptr);
    refreshInfo();
}

void ydEditScene_emap_Object::setSelected()
{
    m_selected = true;
    update();
}

void ydEditScene_emap_Object::setUnselected()
{
    m_selected = false;
    update();
}

void ydEditScene_emap_Object::refreshInfo()
{
    if (!m_record)
        return;
    setPlainLabelText(mLabChannelName, m_record->chnName);
    m_LabdisplayEnter->setText(QString::number(m_record->enterNum));
    m_LabdisplayExit->setText(QString::number(m_record->exitNum));
}

void ydEditScene_emap_Object::enterEvent(QEvent *event)
{
    if (kIconArea.contains(mapFromGlobal(QCursor::pos()))) {
        QToolTip::showText(mapToGlobal(kTipPoint), m_tip, this);
        event->accept();
        return;
    }
    QWidget::enterEvent(event);
}

void ydEditScene_emap_Object::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && kIconArea.contains(event->pos())) {
        emit eMapObjectPress();
        event->accept();
        return;
    }
    // Outside the icon the press belongs to the map under the widget.
    event->ignore();
}

void ydEditScene_emap_Object::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not taken: the map gets it as a press and clears the selection.
    event->ignore();
}

void ydEditScene_emap_Object::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(m_handleColour));
    if (m_selected) {
        p.setBrush(Qt::NoBrush);
        for (const QRect &handle : kHandles)
            p.drawRect(handle);
    }
    if (m_record) {
        p.fillRect(kCountPanel, kCountPanelColour);
        p.drawPixmap(kIconPlace, QPixmap(imagePath(QStringLiteral("emap/emap-hotspot_ball"))));
    }
}
