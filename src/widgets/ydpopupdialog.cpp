/*
 * Keeps the panel in one of two states: free, when an animation moves it by position, or docked,
 * when a layout holds it at the right edge. showPanel() starts the slide, the end of the animation
 * calls dock(), and hidePanel() takes the panel out of the layout and parks it beyond the edge.
 * Colours are picked from the theme flags once, in the constructors.
 */
#include "ydpopupdialog.h"

#include "widgets_env.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void fillWindow(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::All, QPalette::Window, c);
    w->setPalette(pal);
    // A plain child widget does not paint its Window colour unless auto fill is on.
    w->setAutoFillBackground(true);
}
} // namespace

ydpopupwidget::ydpopupwidget(QWidget *parent)
    : QWidget(parent)
{
    const ThemeFlags t = wTheme();
    // Near-white stays when none of the tested flags is set; otherwise the first set flag in this
    // order wins.
    QColor c(245, 247, 248);
    if (t.greyTheme)
        c = QColor(119, 119, 119);
    else if (t.lightTheme)
        c = QColor(185, 185, 185);
    else if (t.charcoalTheme)
        c = QColor(73, 73, 73);
    else if (t.darkTheme)
        c = QColor(83, 83, 83);
    fillWindow(this, c);
}

void ydpopupwidget::setPopupWidth(int width)
{
    // showPanel() reads this field for the slide, so it has to be set before the panel is shown.
    popupWidth = width;
    setFixedWidth(width);
}

ydpopupdialog::ydpopupdialog(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    fillWindow(this, QColor(43, 44, 46, 150));
    m_close = new QToolButton(this);
    m_close->setIcon(QIcon(wImage(QStringLiteral("common/CustomDialog/dialog-closebutton"))));
    m_close->setStyleSheet(QStringLiteral("background:transparent;"));
    connect(m_close, &QToolButton::clicked, this, &ydpopupdialog::hidePanel);

    m_titleBar = new QWidget(this);
    auto *tl = new QHBoxLayout(m_titleBar);
    tl->setSpacing(0);
    tl->addStretch();
    tl->addWidget(m_close);
    m_titleBar->setStyleSheet(wTheme().darkTheme ? QStringLiteral("background: #535353;")
                                                 : QStringLiteral("background: #f5f7f8;"));

    m_panel = new QWidget(this);
    auto *pl = new QVBoxLayout(m_panel);
    pl->setSpacing(0);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(m_titleBar);
    if (content)
        pl->addWidget(content);
    m_spacer = new QWidget(this);

    // Parks the panel before the first show. This may run ahead of the animation's creation
    // because hidePanel() does not touch m_anim.
    hidePanel();
    m_anim = new QPropertyAnimation(m_panel, "pos", this);
    connect(m_anim, &QPropertyAnimation::finished, this, &ydpopupdialog::dock);
}

void ydpopupdialog::resetLayout(bool withPanel)
{
    // A widget takes only one layout, so the old one goes first; deleting it leaves the widgets in
    // it alive.
    delete layout();
    auto *hl = new QHBoxLayout(this);
    hl->setSpacing(0);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(m_spacer, 1);
    if (withPanel)
        hl->addWidget(m_panel, 0);
}

void ydpopupdialog::hidePanel()
{
    hide();
    emit hideSig();
    m_panel->move(width(), 0);
    resetLayout(false);
}

void ydpopupdialog::showPanel()
{
    if (m_anim->state() == QAbstractAnimation::Running)
        return;
    show();
    auto *content = qobject_cast<ydpopupwidget *>(m_content);
    const int w = content ? content->popupWidth : m_panel->sizeHint().width();
    m_panel->resize(w, height());
    m_anim->setDuration(300);
    m_anim->setEasingCurve(QEasingCurve::InOutQuad);
    m_anim->setStartValue(QPoint(width(), 0));
    // In a frame 800 wide, a panel of 300 slides from x = 800 to x = 500, where dock() then holds
    // it.
    m_anim->setEndValue(QPoint(width() - m_panel->width(), 0));
    m_anim->start();
}

void ydpopupdialog::dock()
{
    resetLayout(true);
    m_panel->raise();
}

bool ydpopupdialog::isDocked() const
{
    return layout() && layout()->indexOf(m_panel) >= 0;
}

ydPopMenuWidget::ydPopMenuWidget(QWidget *parent)
    : QMenu(parent)
{
    const ThemeFlags t = wTheme();
    if (t.tealTheme)
        setStyleSheet(QStringLiteral("ydPopMenuWidget{border:1px solid #23a3a4;}"
                                     "QMenu::separator{background-color: #23a3a4;height: 1px;}"));
    else if (t.greyTheme)
        setStyleSheet(QStringLiteral("QMenu::separator{background-color: #1B2026;height: 1px;}"));
}
