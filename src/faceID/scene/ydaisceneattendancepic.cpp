#include "ydaisceneattendancepic.h"

#include "aiscenelook.h"
#include "aisceneframes.h"
#include "aiscenepicture.h"
#include "skin_paths.h"

#include <QPainter>

namespace {

constexpr QSize kFacePairSize(192, 120);
constexpr QSize kSingleSize(117, 120);
const QColor kBackground(24, 39, 51);
const QColor kIdle(18, 27, 35);

} // namespace

ydAISceneAttendancepic::ydAISceneAttendancepic(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setFixedSize(kSingleSize);
}

QColor ydAISceneAttendancepic::idleColour()
{
    return aiSceneLookFlag(AISceneLook::LightOrange) ? QColor(Qt::black) : kIdle;
}

void ydAISceneAttendancepic::setPictures(const QByteArray &first, int mode, const QByteArray &second)
{
    m_second.clear();
    m_secondImage = QImage();
    m_mode = mode;
    m_first = first;
    m_firstImage = aiscenepicture::decode(first);
    if (!second.isEmpty()) {
        m_second = second;
        m_secondImage = aiscenepicture::decode(second);
    }
    setFixedSize(mode == 1 ? kFacePairSize : kSingleSize);
    update();
}

void ydAISceneAttendancepic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), kBackground);
    if (m_mode == 1)
        aisceneframes::draw(p, QStringLiteral("faceID/attendance_faceSceneIN"), QRectF(1, 0, w, h));
    else
        aisceneframes::draw(p, QStringLiteral("faceID/attendance_facePic"), QRectF(0, 0, w, h));

    if (m_mode == 1) {
        if (!m_firstImage.isNull())
            p.drawImage(QRect(5, 10, w / 2 - 10, h - 20), m_firstImage);
        // A face with no match (or a match whose picture is unusable) shows
        // the unknown face on the right.
        const QImage right = m_secondImage.isNull()
                                 ? QImage(imagePath(QStringLiteral("faceID/attendance_unknown_face")))
                                 : m_secondImage;
        if (!right.isNull())
            p.drawImage(QRect(w / 2 + 2, 10, w / 2 - 10, h - 20), right);
    } else if (!m_firstImage.isNull()) {
        p.drawImage(QRect(10, 10, w - 20, h - 20), m_firstImage);
    }

    if (m_firstImage.isNull()) {
        p.setBrush(idleColour());
        p.drawRect(rect());
    }
}

void ydAISceneAttendancepic::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}
