/*
 * Draws a push button from one slice of a picture strip and keeps that slice in step with the
 * mouse, checked and enabled states. The event handlers set the state, the slice is computed from
 * state, layout and slice count, and painting stretches it over the whole widget. The picture has
 * to be loaded before a slice size exists, and scaling works from the widget size recorded at that
 * moment.
 */
#include "ydclientsvgpushbtn.h"

#include <QPointer>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>
#include <QtMath>

YdClientSvgPushBtn::YdClientSvgPushBtn(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

YdClientSvgPushBtn::~YdClientSvgPushBtn()
{
    // QPixmap is no QObject, so it has no parent to free it; the renderer and the timer are
    // children and go with the button.
    delete m_pixmap;
}

void YdClientSvgPushBtn::setImage(const QString &path, const QString &text, int stateCount, int layout)
{
    m_stateCount = stateCount;
    m_layout = layout;
    m_captionFont = font();
    // setScale multiplies this size, so repeated scaling does not add up. The size is read again
    // on each call: set after a scale, a picture takes the scaled size as its base.
    m_baseW = width();
    m_baseH = height();
    m_caption = text;
    // Points become pixels at 96 dpi in whole numbers: 9 pt gives 12 px, 10 pt gives 13 px.
    if (m_captionFont.pointSize() > 0)
        m_captionFont.setPixelSize(m_captionFont.pointSize() * 4 / 3);

    bool ok = false;
    if (path.contains(QLatin1String(".svg"))) {
        if (!m_renderer)
            m_renderer = new QSvgRenderer(this);
        ok = m_renderer->load(path);
        // Read straight after loading, because painting later narrows the renderer's view box to a
        // single slice.
        if (ok)
            m_picture = m_renderer->viewBoxF();
    } else {
        if (!m_pixmap)
            m_pixmap = new QPixmap;
        ok = m_pixmap->load(path);
        if (ok)
            m_picture = QRectF(m_pixmap->rect());
    }
    // Leaves before the division by the count; the slice geometry then stays as it was.
    if (!ok || stateCount <= 0)
        return;
    if (layout == 2 || layout == 3) {
        m_sliceW = m_picture.width() / stateCount;
        m_sliceH = m_picture.height();
    } else {
        m_sliceW = m_picture.width();
        m_sliceH = m_picture.height() / stateCount;
    }
    if (isCheckable() && isChecked())
        m_state = Pressed;
    else if (!isEnabled())
        m_state = Disabled;
    else
        m_state = Normal;
    updateSpriteState();
}

void YdClientSvgPushBtn::setScale(double factor)
{
    if (!m_caption.isEmpty()) {
        QFont f = m_captionFont;
        f.setPixelSize(int(m_captionFont.pixelSize() * factor));
        setFont(f);
    }
    setFixedSize(int(factor * m_baseW), int(factor * m_baseH));
}

int YdClientSvgPushBtn::restingState() const
{
    if (isCheckable() && isChecked())
        return Pressed;
    return Normal;
}

void YdClientSvgPushBtn::setBtnChecked(bool checked)
{
    setChecked(checked);
    refreshState();
}

void YdClientSvgPushBtn::refreshState()
{
    // A disabled, unchecked button keeps its state here; paintEvent switches it to the disabled
    // slice.
    if (isCheckable() && isChecked())
        m_state = Pressed;
    else if (isEnabled())
        m_state = Normal;
    updateSpriteState();
}

void YdClientSvgPushBtn::updateSpriteState()
{
    selectSlice();
    update();
}

void YdClientSvgPushBtn::selectSlice()
{
    // States beyond the strip use its last slice: with three slices, Disabled (3) draws slice 2,
    // and with one slice all states look alike.
    const int i = qMin(qMin(m_state, 3), qMax(m_stateCount - 1, 0));
    switch (m_layout) {
    case 0:
        m_slice = QRectF(0, i * m_sliceH, m_sliceW, m_sliceH);
        break;
    case 1:
        // Counts from the bottom: in a strip 192 high with four slices of 48, state 0 starts at
        // 144 and state 3 at 0.
        m_slice = QRectF(0, m_picture.height() - (i + 1) * m_sliceH, m_sliceW, m_sliceH);
        break;
    case 2:
        m_slice = QRectF(i * m_sliceW, 0, m_sliceW, m_sliceH);
        break;
    case 3:
        m_slice = QRectF(m_picture.width() - (i + 1) * m_sliceW, 0, m_sliceW, m_sliceH);
        break;
    default:
        break;
    }
}

void YdClientSvgPushBtn::enableLeaveCheck()
{
    if (m_leaveTimer)
        return;
    m_leaveTimer = new QTimer(this);
    m_leaveTimer->setSingleShot(true);
    m_leaveTimer->setInterval(1000);
    connect(m_leaveTimer, &QTimer::timeout, this, [this] {
        // The shot is single, so a cursor still inside is not checked again until another enter.
        // sendEvent delivers synchronously, which is why the event can live on the stack.
        if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(this, &leave);
        }
    });
}

QSize YdClientSvgPushBtn::sizeHint() const
{
    return QSize(int(m_sliceW), int(m_sliceH));
}

void YdClientSvgPushBtn::enterEvent(QEvent *e)
{
    m_hover = true;
    if (m_leaveTimer && !m_leaveTimer->isActive())
        m_leaveTimer->start();
    if (isCheckable() && isChecked()) {
        m_state = Pressed;
        updateSpriteState();
    } else if (isEnabled()) {
        m_state = Hover;
        updateSpriteState();
    }
    QPushButton::enterEvent(e);
}

void YdClientSvgPushBtn::leaveEvent(QEvent *e)
{
    m_hover = false;
    if (m_leaveTimer && m_leaveTimer->isActive())
        m_leaveTimer->stop();
    if (isCheckable() && isChecked()) {
        m_state = Pressed;
        updateSpriteState();
    } else if (isEnabled()) {
        m_state = Normal;
        updateSpriteState();
    }
    QPushButton::leaveEvent(e);
}

void YdClientSvgPushBtn::mousePressEvent(QMouseEvent *e)
{
    if (isEnabled()) {
        m_state = Pressed;
        updateSpriteState();
    }
    emit SendMouseEvent(true);
    QPushButton::mousePressEvent(e);
}

void YdClientSvgPushBtn::mouseReleaseEvent(QMouseEvent *e)
{
    // A click handler may delete the button (a list row removing itself).
    const QPointer<YdClientSvgPushBtn> self(this);
    // The base class toggles the check and emits the click in here, so the checked state is read
    // only afterwards.
    QPushButton::mouseReleaseEvent(e);
    if (!self)
        return;
    if (isCheckable() && isChecked()) {
        m_state = Pressed;
        updateSpriteState();
    } else if (isEnabled()) {
        m_state = m_hover ? Hover : Normal;
        updateSpriteState();
    }
    emit SendMouseEvent(false);
}

void YdClientSvgPushBtn::changeEvent(QEvent *e)
{
    // Only enabling is handled here; paintEvent picks up disabling.
    if (e->type() == QEvent::EnabledChange && isEnabled())
        refreshState();
    QPushButton::changeEvent(e);
}

void YdClientSvgPushBtn::paintEvent(QPaintEvent *e)
{
    // The enabled state changed since the last paint: this paint already
    // draws the new state's slice (a grab takes one paint only).
    if (!isEnabled() && m_state != Disabled) {
        m_state = Disabled;
        selectSlice();
    }
    if (isEnabled() && m_state == Disabled) {
        m_state = Normal;
        selectSlice();
    }
    const bool hasRenderer = m_renderer != nullptr;
    const bool hasPixmap = m_pixmap != nullptr;
    // Without picture and caption it looks like an ordinary push button.
    if (!hasRenderer && !hasPixmap && m_caption.isEmpty()) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    if (m_renderer && m_renderer->isValid()) {
        m_renderer->setViewBox(m_slice);
        m_renderer->render(&p, QRectF(rect()));
    } else if (m_pixmap && !m_pixmap->isNull()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(0, 0, width(), height()), *m_pixmap, m_slice);
    }
    if (!m_caption.isEmpty()) {
        p.setPen(Qt::red);
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, m_caption);
    }
}
