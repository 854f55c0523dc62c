#include "ydscenegroupemap.h"

#include "ydscenesingleemap.h"

#include <QImage>
#include <QPainter>

ydSceneGroupEmap::ydSceneGroupEmap(QWidget *parent)
    : QWidget(parent)
{
}

void ydSceneGroupEmap::setRecord(ydSceneSingleEmap *record)
{
    if (m_record)
        disconnect(m_record, nullptr, this, nullptr);
    m_record = record;
    if (record)
        connect(record, &ydSceneSingleEmap::updateChannelinfo, this, QOverload<>::of(&QWidget::update));
    update();
}

void ydSceneGroupEmap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 32, 40));
    if (!m_record)
        return;
    QImage picture;
    // The picture is raw bytes after a configuration and base64 text after
    // the editor added one.
    if (!picture.loadFromData(m_record->picture))
        picture.loadFromData(QByteArray::fromBase64(m_record->picture));
    if (!picture.isNull())
        p.drawImage(rect(), picture);
    const double sx = width() / ydSceneSingleEmap::kViewWidth;
    const double sy = height() / ydSceneSingleEmap::kViewHeight;
    p.setPen(Qt::white);
    for (const ydEditSceneObject *camera : m_record->cameras) {
        const QPointF at(camera->xPos * sx, camera->yPos * sy);
        p.setBrush(QColor(0, 155, 255));
        p.drawEllipse(at, 6, 6);
        p.drawText(at + QPointF(9, 4), QStringLiteral("%1  %2/%3").arg(camera->chnName).arg(camera->enterNum).arg(camera->exitNum));
    }
}
