#include "ydeditscene_thumbnails_preview.h"

#include "bounded_picture.h"
#include "skin_paths.h"
#include "widget_emap_panels.h"
#include "ydeditscene_emap_object.h"
#include "ydscenesingleemap.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolButton>

namespace {
// The last column and row of the reference space, where the view stops.
constexpr double kLastColumn = ydEditScene_thumbnails_preview::kWidth - 1;
constexpr double kLastRow = ydEditScene_thumbnails_preview::kHeight - 1;
} // namespace

ydEditScene_thumbnails_preview::ydEditScene_thumbnails_preview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ydEditScene_thumbnails_preview"));
    setFixedSize(340, 180);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(27, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    emapHideShowBtn = new QToolButton(this);
    emapHideShowBtn->setObjectName(QStringLiteral("emapHideShowBtn"));
    emapHideShowBtn->setFixedSize(15, 45);
    emapHideShowBtn->setIconSize(QSize(15, 44));
    emapHideShowBtn->setIcon(QIcon(imagePath(QStringLiteral("emap/collapse"))));
    row->addWidget(emapHideShowBtn);
    m_Fullwidget = new QWidget(this);
    m_Fullwidget->setObjectName(QStringLiteral("m_Fullwidget"));
    m_Fullwidget->setFixedSize(int(kWidth), int(kHeight));
    row->addWidget(m_Fullwidget);
    m_Fullwidget->installEventFilter(this);
    connect(emapHideShowBtn, &QToolButton::clicked, this, &ydEditScene_thumbnails_preview::showPanel);
    m_viewRect = QRectF(0, 0, kWidth, kHeight);
}

void ydEditScene_thumbnails_preview::setSingleEmap(ydSceneSingleEmap *record)
{
    qDeleteAll(m_objects);
    m_objects.clear();
    m_selected = nullptr;
    m_record = record;
    m_thumbnail = record ? QPixmap::fromImage(boundedpicture::read(record->picture, "scene map thumbnail"))
                         : QPixmap();
    // Replaced by the record's own view once the hotspots are made.
    m_viewRect = QRectF(rect());
    m_Fullwidget->update();
}

void ydEditScene_thumbnails_preview::setImageData(const QByteArray &bytes)
{
    if (m_record) {
        m_record->picture = bytes.toBase64();
        m_record->pictureChanged = true;
    }
    m_thumbnail = QPixmap::fromImage(boundedpicture::read(bytes, "scene map thumbnail"));
    m_Fullwidget->update();
}

void ydEditScene_thumbnails_preview::adjustViewRect(double w, double h, double dx, double dy)
{
    double x = m_viewRect.x();
    double y = m_viewRect.y();
    double vw = m_viewRect.width();
    double vh = m_viewRect.height();
    if (qAbs(w) <= 1e-11 && qAbs(h) <= 1e-11) {
        x = 0;
        y = 0;
        vw = kWidth;
        vh = kHeight;
    } else if (w > 1e-11 && h > 1e-11) {
        if (w != vw) {
            if (w == kWidth) {
                x = 0;
                vw = kWidth;
            } else if (x + w > kLastColumn) {
                if (kLastColumn - w < 1e-11) {
                    x = 0;
                    vw = kWidth;
                } else {
                    x = kLastColumn - w;
                    vw = w;
                }
            } else {
                vw = w;
            }
        }
        if (h != vh) {
            if (h == kHeight) {
                y = 0;
                vh = kHeight;
            } else if (y + h > kLastRow) {
                if (kLastRow - h < 1e-9) {
                    y = 0;
                    vh = kHeight;
                } else {
                    y = kLastRow - h;
                    vh = h;
                }
            } else {
                vh = h;
            }
        }
        if (dx > 1e-9) {
            if (x + vw + dx > kLastColumn)
                x = kLastColumn - vw < 1e-7 ? 0 : kLastColumn - vw;
            else
                x += dx;
        } else if (dx < -1e-9) {
            x = x + dx < 1e-8 ? 0 : x + dx;
        }
        if (dy > 1e-8) {
            if (y + vh + dy > kLastRow)
                y = kLastRow - vh < 1e-7 ? 0 : kLastRow - vh;
            else
                y += dy;
        } else if (qAbs(dy) > 1e-9) {
            y = y + dy < 0 ? 0 : y + dy;
        }
    }
    m_viewRect = QRectF(x, y, vw, vh);
    refreshView();
}

void ydEditScene_thumbnails_preview::refreshView()
{
    emit updateEditEmapRequest();
    m_Fullwidget->update();
}

void ydEditScene_thumbnails_preview::showPanel(bool)
{
    if (!m_Fullwidget->isHidden()) {
        m_Fullwidget->hide();
        emapHideShowBtn->setIcon(QIcon(imagePath(QStringLiteral("emap/expand"))));
    } else {
        m_Fullwidget->show();
        m_Fullwidget->update();
        emapHideShowBtn->setIcon(QIcon(imagePath(QStringLiteral("emap/collapse"))));
    }
}

void ydEditScene_thumbnails_preview::paintArea()
{
    QPainter p(m_Fullwidget);
    paintThumbnailView(p, m_Fullwidget->rect(), m_thumbnail, m_viewRect);
}

bool ydEditScene_thumbnails_preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_Fullwidget)
        return QWidget::eventFilter(watched, event);
    const bool shown = !m_Fullwidget->isHidden();
    switch (event->type()) {
    case QEvent::Paint:
        if (shown)
            paintArea();
        return true;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (shown && m_viewRect.contains(e->pos())) {
            m_anchorX = e->pos().x();
            m_anchorY = e->pos().y();
            e->accept();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!shown || !m_viewRect.contains(e->pos()))
            return true;
        double dx = e->pos().x() - m_anchorX;
        double dy = e->pos().y() - m_anchorY;
        if ((m_viewRect.x() + dx + m_viewRect.width() > kWidth && dx > 0) || (m_viewRect.x() + dx < 0 && dx < 0))
            dx = 0;
        if ((m_viewRect.y() + dy + m_viewRect.height() > kHeight && dy > 0) || (m_viewRect.y() + dy < 0 && dy < 0))
            dy = 0;
        m_viewRect.translate(dx, dy);
        m_Fullwidget->update();
        emit updateEditEmapRequest();
        m_anchorX = e->pos().x();
        m_anchorY = e->pos().y();
        return true;
    }
    default:
        // The area is drawn and driven here alone; only the events Qt needs
        // for the widget's own bookkeeping go on.
        if (event->type() == QEvent::DeferredDelete || event->type() == QEvent::ChildAdded ||
            event->type() == QEvent::ChildRemoved)
            return false;
        return true;
    }
}
