/*
 * Paints a still picture with a name label and a time label over it and lets the mouse drag both.
 * The place of a label is held three times, in the label itself, in namePos or timePos and in
 * nameRect or timeRect; placing and dragging write all three, and a mouse press is tested against
 * the rectangles. The format setters only store values, which the next showTime() or
 * showTimeRemote() turns into text. Positions in here are view pixels; toView() and toDevice()
 * convert from and to the 704 x 576 device frame.
 */
#include "previewpicstream.h"
#include "outside_text.h"

#include "bounded_picture.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {
// A fixed locale keeps AM and PM in English whatever language the system runs in.
QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }
} // namespace

PreviewPicStream::PreviewPicStream(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PreviewPicStream"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
    m_name = new QLabel(this);
    m_name->setStyleSheet(QStringLiteral("color: red"));
    m_name->move(0, 0);
    m_time = new QLabel(this);
    m_time->setStyleSheet(QStringLiteral("color: red"));
    m_time->setText(english().toString(QDateTime::currentDateTime(), QStringLiteral("MM-dd-yyyy HH:mm:ss")));
    m_time->adjustSize();
    m_time->move(0, 0);
    nameRect = m_name->geometry();
    timeRect = m_time->geometry();
}

// Counts requests, not paints: Qt may merge several update() calls into one paint event.
void PreviewPicStream::requestRepaint()
{
    ++m_repaints;
    update();
}

bool PreviewPicStream::loadPicture(const char *data, int length)
{
    if (!data || length <= 0)
        return false;
    // fromRawData() borrows the bytes without copying them, so `data` has to stay valid until
    // read() returns.
    const QImage decoded =
        boundedpicture::read(QByteArray::fromRawData(data, length), "picture of the channel settings view");
    if (decoded.isNull())
        return false; // the held picture stays
    picture = decoded;
    requestRepaint();
    return true;
}

// Unlike loadPicture() this takes a null image too, which empties the view.
void PreviewPicStream::setPicture(const QImage &image)
{
    picture = image;
    requestRepaint();
}

// Keeps the whole label inside the view: a label 100 wide in a view of 352 asked for x 300 lands
// at 252. The right and bottom edges are tested last and win, so a label 400 wide ends at -48.
QPoint PreviewPicStream::clamped(const QLabel *label, QPoint p) const
{
    const int w = label->width();
    const int h = label->height();
    if (p.x() < 0)
        p.setX(0);
    if (p.y() < 0)
        p.setY(0);
    if (p.x() > width() - w)
        p.setX(width() - w);
    if (p.y() > height() - h)
        p.setY(height() - h);
    return p;
}

void PreviewPicStream::placeName(QPoint p)
{
    // Uses the label's present size, so a changed text needs its adjustSize() before this call.
    p = clamped(m_name, p);
    m_name->move(p);
    namePos = p;
    nameRect = m_name->geometry();
}

void PreviewPicStream::placeTime(QPoint p)
{
    p = clamped(m_time, p);
    m_time->move(p);
    timePos = p;
    timeRect = m_time->geometry();
}

void PreviewPicStream::setOsd(const QString &name, QPoint np, QPoint tp)
{
    setPlainLabelText(m_name, name);
    m_name->adjustSize();
    placeName(np);
    placeTime(tp);
}

void PreviewPicStream::setNameText(const QString &name)
{
    setPlainLabelText(m_name, name);
    m_name->adjustSize();
    // The position is unchanged, but a longer name may now reach past the right edge and is pulled
    // back in.
    placeName(m_name->pos());
}

void PreviewPicStream::setNameVisible(bool visible) { m_name->setVisible(visible); }
void PreviewPicStream::setTimeVisible(bool visible) { m_time->setVisible(visible); }

void PreviewPicStream::setDateTimeFormat(int dateIndex, int tf)
{
    dateFormatIndex = dateIndex;
    timeFormat = tf;
}

void PreviewPicStream::setCustomDateFormat(int tf, const QString &format)
{
    // From here on showTime() ignores dateFormatIndex; no method of this class switches back.
    customDateFormatSet = true;
    timeFormat = tf;
    // An empty format keeps the one held, which is dd/MM/yyyy at the start.
    if (!format.isEmpty())
        customDateFormat = format;
}

void PreviewPicStream::showTime(const QDateTime &time)
{
    QString format;
    if (customDateFormatSet) {
        // Devices write the date order in upper case ("MM/DD/YYYY").
        QString date = customDateFormat;
        // Qt wants yyyy, MM and dd, and a small m would print minutes. "YYYY-mm-DD" becomes
        // "yyyy-MM-dd".
        date.replace(QLatin1Char('Y'), QLatin1Char('y'));
        date.replace(QLatin1Char('m'), QLatin1Char('M'));
        date.replace(QLatin1Char('D'), QLatin1Char('d'));
        // Added after the replacing, which would have turned the minutes into months.
        format = date + QStringLiteral(" hh:mm:ss");
    } else {
        switch (dateFormatIndex) {
        case 0: format = QStringLiteral("MM-dd-yyyy hh:mm:ss"); break;
        case 1: format = QStringLiteral("yyyy-MM-dd hh:mm:ss"); break;
        case 2: format = QStringLiteral("dd-MM-yyyy hh:mm:ss"); break;
        default: break;
        }
    }
    // Qt counts hh from 01 to 12 only when the format holds AP: 15:04:05 shows as 03:04:05 PM.
    if (timeFormat == 1)
        format += QStringLiteral(" AP");
    m_time->setText(format.isEmpty() ? QString() : english().toString(time, format));
    m_time->adjustSize();
}

void PreviewPicStream::showTimeRemote(const QDateTime &time)
{
    static const char *const table0[] = {"MM/dd/yyyy", "yyyy-MM-dd", "dd/MM/yyyy", "yyyy/MM/dd"};
    static const char *const table3[] = {"MM/dd/yyyy", "yyyy/MM/dd", "dd/MM/yyyy", "yyyy-MM-dd"};
    // A combination outside the tables leaves the shown time as it is. The two tables differ only
    // in places 1 and 3: index 1 is yyyy-MM-dd in table 0 and yyyy/MM/dd in table 3.
    if ((formatTable != 0 && formatTable != 3) || dateFormatIndex < 0 || dateFormatIndex > 3 ||
        (timeFormat != 0 && timeFormat != 1))
        return;
    QString format = QLatin1String((formatTable == 0 ? table0 : table3)[dateFormatIndex]);
    format += QStringLiteral(" hh:mm:ss");
    if (timeFormat == 1)
        format += QStringLiteral(" AP");
    m_time->setText(english().toString(time, format));
    m_time->adjustSize();
}

void PreviewPicStream::setStreamSession(QObject *device, void *session)
{
    m_streamDevice = device;
    m_streamSession = session;
}

QPoint PreviewPicStream::toView(QPoint p) const
{
    // In a view 352 x 288 the device point (352, 288) becomes (176, 144). Fractions are cut off,
    // so a round trip can lose a little: in a view 400 wide, device x 353 gives 200, which goes
    // back as 352.
    return QPoint(p.x() * width() / kFrameWidth, p.y() * height() / kFrameHeight);
}

QPoint PreviewPicStream::toDevice(QPoint p) const
{
    if (width() <= 0 || height() <= 0)
        return QPoint();
    // A label wider or taller than the view stands left of or above it; the
    // device frame has no such place (its positions are unsigned).
    return QPoint(qMax(0, p.x()) * kFrameWidth / width(), qMax(0, p.y()) * kFrameHeight / height());
}

// A press picks the label and moves carry it. There is no branch for the release: without mouse
// tracking moves come only while a button is held, and the next press sets the state anew.
bool PreviewPicStream::event(QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent *>(e)->pos();
        m_dragging = false;
        m_dragTarget = -1;
        m_lastMouse = p;
        // Where the two labels overlap, the name is the one picked.
        if (nameRect.contains(p)) {
            m_dragging = true;
            m_dragTarget = 0;
        } else if (timeRect.contains(p)) {
            m_dragging = true;
            m_dragTarget = 1;
        }
    } else if (e->type() == QEvent::MouseMove && m_dragging && m_dragTarget >= 0) {
        m_curMouse = static_cast<QMouseEvent *>(e)->pos();
        QLabel *label = m_dragTarget == 0 ? m_name : m_time;
        // Measured from the last accepted point, so the label stays under the cursor after a
        // refused move. With the label at x 10 and the mouse going from 50 to 30, -10 is refused;
        // when the mouse is back at 45, the label goes to 5.
        const QPoint next = label->pos() + (m_curMouse - m_lastMouse);
        if (next.x() < 0 || next.x() > width() - label->width() || next.y() < 0 ||
            next.y() > height() - label->height())
            return false; // refused: the last accepted point stays
        label->move(next);
        if (m_dragTarget == 0) {
            namePos = next;
            nameRect = label->geometry();
        } else {
            timePos = next;
            timeRect = label->geometry();
        }
        m_lastMouse = m_curMouse;
    }
    return QWidget::event(e);
}

void PreviewPicStream::paintEvent(QPaintEvent *)
{
    if (picture.isNull())
        return;
    QPainter p(this);
    // Stretched to the whole view without keeping the picture's proportions. The labels are child
    // widgets and are painted on top.
    p.drawImage(rect(), picture);
}
