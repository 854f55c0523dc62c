#include "ydwidgetaction.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

YdWidgetActionWidget::YdWidgetActionWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("YdWidgetActionWidget"));
    resize(240, 40);
    m_icon = new QPushButton(this);
    m_icon->setObjectName(QStringLiteral("m_pBtnIcon"));
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_icon->setIconSize(QSize(40, 40));
    m_icon->hide();
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("m_pLabText"));
    m_text->setWordWrap(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(16);
    m_layout->setContentsMargins(16, 0, 0, 0);
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_text);
    setProperty("hover", false);
    connect(m_icon, &QPushButton::clicked, this, &YdWidgetActionWidget::triggered);
}

void YdWidgetActionWidget::setText(const QString &text)
{
    m_text->setText(text);
}

void YdWidgetActionWidget::setIcon(const QIcon &icon)
{
    m_icon->show();
    QMargins m = m_layout->contentsMargins();
    m.setLeft(m.right());
    m_layout->setContentsMargins(m);
    m_icon->setIcon(icon);
}

void YdWidgetActionWidget::hideIcon()
{
    m_icon->hide();
    QMargins m = m_layout->contentsMargins();
    m.setLeft(m_layout->spacing());
    m_layout->setContentsMargins(m);
}

void YdWidgetActionWidget::setItemSize(const QSize &size)
{
    m_icon->setIconSize(QSize(size.height(), size.height()));
    m_icon->setFixedSize(size.height(), size.height());
    m_text->setFixedSize(size.width() - m_icon->width(), size.height());
}

void YdWidgetActionWidget::setHover(bool on)
{
    if (property("hover").toBool() == on)
        return;
    setProperty("hover", on);
    style()->unpolish(this);
    style()->polish(this);
    ++m_polishes;
    update();
}

void YdWidgetActionWidget::enterEvent(QEvent *e)
{
    if (property("hover").toBool())
        return;
    setHover(true);
    QFrame::enterEvent(e);
}

void YdWidgetActionWidget::leaveEvent(QEvent *e)
{
    if (!property("hover").toBool())
        return;
    setHover(false);
    QFrame::leaveEvent(e);
}

void YdWidgetActionWidget::paintEvent(QPaintEvent *e)
{
    if (hasSubmenu) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor black(0, 0, 0, 255);
        p.setPen(black);
        p.setBrush(black);
        const int w = width(), h = height(), t = h / 3;
        QPainterPath path(QPointF(w - 20, h - t));
        path.lineTo(w - 20, h - 2 * t);
        path.lineTo(w - 10, h / 2);
        path.lineTo(w - 20, h - t);
        p.drawPath(path);
    }
    QFrame::paintEvent(e);
}

YdWidgetAction::YdWidgetAction(QObject *parent)
    : QWidgetAction(parent)
{
    m_row = new YdWidgetActionWidget(nullptr);
    setDefaultWidget(m_row);
    connect(m_row, &YdWidgetActionWidget::triggered, this, [this] { emit triggered(); });
}

void YdWidgetAction::setText(const QString &text) { m_row->setText(text); }
void YdWidgetAction::setIcon(const QIcon &icon) { m_row->setIcon(icon); }
void YdWidgetAction::hideIcon() { m_row->hideIcon(); }
void YdWidgetAction::setItemSize(const QSize &size) { m_row->setItemSize(size); }

void YdWidgetAction::setHasSubmenu(bool on)
{
    m_row->hasSubmenu = on;
    disconnect(m_submenuConnection);
    if (on && menu())
        m_submenuConnection = connect(menu(), &QMenu::aboutToHide, this, &YdWidgetAction::menuAboutToHide,
                                      Qt::UniqueConnection);
}

void YdWidgetAction::menuAboutToHide()
{
    QCoreApplication::postEvent(m_row, new QEvent(QEvent::Leave));
}
