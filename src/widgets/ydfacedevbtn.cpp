/*
 * Runs a clickable tab whose look comes from dynamic properties and from a style sheet set
 * directly on its label. Mouse and selection handlers change a property and then call repolish(),
 * without which the style sheet would not notice. The label's colour is written by selection, text
 * hover and the light style alike, so the last writer wins. The tab neither selects nor closes
 * itself: it emits btnClicked() or closeTabReq() and leaves the action to the receiver.
 */
#include "ydfacedevbtn.h"

#include "widgets_env.h"

#include "outside_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

YdFaceDevBtn::YdFaceDevBtn(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("YdFaceDevBtn"));
    resize(159, 43);
    // Given a value from the start, the properties can match selectors that test for "false"; an
    // unset property would not match them.
    setProperty("hover", false);
    setProperty("selected", false);
    setProperty("pressed", false);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(10, 0, 10, 0);
    m_pLabName = new QLabel(this);
    m_pLabName->setObjectName(QStringLiteral("m_pLabName"));
    m_pBtnClose = new YdClientSvgPushBtn(this);
    m_pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    m_pBtnClose->setFixedWidth(20);
    // One picture, not a sprite of states: it is the button's icon.
    m_pBtnClose->setIcon(QIcon(imagePath(QStringLiteral("faceID/close"))));
    m_pBtnClose->setIconSize(QSize(16, 16));
    // A picture only: the tip says what it does.
    m_pBtnClose->setToolTip(wText(42));
    horizontalLayout->addWidget(m_pLabName);
    horizontalLayout->addWidget(m_pBtnClose);
    connect(m_pBtnClose, &QPushButton::clicked, this, [this](bool) { emit closeTabReq(); });
    setSelected(false, false);
}

void YdFaceDevBtn::setName(const QString &name)
{
    m_name = name;
    setPlainLabelText(m_pLabName, name);
}

void YdFaceDevBtn::setSelected(bool selected, bool force)
{
    // The member is updated even when the property already agrees. Passing force writes the label
    // colour again in that case, for instance after setLightStyle() has replaced it.
    m_selected = selected;
    if (property("selected").toBool() == selected && !force)
        return;
    setProperty("selected", selected);
    m_pLabName->setStyleSheet(selected ? m_selectedStyle : QLatin1String(kUnselectedColour));
    repolish();
}

QColor YdFaceDevBtn::selectedNameColor() const
{
    // Cuts the colour out of the stored style text: "color: #336ed3;" becomes "#336ed3;" from the
    // hash on, then "#336ed3". This relies on the form that setSelectedNameColor() writes.
    const QString s = m_selectedStyle;
    return QColor(s.mid(s.indexOf(QLatin1Char('#'))).remove(QLatin1Char(';')).trimmed());
}

void YdFaceDevBtn::setSelectedNameColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    // QColor::name() gives #rrggbb, so any alpha is dropped and selectedNameColor() finds the hash
    // it looks for.
    const QString style = QStringLiteral("color: %1;").arg(colour.name());
    if (style == m_selectedStyle)
        return;
    m_selectedStyle = style;
    // A selected tab takes the skin's colour at once.
    if (property("selected").toBool())
        m_pLabName->setStyleSheet(m_selectedStyle);
}

void YdFaceDevBtn::setLightStyle(bool light)
{
    // The type selector keeps the border on the tab and off its child widgets. The label colour
    // set below lasts until selection or text hover writes another.
    setStyleSheet(light ? QStringLiteral("YdFaceDevBtn{border-bottom:2px solid #dddddd;}")
                        : QStringLiteral("YdFaceDevBtn{border-bottom:2px solid #282828;}"));
    m_pLabName->setStyleSheet(light ? QStringLiteral("color: #dddddd;") : QStringLiteral("color: #282828;"));
}

void YdFaceDevBtn::hideCloseBtn()
{
    m_pBtnClose->hide();
}

void YdFaceDevBtn::setNameAlignment(Qt::Alignment alignment)
{
    m_pLabName->setAlignment(alignment);
}

void YdFaceDevBtn::setNameWordWrap(bool on)
{
    m_pLabName->setWordWrap(on);
}

void YdFaceDevBtn::updateBtnName(int total)
{
    // isHidden() reports the tab's own state, so a tab that merely sits in an invisible parent is
    // still updated.
    if (isHidden())
        return;
    // The count is added to the stored name and m_name stays as it was, so repeated calls don't
    // pile up: "Door" with 3 and then 4 shows "Door[3]", then "Door[4]".
    setPlainLabelText(m_pLabName, QStringLiteral("%1[%2]").arg(m_name).arg(total));
}

// Qt does not evaluate property selectors again when a dynamic property changes; removing and
// reapplying the style forces it.
void YdFaceDevBtn::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void YdFaceDevBtn::enterEvent(QEvent *event)
{
    // Normal mode marks the hover through the property, and a repeated enter ends early. Text
    // hover mode recolours the label instead, but not on a selected tab, which keeps its selected
    // colour.
    if (!m_textHover) {
        if (property("hover").toBool())
            return;
        setProperty("hover", true);
    } else if (!m_selected) {
        m_pLabName->setStyleSheet(QLatin1String(kHoverColour));
    }
    repolish();
    QFrame::enterEvent(event);
}

void YdFaceDevBtn::leaveEvent(QEvent *event)
{
    // A tab selected while hovered in text mode takes this branch, so its label is not put back to
    // the unselected colour. The branch also clears a hover property left over from normal mode.
    if (!m_textHover || m_selected) {
        if (!property("hover").toBool())
            return;
        setProperty("hover", false);
    } else {
        m_pLabName->setStyleSheet(QLatin1String(kUnselectedColour));
    }
    repolish();
    QFrame::leaveEvent(event);
}

void YdFaceDevBtn::mousePressEvent(QMouseEvent *event)
{
    // A second press before the release is dropped, so one press pairs with one release.
    if (event->button() != Qt::LeftButton || property("pressed").toBool())
        return;
    m_clicked = true;
    setProperty("pressed", true);
    repolish();
    QFrame::mousePressEvent(event);
}

void YdFaceDevBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !property("pressed").toBool())
        return;
    setProperty("pressed", false);
    repolish();
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the tab and let go elsewhere is taken back: only
    // a release on the tab is a click.
    const bool click = m_clicked && rect().contains(event->pos());
    // Both the pressed property and this flag are reset before the signal goes out, so a connected
    // slot finds the tab at rest.
    m_clicked = false;
    if (click)
        emit btnClicked();
}
