#include "ydeditscenegroupemapwidget.h"

#include "bounded_picture.h"
#include "crowdsetuphooks.h"
#include "widget_emap_panels.h"
#include "ydeditscene_emap_object.h"
#include "ydeditscene_thumbnails_preview.h"
#include "ydscenesingleemap.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

constexpr int kNoMapText = 1607;
constexpr double kSceneGroupEmapRefWidth = ydEditScene_thumbnails_preview::kWidth;
constexpr double kSceneGroupEmapRefHeight = ydEditScene_thumbnails_preview::kHeight;
// One zoom-button step and one wheel step.
constexpr double kButtonStep = 1.07;
constexpr double kWheelStep = 1.1;
// A zoom-button step that does not change the percentage moves this far.
constexpr int kSmallestStep = 4;

// trunc(v) as an int; the fit rate of a picture that did not load is
// infinite and must not overflow the slider value.
int truncated(double v)
{
    if (std::isnan(v))
        return 0;
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(v));
}

bool fuzzyEqual(double a, double b) { return qFuzzyCompare(1.0 + a, 1.0 + b); }

} // namespace

ydEditSceneGroupEmapWidget::ydEditSceneGroupEmapWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ydEditSceneGroupEmapWidget"));
}

QList<ydEditScene_emap_Object *> ydEditSceneGroupEmapWidget::hotspots() const
{
    return m_navigator ? m_navigator->m_objects : QList<ydEditScene_emap_Object *>();
}

ydEditScene_emap_Object *ydEditSceneGroupEmapWidget::selectedHotspot() const
{
    return m_navigator ? m_navigator->m_selected : nullptr;
}

QRectF ydEditSceneGroupEmapWidget::viewRect() const
{
    return m_navigator ? m_navigator->m_viewRect : QRectF(0, 0, kSceneGroupEmapRefWidth, kSceneGroupEmapRefHeight);
}

QRect ydEditSceneGroupEmapWidget::cornerRect() const
{
    return QRect(width() - int(kSceneGroupEmapRefWidth), height() - int(kSceneGroupEmapRefHeight), int(kSceneGroupEmapRefWidth), int(kSceneGroupEmapRefHeight));
}

void ydEditSceneGroupEmapWidget::setSingleEmap(ydSceneSingleEmap *record)
{
    if (m_record)
        disconnect(m_record, nullptr, this, nullptr);
    m_record = record;
    if (record)
        connect(record, &ydSceneSingleEmap::updateChannelinfo, this, &ydEditSceneGroupEmapWidget::refreshHotspots);
    if (!m_movePanel) {
        m_movePanel = new Widget_emap_movePanel(this);
        m_movePanel->slider()->setRange(kMinZoom, kMaxZoom);
        connect(m_movePanel, &Widget_emap_movePanel::forwordToDown, this, &ydEditSceneGroupEmapWidget::forwordToDown);
        connect(m_movePanel, &Widget_emap_movePanel::fullScreen, this, &ydEditSceneGroupEmapWidget::fullScreen);
        connect(m_movePanel, &Widget_emap_movePanel::forwordToRight, this, &ydEditSceneGroupEmapWidget::forwordToRight);
        connect(m_movePanel, &Widget_emap_movePanel::forwordToUp, this, &ydEditSceneGroupEmapWidget::forwordToUp);
        connect(m_movePanel, &Widget_emap_movePanel::forwordToLeft, this, &ydEditSceneGroupEmapWidget::forwordToLeft);
        connect(m_movePanel, &Widget_emap_movePanel::larger, this, &ydEditSceneGroupEmapWidget::largerres);
        connect(m_movePanel, &Widget_emap_movePanel::smaller, this, &ydEditSceneGroupEmapWidget::smaller);
        connect(m_movePanel, &Widget_emap_movePanel::valueChangedReq, this, &ydEditSceneGroupEmapWidget::valueChangedRes);
    }
    if (!m_navigator) {
        m_navigator = new ydEditScene_thumbnails_preview(this);
        connect(m_navigator, &ydEditScene_thumbnails_preview::updateEditEmapRequest, this,
                &ydEditSceneGroupEmapWidget::updateEditEmapRes);
    }
    m_navigator->setSingleEmap(record);
    // The thumbnail is never shown in this window; its view still drives
    // what the editor draws.
    m_navigator->hide();
    const QByteArray bytes = record ? record->picture : QByteArray();
    m_movePanel->setVisible(!bytes.isEmpty());
    m_pixMap = QPixmap::fromImage(boundedpicture::read(bytes, "scene map picture"));
    m_sourceRect = QRectF(m_pixMap.rect());
    caculateComparedRate(0, 0);
    initZoomRate();
    createEmapObjects();
    update();
}

void ydEditSceneGroupEmapWidget::caculateComparedRate(int width, int height)
{
    const double w = width ? width : this->width();
    const double h = height ? height : this->height();
    const double widthRate = w / m_pixMap.width();
    const double heightRate = h / m_pixMap.height();
    m_compareRate = qMin(widthRate, heightRate);
    qDebug() << "m_pixMap.width():" << m_pixMap.width() << "m_pixMap.height():" << m_pixMap.height();
    qDebug() << "widthRate:" << widthRate << "heightRate:" << heightRate << "m_compareRate:" << m_compareRate;
}

void ydEditSceneGroupEmapWidget::initZoomRate()
{
    if (!m_record || !m_movePanel || !m_navigator)
        return;
    m_curRate = m_record->zoomRate > 0 ? m_record->zoomRate : m_compareRate;
    if (m_curRate > 1e-12) {
        setSlider(m_curRate * 100);
    } else {
        setSlider(m_compareRate * 100);
        m_curRate = m_compareRate;
    }
    placeNavigator();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ydEditSceneGroupEmapWidget::createEmapObjects()
{
    if (!m_record || !m_navigator) {
        crowdsetup::toast(kNoMapText, false);
        return;
    }
    m_curRate = m_record->zoomRate > 0 ? m_record->zoomRate : m_compareRate;
    for (ydEditSceneObject *camera : qAsConst(m_record->cameras)) {
        auto *hotspot = new ydEditScene_emap_Object(camera, this);
        hotspot->show();
        m_navigator->m_objects.append(hotspot);
        connect(hotspot, &ydEditScene_emap_Object::eMapObjectPress, this, &ydEditSceneGroupEmapWidget::ProcessEmapObjectPress);
    }
    m_navigator->m_viewRect = QRectF(m_record->viewX, m_record->viewY, m_record->viewWidth, m_record->viewHeight);
    // The show rectangle of the start zoom, with the record's view kept.
    const double W = width();
    const double H = height();
    const double sw = m_pixMap.width() * m_curRate;
    const double sh = m_pixMap.height() * m_curRate;
    if (sw <= W && sh <= H)
        m_showRect = QRectF((W - sw) / 2, (H - sh) / 2, sw, sh);
    else if (sw > W && sh > H)
        m_showRect = QRectF(0, 0, W, H);
    else if (sw < W)
        m_showRect = QRectF((W - sw) / 2, 0, sw, height());
    else if (sh < H)
        m_showRect = QRectF(0, (H - sh) / 2, width(), sh);
    m_navigator->refreshView();
}

void ydEditSceneGroupEmapWidget::updateShowRect(int width, int height)
{
    if (!m_navigator)
        return;
    const double W = width ? width : this->width();
    const double H = height ? height : this->height();
    const double sw = m_pixMap.width() * m_curRate;
    const double sh = m_pixMap.height() * m_curRate;
    if (sw <= W && sh <= H) {
        // The whole picture is in view.
        m_showRect = QRectF((W - sw) / 2, (H - sh) / 2, sw, sh);
        m_navigator->adjustViewRect(0, 0, 0, 0);
        return;
    }
    if (sw > W && sh > H)
        m_showRect = QRectF(0, 0, W, H);
    else if (sw < W)
        m_showRect = QRectF((W - sw) / 2, 0, sw, this->height());
    else if (sh < H)
        m_showRect = QRectF(0, (H - sh) / 2, this->width(), sh);
    // The view takes the visible fraction of the picture in each direction.
    m_navigator->adjustViewRect(W * kSceneGroupEmapRefWidth / sw, kSceneGroupEmapRefHeight * H / sh, 0, 0);
}

void ydEditSceneGroupEmapWidget::updateEditEmapRes()
{
    if (!m_navigator)
        return;
    const QRectF V = m_navigator->m_viewRect;
    const double pw = m_pixMap.width();
    const double ph = m_pixMap.height();
    if (fuzzyEqual(V.x(), 0) && fuzzyEqual(V.y(), 0) && fuzzyEqual(V.width(), kSceneGroupEmapRefWidth) &&
        fuzzyEqual(V.height(), kSceneGroupEmapRefHeight))
        m_sourceRect = QRectF(m_pixMap.rect());
    else
        m_sourceRect = QRectF(V.x() * pw / kSceneGroupEmapRefWidth, V.y() * ph / kSceneGroupEmapRefHeight, V.width() * pw / kSceneGroupEmapRefWidth,
                              V.height() * ph / kSceneGroupEmapRefHeight);
    update();
    moveEmapObjects();
}

void ydEditSceneGroupEmapWidget::moveEmapObjects()
{
    if (!m_navigator)
        return;
    const QRectF V = m_navigator->m_viewRect;
    if (V.width() <= 0 || V.height() <= 0)
        return;
    const QRectF S = m_showRect;
    for (ydEditScene_emap_Object *hotspot : qAsConst(m_navigator->m_objects)) {
        const ydEditSceneObject *camera = hotspot->getEmapObject();
        if (hotspot->isHidden() || !camera)
            continue;
        hotspot->move(truncated(S.width() * (camera->xPos - V.x()) / V.width() - kHotspotOffset + S.x()),
                      truncated(S.y() + S.height() * (camera->yPos - V.y()) / V.height() - kHotspotOffset));
    }
}

void ydEditSceneGroupEmapWidget::refreshHotspots()
{
    for (ydEditScene_emap_Object *hotspot : hotspots())
        hotspot->refreshInfo();
}

void ydEditSceneGroupEmapWidget::placeNavigator()
{
    if (m_navigator)
        m_navigator->move(width() - m_navigator->width(), height() - m_navigator->height());
}

// ---- zoom ----

void ydEditSceneGroupEmapWidget::setSlider(double percent)
{
    // The slider clamps to its range and reports only a changed value.
    m_movePanel->slider()->setValue(truncated(percent));
}

void ydEditSceneGroupEmapWidget::largerres()
{
    if (!m_movePanel || !m_record)
        return;
    int v = truncated(m_curRate * kButtonStep * 100);
    if (v == truncated(m_curRate * 100))
        v += kSmallestStep;
    m_movePanel->slider()->setValue(v);
}

void ydEditSceneGroupEmapWidget::smaller()
{
    if (!m_movePanel || !m_record)
        return;
    setSlider(m_curRate / kButtonStep * 100);
}

void ydEditSceneGroupEmapWidget::fullScreen()
{
    if (!m_movePanel || !m_record)
        return;
    setSlider(m_compareRate * 100);
}

void ydEditSceneGroupEmapWidget::wheelEvent(QWheelEvent *event)
{
    if (!m_movePanel || !m_record)
        return;
    if (event->angleDelta().y() > 0)
        setSlider(m_curRate * kWheelStep * 100);
    else
        setSlider(m_curRate / kWheelStep * 100);
    event->accept();
}

void ydEditSceneGroupEmapWidget::valueChangedRes(int value)
{
    m_curRate = value / 100.0;
    updateShowRect(0, 0);
}

// ---- pan ----

void ydEditSceneGroupEmapWidget::forwordToLeft()
{
    if (m_navigator && m_record)
        m_navigator->adjustViewRect(m_navigator->m_viewRect.width(), m_navigator->m_viewRect.height(), -kArrowStep, 0);
}

void ydEditSceneGroupEmapWidget::forwordToRight()
{
    if (m_navigator && m_record)
        m_navigator->adjustViewRect(m_navigator->m_viewRect.width(), m_navigator->m_viewRect.height(), kArrowStep, 0);
}

void ydEditSceneGroupEmapWidget::forwordToUp()
{
    if (m_navigator && m_record)
        m_navigator->adjustViewRect(m_navigator->m_viewRect.width(), m_navigator->m_viewRect.height(), 0, -kArrowStep);
}

void ydEditSceneGroupEmapWidget::forwordToDown()
{
    if (m_navigator && m_record)
        m_navigator->adjustViewRect(m_navigator->m_viewRect.width(), m_navigator->m_viewRect.height(), 0, kArrowStep);
}

// ---- picture ----

void ydEditSceneGroupEmapWidget::AddEmapImage(const QByteArray &bytes)
{
    if (!m_record || !m_navigator)
        return;
    m_pixMap = QPixmap::fromImage(boundedpicture::read(bytes, "scene map picture"));
    qDebug() << "ydEditSceneGroupEmapWidget::AddEmapImage"
             << "byteimage width:" << m_pixMap.width() << "byteimage height:" << m_pixMap.height();
    m_sourceRect = QRectF(m_pixMap.rect());
    caculateComparedRate(0, 0);
    initZoomRate();
    m_record->picture = bytes.toBase64();
    m_movePanel->setVisible(!m_record->picture.isEmpty());
    updateEditEmapRes();
    m_navigator->setImageData(bytes);
    updateShowRect(0, 0);
}

// ---- hotspots and mouse ----

void ydEditSceneGroupEmapWidget::ProcessEmapObjectPress()
{
    auto *hotspot = qobject_cast<ydEditScene_emap_Object *>(sender());
    if (!m_navigator || !hotspot || !m_navigator->m_objects.contains(hotspot))
        return;
    if (m_navigator->m_selected)
        m_navigator->m_selected->setUnselected();
    m_navigator->m_selected = hotspot;
    hotspot->raise();
    m_navigator->raise();
    hotspot->setSelected();
}

void ydEditSceneGroupEmapWidget::clearSelection()
{
    if (m_navigator && m_navigator->m_selected) {
        m_navigator->m_selected->setUnselected();
        m_navigator->m_selected = nullptr;
    }
}

void ydEditSceneGroupEmapWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_record || !m_navigator) {
        event->ignore();
        return;
    }
    clearSelection();
    if (cornerRect().contains(event->pos())) {
        m_pressSet = false;
        event->ignore();
        return;
    }
    if (rect().contains(event->pos())) {
        m_pressPos = event->pos();
        m_pressSet = true;
        event->accept();
    }
}

void ydEditSceneGroupEmapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on the map, or one a hotspot let through, is a press.
    mousePressEvent(event);
}

void ydEditSceneGroupEmapWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_record || !m_navigator)
        return;
    const QPoint pos = event->pos();
    const QRectF V = m_navigator->m_viewRect;
    const QRectF S = m_showRect;
    if (ydEditScene_emap_Object *hotspot = m_navigator->m_selected) {
        ydEditSceneObject *camera = hotspot->getEmapObject();
        if (hotspot->isSelected() && m_editable && camera && S.contains(pos) && S.width() > 0 && S.height() > 0) {
            hotspot->move(pos.x() - kHotspotOffset, pos.y() - kHotspotOffset);
            camera->xPos = V.x() + V.width() * std::trunc(pos.x() - S.x()) / S.width();
            camera->yPos = V.y() + V.height() * std::trunc(pos.y() - S.y()) / S.height();
        }
        return;
    }
    const double sw = m_pixMap.width() * m_curRate;
    const double sh = m_pixMap.height() * m_curRate;
    if (cornerRect().contains(pos) || !m_pressSet || qAbs(m_compareRate) <= 1e-10 ||
        (sw < width() && sh < height()) || !rect().contains(pos))
        return;
    // The picture follows the pointer.
    m_navigator->adjustViewRect(V.width(), V.height(), V.width() * (m_pressPos.x() - pos.x()) / width(),
                                V.height() * (m_pressPos.y() - pos.y()) / height());
    m_pressPos = pos;
}

void ydEditSceneGroupEmapWidget::mouseReleaseEvent(QMouseEvent *) {}

void ydEditSceneGroupEmapWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 32, 40));
    if (!m_pixMap.isNull() && !m_showRect.isEmpty())
        p.drawPixmap(m_showRect, m_pixMap, m_sourceRect);
}

void ydEditSceneGroupEmapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    caculateComparedRate(0, 0);
    updateShowRect(0, 0);
    placeNavigator();
}
