/*
 * Arranges a cell's buttons on a narrow bar and moves those that do not fit into a popup menu.
 * Showing the bar leads to relayout(), which lets the owner update the buttons, collects the
 * wanted ones and divides them by the bar's width. Buttons change parent between bar and menu, so
 * adoptWidget() carries the owner's wish to show or hide them across each move. Hiding the bar
 * hides the menu too.
 */
#include "widget_video_controlbar.h"

#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "previewenv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Stays outside any namespace because Q_INIT_RESOURCE cannot be used inside one. The static local
// makes later calls do nothing.
void initControlBarPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(ctlbar);
        return true;
    }();
    (void)done;
}

// A widget that was never shown also reports isHidden(), so the explicit flag is needed to tell it
// from one its owner hid. A new button therefore counts as wanted.
bool wantedShown(const QWidget *w)
{
    return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void adoptWidget(QWidget *w, QWidget *parent)
{
    if (!w || w->parentWidget() == parent)
        return;
    // Read before setParent(), which hides the widget and would blur the answer.
    const bool wanted = wantedShown(w);
    w->setParent(parent);
    if (!wanted)
        w->hide();
    else if (parent && parent->isVisible())
        w->show();
}

namespace {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0))
        delete item; // widgets stay; only the items go
}

} // namespace

// The rows must exist before setButtons(), which fills them through rebuild().
Widget_Video_Controlbar_Menu::Widget_Video_Controlbar_Menu(QWidget *parent, QList<QWidget *> firstRow,
                                                           QList<QWidget *> secondRow)
    : QFrame(parent, Qt::Popup)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 2, 0, 2);
    m_layout->setSpacing(0);
    m_row1 = new QHBoxLayout;
    m_row2 = new QHBoxLayout;
    for (QHBoxLayout *row : {m_row1, m_row2}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_layout->addLayout(row);
    }
    setButtons(firstRow, secondRow);
}

void Widget_Video_Controlbar_Menu::setButtons(QList<QWidget *> firstRow, QList<QWidget *> secondRow)
{
    m_firstRow = firstRow;
    m_secondRow = secondRow;
    rebuild();
}

// Sizes the popup by its wider row: three buttons of 24 give 10 + 3 * 28 = 94. With no buttons the
// height is 0. First-row widgets keep their owner's visibility, second-row widgets are shown
// outright.
void Widget_Video_Controlbar_Menu::rebuild()
{
    clearLayout(m_row1);
    clearLayout(m_row2);
    int width1 = 10, width2 = 10;
    for (QWidget *w : m_firstRow) {
        adoptWidget(w, this);
        m_row1->addWidget(w);
        width1 += w->width() + 4;
    }
    for (QWidget *w : m_secondRow) {
        adoptWidget(w, this);
        m_row2->addWidget(w);
        w->show();
        width2 += w->width() + 4;
    }
    const bool any = !m_firstRow.isEmpty() || !m_secondRow.isEmpty();
    setFixedSize(std::max(width1, width2), any ? 30 : 0);
}

void Widget_Video_Controlbar_Menu::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

Widget_Video_Controlbar::Widget_Video_Controlbar(QWidget *parent, QList<QWidget *> buttons)
    : QFrame(parent), m_buttons(buttons)
{
    initControlBarPictures();
    m_menuButton = new QToolButton(this);
    m_menuButton->setIcon(QIcon(imagePath(QStringLiteral("common/menubutton"), true)));
    if (YdPreviewEnv::instance()->settingBool(QStringLiteral("build/largeMenuButtonBuild"), false)) {
        m_menuButton->setStyleSheet(QStringLiteral("background-color: transparent;"));
        m_menuButton->setIconSize(QSize(24, 24));
    } else {
        m_menuButton->setIconSize(QSize(8, 8));
    }
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->hide();

    m_menu = new Widget_Video_Controlbar_Menu(this, {}, {});
    m_menu->hide();
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_Video_Controlbar::showMenu);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(kMargin, 2, kMargin, 2);
    m_layout->setSpacing(kSpacing);

    for (QWidget *w : m_buttons) {
        // The fixed width is what capacity() counts with.
        w->setFixedWidth(kButtonWidth);
        w->setObjectName(QStringLiteral("left"));
        if (auto *b = qobject_cast<YdClientSvgPushBtn *>(w))
            b->enableLeaveCheck();
        adoptWidget(w, this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
    installEventFilter(this);
}

// Has to run again after a change of width, as the bar does not react to a resize by itself.
// Duplicates are laid out once, and buttons from the last overflow return to the bar before the
// new division.
void Widget_Video_Controlbar::relayout()
{
    emit updateBtnStatus();

    QList<QWidget *> shown;
    for (QWidget *w : m_buttons) {
        if (wantedShown(w) && !shown.contains(w))
            shown << w;
        adoptWidget(w, this);
    }
    clearLayout(m_layout);
    m_layout->addStretch(1);

    const int c = capacity(width());
    const int k = shown.size();
    const bool overflow = k > c;
    // The menu button takes one slot. At width 300, capacity is 294 / 28 = 10, so 12 wanted
    // buttons give 9 on the bar and 3 in the menu. With capacity 0 all of them go to the menu.
    const int onBar = std::max(0, overflow ? c - 1 : c);
    m_onBar = shown.mid(0, onBar);
    for (QWidget *w : m_onBar)
        m_layout->addWidget(w);
    if (overflow) {
        m_menu->setButtons(shown.mid(onBar), {});
        m_layout->addWidget(m_menuButton);
        m_menuButton->show();
    } else {
        m_menu->setButtons({}, {});
        m_menuButton->hide();
    }
    m_layout->addStretch(1);
}

// Changes only the list relayout() reads; barButtons() and the menu rows still name the widgets
// until the next layout.
void Widget_Video_Controlbar::removeButtons(QList<QWidget *> buttons)
{
    for (QWidget *w : buttons)
        m_buttons.removeAll(w);
}

bool Widget_Video_Controlbar::isMenuShown() const { return !m_menu->isHidden(); }

QRect Widget_Video_Controlbar::menuGeometry() const { return m_menu->geometry(); }

void Widget_Video_Controlbar::hideMenu() { m_menu->hide(); }

void Widget_Video_Controlbar::showMenu()
{
    const QPoint at = mapToGlobal(m_menuButton->pos());
    // Aligns the menu's right edge with that of the menu button, directly below it.
    m_menu->setGeometry(at.x() + m_menuButton->width() - m_menu->width(), at.y() + m_menuButton->height(),
                        m_menu->width(), m_menu->height());
    m_menu->show();
}

bool Widget_Video_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    // A hide the bar did not ask for (the window was minimised): hide for
    // real so the owner's bookkeeping follows.
    if (watched == this && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return false;
}

void Widget_Video_Controlbar::keyPressEvent(QKeyEvent *event)
{
    QWidget *cell = parentWidget();
    if (event->key() == Qt::Key_Escape && cell && cell->isFullScreen())
        QCoreApplication::sendEvent(cell, event);
    event->ignore();
}

void Widget_Video_Controlbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(43, 44, 46));
}

void Widget_Video_Controlbar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // Only the first layout is delayed; the timer is bound to the bar and dies with it.
        QTimer::singleShot(50, this, &Widget_Video_Controlbar::relayout);
    } else {
        relayout();
    }
}

void Widget_Video_Controlbar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // The menu is a popup window of its own and is closed here along with the bar.
    if (m_menu->isVisible())
        m_menu->hide();
}
