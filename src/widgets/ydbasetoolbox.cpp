/*
 * Builds an accordion of titled pages and a frame for two stacked widgets. A header row reports a
 * left click with its own number, and openItem() opens the page under that number and closes the
 * rest; headers and pages are paired in m_pages, and the first page added starts open. The frame
 * keeps a top and a bottom widget in one column and turns the pointer's coming and going into a
 * signal, leaving the reaction to whoever listens.
 */
#include "ydbasetoolbox.h"

#include "widgets_env.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

YdToolBoxItem::YdToolBoxItem(const QString &title, int index, QWidget *parent)
    : QFrame(parent)
    , m_title(title)
    , m_index(index)
{
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("itemName"));
    m_stateLabel = new QLabel(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addStretch();
    layout->addWidget(m_stateLabel);
    layout->setContentsMargins(15, 6, 6, 6);
    setFixedHeight(45);
    // Needs m_stateLabel, so it comes after the labels are made; it gives the row its first
    // picture.
    setOpen(false);
}

void YdToolBoxItem::setOpen(bool open)
{
    m_open = open;
    const QPixmap picture(wImage(open ? QStringLiteral("Alarm/AlarmOpen") : QStringLiteral("Alarm/AlarmClose")));
    m_stateLabel->setPixmap(picture.scaled(18, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void YdToolBoxItem::mouseReleaseEvent(QMouseEvent *e)
{
    // A press that ends away from the header is no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()))
        emit itemClicked(m_index);
    QFrame::mouseReleaseEvent(e);
}

YdBaseToolBox::YdBaseToolBox(QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setFixedWidth(270);
}

YdToolBoxItem *YdBaseToolBox::header(int index) const
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        if (it.key()->index() == index)
            return it.key();
    return nullptr;
}

void YdBaseToolBox::addItem(const QString &title, QWidget *page)
{
    if (!page)
        return;
    // The style sheet below selects by this name, so the border and background stay on the page
    // and do not spread to its child widgets.
    page->setObjectName(QStringLiteral("toolboxWidget"));
    page->setStyleSheet(wTheme().greyTheme
                            ? QStringLiteral("QWidget#toolboxWidget{border-top:1px solid #414345;background-color:#777777}")
                            : QStringLiteral("QWidget#toolboxWidget{border-top:1px solid #0f4cb2;}"));
    // Numbers follow the order of the calls: three calls give headers 0, 1 and 2. m_count must
    // still hold the old count here and below, where zero marks the first page.
    auto *item = new YdToolBoxItem(title, m_count, this);
    m_pages.insert(item, page);
    connect(item, SIGNAL(itemClicked(int)), this, SLOT(openItem(int)));
    m_layout->addWidget(item);
    m_layout->addWidget(page);
    const bool first = m_count == 0;
    item->setOpen(first);
    page->setVisible(first);
    ++m_count;
}

void YdBaseToolBox::openItem(int index)
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        YdToolBoxItem *item = it.key();
        QWidget *page = it.value();
        if (item->index() == index) {
            // isHidden() looks at the page's own flag, so the test also holds while the whole tool
            // box is not on screen.
            m_currentIndex = index;
            // The open page's own header changes nothing, and the walk ends
            // there: the others are already closed.
            if (!page->isHidden())
                return;
            item->setOpen(true);
            page->show();
        } else {
            item->setOpen(false);
            page->hide();
        }
    }
}

YdDockWidget::YdDockWidget(QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// The old widget only leaves the layout; it stays a child of the frame and is neither hidden nor
// deleted here. Null leaves the top place empty.
void YdDockWidget::setTopWidget(QWidget *w)
{
    if (m_top)
        m_layout->removeWidget(m_top);
    if (w)
        m_layout->insertWidget(0, w);
    m_top = w;
}

void YdDockWidget::setBottomWidget(QWidget *w)
{
    if (m_bottom)
        m_layout->removeWidget(m_bottom);
    if (w)
        m_layout->addWidget(w);
    m_bottom = w;
}

void YdDockWidget::enterEvent(QEvent *e)
{
    // hide is this class's signal, not QWidget::hide(): nothing is hidden here.
    emit hide(false);
    QFrame::enterEvent(e);
}

void YdDockWidget::leaveEvent(QEvent *e)
{
    emit hide(true);
    QFrame::leaveEvent(e);
}

void YdDockWidget::resizeEvent(QResizeEvent *e)
{
    // Re-adding moves them to the end of the column, top first.
    if (m_top) {
        m_layout->removeWidget(m_top);
        m_layout->addWidget(m_top);
    }
    if (m_bottom) {
        m_layout->removeWidget(m_bottom);
        m_layout->addWidget(m_bottom);
    }
    QFrame::resizeEvent(e);
}
