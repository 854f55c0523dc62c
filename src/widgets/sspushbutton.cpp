/*
 * Gives buttons, home tiles and radio buttons pictures that follow their state. SSPushButton has
 * two ways: a picture strip cut into slices and turned into style sheet rules, or icons swapped by
 * an event filter on itself. HomeToolButton also filters its own events, to track hovering and
 * emit its signals, and paints the matching picture. SSRadioButton uses style sheet rules alone.
 */
#include "sspushbutton.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>

SSPushButton::SSPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

// Each slice is given as the widths to cut off around it, counted from the top (layout 1), bottom
// (2), left (3) or right (4). A strip 90 wide with layout 3 and slices of 30 gives "0 60 0 0:0 30
// 0 30:0 0 0 60". A remainder smaller than a slice is dropped.
QString SSPushButton::sliceList(const QSize &picture, int layout, int sliceSize)
{
    int count = 1;
    if (sliceSize > 0) {
        if (layout == 1 || layout == 2)
            count = picture.height() / sliceSize;
        else if (layout == 3 || layout == 4)
            count = picture.width() / sliceSize;
    }
    int top = 0, right = 0, bottom = 0, left = 0;
    QStringList slices;
    for (int i = 0; i < count; ++i) {
        switch (layout) {
        case 1:
            top = sliceSize * i;
            bottom = picture.height() - sliceSize * (i + 1);
            break;
        case 2:
            bottom = sliceSize * i;
            top = picture.height() - sliceSize * (i + 1);
            break;
        case 3:
            left = sliceSize * i;
            right = picture.width() - sliceSize * (i + 1);
            break;
        case 4:
            right = sliceSize * i;
            left = picture.width() - sliceSize * (i + 1);
            break;
        default:
            break;
        }
        slices << QStringLiteral("%1 %2 %3 %4").arg(top).arg(right).arg(bottom).arg(left);
    }
    return slices.join(QLatin1Char(':'));
}

void SSPushButton::setImageStrip(const QString &path, const int &layout, const int &sliceSize, const int &type,
                                 const int &index)
{
    // Loaded only for its size; the style sheet names the file by its path.
    const QPixmap pic(path);
    m_normal = path;
    applyStateImages(sliceList(pic.size(), layout, sliceSize), type, index);
}

// Uses the path in m_normal, so setImageStrip or setIcons must have set it before a direct call.
void SSPushButton::applyStateImages(const QString &list, int type, int index)
{
    const QStringList slices = list.split(QLatin1Char(':'));
    // value() gives an empty string for an index past the end, where at() would assert. Both
    // arguments go in at once, so a percent sign in the path is not taken for a placeholder.
    auto rule = [&](const char *tmpl, int n) {
        return QString::fromLatin1(tmpl).arg(m_normal, slices.value(n));
    };
    const char *normal = "QPushButton{border-image:url(%1) %2;}";
    const char *hover = "QPushButton:hover{border-image:url(%1) %2;}";
    const char *pressed = "QPushButton:pressed{border-image:url(%1) %2; padding: 1px; margin: 1px;}";
    const char *disabled = "QPushButton:disabled{border-image:url(%1) %2;}";
    QString sheet;
    // The states take consecutive slices from index on: type 6 with index 4 uses slices 4 to 7.
    // Hover and pressed rules weigh the same and the later one wins, so pressed must follow hover
    // to show under the mouse.
    switch (type) {
    case 0: sheet = rule(normal, index); break;
    case 1: sheet = rule(hover, index); break;
    case 2: sheet = rule(pressed, index); break;
    case 3: sheet = rule(normal, index) + rule(hover, index + 1); break;
    case 4: sheet = rule(normal, index) + rule(hover, index + 1) + rule(pressed, index + 2); break;
    case 5: sheet = rule(normal, index) + rule(hover, index + 1) + rule(disabled, index + 2); break;
    case 6:
        sheet = rule(normal, index) + rule(hover, index + 1) + rule(pressed, index + 2) + rule(disabled, index + 3);
        break;
    default:
        return;
    }
    // The program's style sheet takes the border off such buttons.
    setProperty("pictureStrip", true);
    // Must come after setProperty: setting the sheet makes the style look at the button again, and
    // selectors on the property match only then.
    setStyleSheet(sheet);
}

void SSPushButton::setIcons(const QString &normal, const QString &hover, const QString &checked,
                            const QString &disabled)
{
    m_normal = normal;
    m_hover = hover;
    m_checked = checked;
    m_disabled = disabled;
    if (!normal.isEmpty())
        setIcon(QIcon(normal));
    if (!m_filterInstalled) {
        installEventFilter(this);
        m_filterInstalled = true;
    }
}

// Any event serves to notice a changed check state. m_checkedShown limits the icon change to once
// per change; without it each setIcon would ask for a repaint, whose event would set the icon
// again.
bool SSPushButton::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == this) {
        const bool enabled = isEnabled();
        if (e->type() == QEvent::HoverEnter && enabled && !isChecked()) {
            if (!m_hover.isEmpty())
                setIcon(QIcon(m_hover));
        } else if (e->type() == QEvent::HoverLeave && enabled && !isChecked()) {
            if (!m_normal.isEmpty())
                setIcon(QIcon(m_normal));
        } else if (enabled && ((isChecked() && !m_checkedShown) || e->type() == QEvent::MouseButtonPress)) {
            if (!m_checked.isEmpty())
                setIcon(QIcon(m_checked));
            else if (!m_hover.isEmpty())
                setIcon(QIcon(m_hover));
            m_checkedShown = true;
        } else if (isCheckable() && !isChecked() && m_checkedShown) {
            if (!m_normal.isEmpty())
                setIcon(QIcon(m_normal));
            m_checkedShown = false;
        }
    }
    return QPushButton::eventFilter(watched, e);
}

// ---- home tile ----

HomeToolButton::HomeToolButton(QWidget *parent)
    : QWidget(parent)
{
    m_caption = new QLabel(this);
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignHCenter);
    // The caption lies over the lower part of the tile's picture: it must not
    // paint the style sheet's window colour over it.
    m_caption->setAttribute(Qt::WA_TranslucentBackground);
    m_caption->setStyleSheet(QStringLiteral("background: transparent;"));
    installEventFilter(this);
}

void HomeToolButton::setImages(const QString &normal, const QString &hover, const QString &, const QString &)
{
    m_normal = normal;
    m_hoverPath = hover;
    if (normal.contains(QLatin1String(".svg")) && !m_renderer)
        m_renderer = new QSvgRenderer(this);
    // The tile takes the size of its picture. The file's header says it; the
    // picture itself is decoded only when it is painted.
    QSize size = QImageReader(normal).size();
    if (!size.isValid())
        size = QPixmap(normal).size();
    setFixedSize(size);
    // A widget takes only one layout, so the old one has to go before the new one is made. The
    // caption survives, being a child of the tile and not of the layout.
    delete layout();
    auto *v = new QVBoxLayout(this);
    // A tile 100 high with a caption of 16 leaves 84, so the caption starts 60 pixels down; a tile
    // 70 high leaves 54, and the stretch pushes it to the bottom.
    v->setContentsMargins(0, 0, 0, 0);
    // The caption sits at the bottom of the tile.
    if (height() - m_caption->sizeHint().height() > 60)
        v->addSpacing(60);
    else
        v->addStretch();
    v->addWidget(m_caption);
}

void HomeToolButton::setTitle(const QString &text, int index)
{
    m_index = index;
    m_caption->setText(text);
}

bool HomeToolButton::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == this && !m_mouseDisabled) {
        switch (e->type()) {
        case QEvent::Enter:
            m_hover = 1;
            emit mouseEnter(m_index);
            update();
            break;
        case QEvent::Leave:
            m_hover = 0;
            emit mouseLeave(m_index);
            update();
            break;
        case QEvent::MouseButtonPress:
            emit mouseClicked(m_index);
            break;
        default:
            break;
        }
    }
    // The base returns false, so the events seen above still reach their normal handlers.
    return QWidget::eventFilter(watched, e);
}

void HomeToolButton::paintEvent(QPaintEvent *)
{
    const QString path = m_hover == 1 ? m_hoverPath : m_normal;
    QPainter p(this);
    if (m_renderer) {
        // One renderer serves both pictures, so the current one is loaded at each paint.
        m_renderer->load(path);
        m_renderer->render(&p, QRectF(rect()));
    } else {
        p.drawPixmap(rect(), QPixmap(path));
    }
}

// ---- radio ----

SSRadioButton::SSRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
}

// An empty path or a size of 0 leaves out its rule. The order matters where several states hold:
// checked comes after hover and pressed, and disabled comes last, so a disabled checked button
// shows the disabled picture.
void SSRadioButton::setIndicatorImages(const QString &unchecked, const QString &hover, const QString &checked,
                                       const QString &disabled, int size)
{
    QString sheet;
    if (size != 0)
        sheet += QStringLiteral("QRadioButton::indicator { width: %1px;height: %2px; }").arg(size).arg(size);
    if (!unchecked.isEmpty())
        sheet += QStringLiteral("QRadioButton::indicator:unchecked{image: url(%1);}").arg(unchecked);
    if (!hover.isEmpty())
        sheet += QStringLiteral("QRadioButton::indicator:hover{image: url(%1);}").arg(hover);
    if (!checked.isEmpty())
        sheet += QStringLiteral("QRadioButton::indicator:pressed{image: url(%1);padding: 1px; margin: 1px;}").arg(checked)
            + QStringLiteral("QRadioButton::indicator:checked{image: url(%1);}").arg(checked);
    else
        sheet += QStringLiteral("QRadioButton::indicator:pressed{padding: 1px; margin: 1px;}");
    if (!disabled.isEmpty())
        sheet += QStringLiteral("QRadioButton::indicator:disabled{image: url(%1);}").arg(disabled);
    setStyleSheet(sheet);
}
