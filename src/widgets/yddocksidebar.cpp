/*
 * Shows live counts on a translucent strip and folds a side panel away on a timer. The strip keeps
 * the last counts it was given and sends them back through a signal when it is clicked. In the
 * side bar, the toggle click, the cursor events and the timer all end in contentVisiBle(), which
 * keeps the shown flag, the icon and the panel's visibility in step. The delay is read from the
 * settings at each event: a positive value is seconds, zero acts at once, and -1 leaves the panel
 * to the toggle.
 */
#include "yddocksidebar.h"

#include "settingreaders.h"
#include "widgets_env.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

// ---- occupancy strip ----

ydDisplayNumbar::ydDisplayNumbar(QWidget *parent)
    : QWidget(parent)
{
    // Queued connections look the argument type up by this name, so it must be registered before
    // sendTonumber() can cross threads.
    qRegisterMetaType<displayNumbar>("displayNumbar");
    setObjectName(QStringLiteral("ydDisplayNumbar"));
    resize(546, 54);
    setMaximumHeight(70);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_grid = new QGridLayout;
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    row->addLayout(m_grid);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row, 0, 0);

    QPalette white = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, QPalette::WindowText, Qt::white);
    // Both arrays run in the same order as values[] in setNumber(); reordering one alone would put
    // counts over the wrong captions.
    const char *names[4] = {"AvailableCnt", "EnterCnt", "ExitCnt", "StayCnt"};
    const int captions[4] = {1514, 1510, 938, 1511};
    for (int i = 0; i < 4; ++i) {
        auto *number = new QLabel(QStringLiteral("0"), this);
        number->setObjectName(QStringLiteral("m_Int") + QLatin1String(names[i]));
        number->setFont(QFont(QStringLiteral("Agency FB"), 9));
        auto *caption = new QLabel(wText(captions[i]), this);
        caption->setObjectName(QStringLiteral("m_Lab") + QLatin1String(names[i]));
        caption->setMinimumWidth(56);
        caption->setMaximumHeight(23);
        // The number goes in before its caption, because numberLabel() and captionLabel() read
        // entries 2*pair and 2*pair+1: pair 2 is entries 4 and 5.
        for (QLabel *l : {number, caption}) {
            l->setAlignment(Qt::AlignCenter);
            l->setPalette(white);
            m_labels.append(l);
        }
        m_grid->addWidget(number, 0, i);
        m_grid->addWidget(caption, 1, i);
    }
    // Qt::Window makes the strip a window of its own even when it has a parent, which still owns
    // it. With no frame and a translucent background, only the tint from paintEvent() and the
    // labels are drawn.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ydDisplayNumbar::setNumber(const displayNumbar &n)
{
    // The whole struct is kept, ObjType and GroupId included, since a click sends all of it
    // although only four counts are displayed.
    m_number = n;
    const int values[4] = {n.AvailableCnt, n.EnterCnt, n.ExitCnt, n.StayCnt};
    for (int i = 0; i < 4; ++i)
        numberLabel(i)->setText(QString::number(values[i]));
}

void ydDisplayNumbar::setCompact(int mode)
{
    // Leaving the grid neither hides nor deletes a label, so mode 1 has to hide the outer pairs
    // itself and mode 0 has to show them again.
    for (QLabel *l : qAsConst(m_labels))
        m_grid->removeWidget(l);
    auto place = [this](int pair, int column) {
        m_grid->addWidget(numberLabel(pair), 0, column);
        m_grid->addWidget(captionLabel(pair), 1, column);
    };
    if (mode == 0) {
        for (int i = 0; i < 4; ++i)
            place(i, i);
        for (int pair : {0, 3}) {
            numberLabel(pair)->show();
            captionLabel(pair)->show();
        }
    } else if (mode == 1) {
        // Enter and exit move from columns 1 and 2 to 0 and 1, so no gap stays where the available
        // count was.
        place(1, 0);
        place(2, 1);
        for (int pair : {0, 3}) {
            numberLabel(pair)->hide();
            captionLabel(pair)->hide();
        }
    }
}

void ydDisplayNumbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Alpha 150 of 255 covers about 59 percent, so what lies below stays visible.
    p.fillRect(rect(), QColor(43, 44, 46, 150));
}

void ydDisplayNumbar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        e->accept();
        emit sendTonumber(m_number);
        return;
    }
    e->ignore();
}

// ---- side bar ----

QString YdDockSideBar::toggleStyle()
{
    // The first matching flag wins, so the order of these tests decides when several are set; with
    // none set the last line applies.
    const ThemeFlags t = wTheme();
    if (t.mintTheme || t.sageTheme)
        return QStringLiteral("background-color: rgb(161, 196, 174); border:0px;");
    if (t.greyTheme)
        return QStringLiteral("background-color: rgb(65, 67, 69); border:0px;");
    if (t.stoneTheme)
        return QStringLiteral("background-color: rgb(135,135,135); border:0px;");
    if (t.charcoalTheme)
        return QStringLiteral("background-color: rgb(126,126,126); border:0px;");
    if (t.darkTheme)
        return QStringLiteral("background-color: rgb(107, 107, 107); border:0px;");
    if (t.lavenderTheme)
        return QStringLiteral("background-color: rgb(197, 175, 213); border:0px;");
    if (t.accentTheme)
        return QStringLiteral("background-color: rgb(235, 189, 159); border:0px;");
    return QStringLiteral("background-color: rgb(166, 191, 205); border:0px;");
}

YdDockSideBar::YdDockSideBar(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(3, 0, 0, 0);
    m_layout->setSpacing(2);
    m_toggle = new QToolButton(this);
    m_toggle->setFixedWidth(10);
    m_toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_toggle->setIconSize(QSize(16, 16));
    m_toggle->setStyleSheet(toggleStyle());
    setToggleIcon(QStringLiteral("preview/hide"));
    m_layout->addWidget(m_toggle);
    m_hideTimer = new QTimer(this);
    // Each expiry is a single decision; hideTimeout() starts the timer again itself when the panel
    // has to stay.
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &YdDockSideBar::hideTimeout);
    connect(m_toggle, &QToolButton::clicked, this, [this] { contentVisiBle(!m_shown); });
}

void YdDockSideBar::setToggleIcon(const QString &name)
{
    m_icon = name;
    m_toggle->setIcon(QIcon(wImage(name)));
    // What a click does: collapse the shown panel, expand the hidden one.
    m_toggle->setToolTip(wText(name == QLatin1String("preview/hide") ? 91 : 80));
}

// Index 0 places the panel before the toggle, and the layout makes it a child of the bar. An
// earlier panel only leaves the layout: it is not deleted or hidden here. Null leaves the toggle
// alone in the bar.
void YdDockSideBar::setContentWidget(QWidget *content)
{
    if (m_content)
        m_layout->removeWidget(m_content);
    m_content = content;
    if (content)
        m_layout->insertWidget(0, content);
}

void YdDockSideBar::contentVisiBle(bool bShow)
{
    m_shown = bShow;
    if (bShow) {
        setToggleIcon(QStringLiteral("preview/hide"));
    } else {
        setToggleIcon(QStringLiteral("preview/show"));
        // Once the panel is folded, a pending timeout has nothing left to do.
        m_hideTimer->stop();
    }
    if (m_content)
        m_content->setVisible(m_shown);
}

void YdDockSideBar::enterEvent(QEvent *e)
{
    const int d = settingIntValue(sidebarAutoHideKey());
    if (d > 0) {
        // The countdown already runs while the cursor is inside: a setting of 5 fires after 5000
        // ms, and hideTimeout() then checks where the cursor is.
        m_hideTimer->start(d * 1000);
        contentVisiBle(true);
    } else if (d == 0) {
        contentVisiBle(true);
    }
    QWidget::enterEvent(e);
}

// Starting a running timer begins the full delay anew, so the time left over from entering the bar
// does not count after leaving it.
void YdDockSideBar::armOrHide()
{
    const int d = settingIntValue(sidebarAutoHideKey());
    if (d > 0)
        m_hideTimer->start(d * 1000);
    else if (d == 0)
        contentVisiBle(false);
}

void YdDockSideBar::leaveEvent(QEvent *e)
{
    armOrHide();
    QWidget::leaveEvent(e);
}

void YdDockSideBar::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The cursor may never enter a bar that has just appeared, so the countdown has to start here
    // too. With a delay of 0 the panel folds at once.
    armOrHide();
}

void YdDockSideBar::hideTimeout()
{
    // Reading the setting again lets a change made during the countdown take effect: -1 now keeps
    // the panel open, and 0 folds it even under the cursor.
    const int d = settingIntValue(sidebarAutoHideKey());
    // The cursor position is in screen coordinates and rect() in the bar's own, hence the mapping.
    // A cursor still inside earns another full delay.
    if (d > 0 && rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_hideTimer->start(d * 1000);
        return;
    }
    if (d == -1)
        return;
    contentVisiBle(false);
}
