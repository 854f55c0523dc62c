/*
 * Shows a tab's state in two ways: through dynamic properties that a style sheet can match, and
 * through a colour set directly on the label. Mouse, hover and selection changes all pass through
 * setFlag. A click is reported on release and does not select the tab by itself; the owner answers
 * btnClicked with setSelected.
 */
#include "scenetabbutton.h"

#include "outside_text.h"
#include "skin_paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace {
// Label colours of the plain and the selected state, first and second table.
const char kPlainColour[] = "color:#95a5b9;";
const char kSelectedColour[] = "color:#ffffff;";
// The selected blue of the second table, light enough for its dark ground.
const char kAltSelectedColour[] = "color:#5b9bf0;";
} // namespace

SceneTabButton::SceneTabButton(QWidget *parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_close(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(4);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QLatin1String(kPlainColour));
    m_close->setIcon(skinIcon(QStringLiteral("common/titlebar/close")));
    m_close->setAutoRaise(true);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, &SceneTabButton::closeClicked);
    setCursor(Qt::PointingHandCursor);
}

void SceneTabButton::setName(const QString &name)
{
    m_name = name;
    setPlainLabelText(m_label, name);
}

void SceneTabButton::setSelected(bool selected, bool force)
{
    // A changed colour table alone does not recolour the label: after setAltSelectedColour the
    // same state has to be forced.
    if (selected == m_selected && !force)
        return;
    m_selected = selected;
    setFlag("selected", selected);
    const char *colour = !selected ? kPlainColour : m_altSelectedColour ? kAltSelectedColour : kSelectedColour;
    m_label->setStyleSheet(QLatin1String(colour));
}

void SceneTabButton::hideCloseBtn() { m_close->hide(); }

void SceneTabButton::setFlag(const char *property, bool on)
{
    setProperty(property, on);
    // Qt does not match property selectors again when a dynamic property changes; unpolish and
    // polish make it do so.
    style()->unpolish(this);
    style()->polish(this);
}

void SceneTabButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        setFlag("pressed", true);
    }
    QFrame::mousePressEvent(event);
}

void SceneTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Worked out before m_pressed is cleared. A press that is dragged off the tab and released
    // outside gives no click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    m_pressed = false;
    setFlag("pressed", false);
    QFrame::mouseReleaseEvent(event);
    if (click)
        emit btnClicked();
}

void SceneTabButton::enterEvent(QEvent *event)
{
    setFlag("hover", true);
    QFrame::enterEvent(event);
}

void SceneTabButton::leaveEvent(QEvent *event)
{
    setFlag("hover", false);
    QFrame::leaveEvent(event);
}
