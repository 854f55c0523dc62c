/*
 * Builds the bar's buttons, menus and layouts, paints its background and turns clicks and mouse
 * drags into signals. The constructor makes the widgets first and then lays them out. The tab row
 * gets no layout item of its own: it uses the room between rowLeft() and rowRight(), and
 * relayoutRow() fits the tabs into it again after a resize or show. The maximized look is a flag
 * plus a pair of buttons, changed before the window is asked to change its size.
 */
#include "titlebar.h"
#include "titlebardevice.h"
#include "widget_cpu.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "monitormanage.h"
#include "skin_paths.h"
#include "widget_about.h"
#include "widget_userlogin.h"
#include "window_common.h"
#include "yd_push_button.h"
#include "ydclientsvgpushbtn.h"
#include "ydpopupdialog.h"
#include "ydtab.h"
#include "ydusertable.h"
#include "ydwindbase.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>

namespace {

// The tip of the button over the tabs the row has no room for.
constexpr int kMorePagesText = 3521;

// Makes a 24 by 24 button of the bar. A negative text number leaves it without a tip, as for the
// user button in device-login mode.
YdClientSvgPushBtn *windowButton(QWidget *parent, const QString &image, int toolTipText)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setFixedSize(24, 24);
    b->setImage(imagePath(image), QString(), 4, 2);
    if (toolTipText >= 0)
        b->setToolTip(languageText(toolTipText));
    // The layout then measures the widget's real rectangle rather than the style's adjusted one,
    // so the spacing between the buttons is the same in every style.
    b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    return b;
}

} // namespace

TitleBar::TitleBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TitleBar"));
    // The logo area left of the background picture shows the bar's own colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(20, 60, 56));
    setPalette(pal);
    // Both conditions are needed for the wide tabs; otherwise the default width of 56 stays.
    if (ydwin::deviceLoginMode() && ydwin::customerFlag(2))
        m_tabWidth = 120;
    m_mimeFormat = QStringLiteral("tab-drag-data");
    setAcceptDrops(true);
    // The layouts take in the widgets, so these must exist first.
    buildWidgets();
    buildLayout();
}

// The widgets, menus and actions were created with the bar or one of its menus as parent, so Qt
// deletes them with it.
TitleBar::~TitleBar() = default;

void TitleBar::buildWidgets()
{
    const bool deviceLogin = ydwin::deviceLoginMode();
    m_logoLabel = new QLabel(this);
    m_logoLabel->setObjectName(QStringLiteral("logoLabel"));
    m_logoLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->hide();   // no edition caption under the logo
    m_cpuWidget = new Widget_Cpu(this);
    m_monitor = new MonitorManage(this);

    m_dropIndicator = new QWidget(this);
    m_dropIndicator->setStyleSheet(QStringLiteral("background-color:red"));
    m_dropIndicator->hide();

    m_userMenu = new ydPopMenuWidget(this);
    // The four actions are made in every mode and only their place in the menu depends on it. The
    // connections below and the getters therefore need no null checks: device-login mode leaves
    // out the user switch and adds the logout.
    m_lockAction = new QAction(skinIcon(QStringLiteral("home/Header/lock")), languageText(685), this);
    m_switchUserAction = new QAction(skinIcon(QStringLiteral("home/Header/user")), languageText(274), this);
    m_aboutAction = new QAction(skinIcon(QStringLiteral("home/Header/about")), languageText(322), this);
    m_logoutAction = new QAction(skinIcon(QStringLiteral("home/Header/shutdown")), languageText(2161), this);
    m_logoutAction->setVisible(false);
    m_userMenu->addAction(m_lockAction);
    if (!deviceLogin)
        m_userMenu->addAction(m_switchUserAction);
    m_userMenu->addAction(m_aboutAction);
    if (deviceLogin) {
        m_logoutAction->setVisible(true);
        m_userMenu->addAction(m_logoutAction);
    }

    m_minButton = windowButton(this, QStringLiteral("home/Header/mini"), 137);
    m_maxButton = windowButton(this, QStringLiteral("home/Header/max"), 135);
    m_restoreButton = windowButton(this, QStringLiteral("home/Header/restore"), 218);
    m_closeButton = windowButton(this, QStringLiteral("home/Header/close"), 42);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_userButton = windowButton(this, QStringLiteral("home/Header/userSwitch"), deviceLogin ? -1 : 274);
    m_upgradeButton = windowButton(this, QStringLiteral("home/Header/Upgrade"), 2045);
    m_upgradeButton->hide();
    m_viewButton = windowButton(this, QStringLiteral("home/Header/view"), 1068);
    m_viewButton->setVisible(!ydwin::customerFlag(2));
    m_playerButton = windowButton(this, QStringLiteral("home/Header/player"), 1121);
    m_playerButton->setVisible(!ydwin::customerFlag(61));
    m_overflowButton = new YdPushButton(imagePath(QStringLiteral("home/Header/tab_dropdown")), QSize(24, 56), this);
    m_overflowButton->hide();
    // The list of the tabs the row has no room for.
    m_overflowButton->setToolTip(languageText(kMorePagesText));
    m_overflowMenu = new ydPopMenuWidget(this);

    m_sizeMenu = new ydPopMenuWidget(this);
    m_size1024Action = m_sizeMenu->addAction(languageText(1065));
    m_size1280Action = m_sizeMenu->addAction(languageText(1066));
    m_size1920Action = m_sizeMenu->addAction(languageText(1067));
    for (QAction *a : {m_size1024Action, m_size1280Action, m_size1920Action})
        a->setCheckable(true);
    m_size1024Action->setVisible(false);

    m_restoreButton->setVisible(deviceLogin);
    m_maxButton->setVisible(!deviceLogin);
    m_maximizedLook = false;

    // Minimize and close go straight from the click to a signal. Restore and maximize pass through
    // slots of the bar, since the look has to change along with the request.
    connect(m_minButton, &QPushButton::clicked, this, &TitleBar::minRequest);
    connect(m_closeButton, &QPushButton::clicked, this, &TitleBar::closeRequest);
    connect(m_userButton, &QPushButton::clicked, this, &TitleBar::switchUserMenu);
    connect(m_viewButton, &QPushButton::clicked, this, &TitleBar::viewMenu);
    connect(m_playerButton, &QPushButton::clicked, this, &TitleBar::OpenPlayer);
    connect(m_overflowButton, &QPushButton::clicked, this, &TitleBar::popupMenu);
    connect(m_switchUserAction, &QAction::triggered, this, &TitleBar::switchUser);
    connect(m_lockAction, &QAction::triggered, this, &TitleBar::openlock);
    connect(m_aboutAction, &QAction::triggered, this, &TitleBar::openAbout);
    connect(m_logoutAction, &QAction::triggered, this, &TitleBar::logout);
    connect(m_restoreButton, &QPushButton::clicked, this, &TitleBar::restoreClicked);
    connect(m_maxButton, &QPushButton::clicked, this, &TitleBar::maximizeClicked);
    connect(m_size1024Action, &QAction::triggered, this, &TitleBar::show1024768);
    connect(m_size1280Action, &QAction::triggered, this, &TitleBar::show1280800);
    connect(m_size1920Action, &QAction::triggered, this, &TitleBar::show19201080);
    connectLoginDevice();
}

void TitleBar::buildLayout()
{
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The left margin of 190 counts as part of this layout's geometry, so it also pushes
    // rowLeft(), the start of the tab row, to the right.
    m_logoLayout = new QVBoxLayout;
    m_logoLayout->addStretch();
    m_logoLayout->addWidget(m_logoLabel);
    m_logoLayout->addStretch();
    m_logoLayout->setContentsMargins(190, 0, 0, 20);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(7);
    buttonRow->setContentsMargins(0, 3, 8, 0);
    buttonRow->addStretch();
    // The order of this list is the order on screen, from left to right. A hidden button takes no
    // room, so maximize and restore appear to share one place.
    for (QWidget *w : {static_cast<QWidget *>(m_viewButton), static_cast<QWidget *>(m_upgradeButton),
                       static_cast<QWidget *>(m_userButton), static_cast<QWidget *>(m_playerButton),
                       static_cast<QWidget *>(m_minButton), static_cast<QWidget *>(m_restoreButton),
                       static_cast<QWidget *>(m_maxButton), static_cast<QWidget *>(m_closeButton)})
        buttonRow->addWidget(w);

    m_buttonColumn = new QVBoxLayout;
    m_buttonColumn->setContentsMargins(0, 0, 0, 0);
    m_buttonColumn->addLayout(buttonRow, 1);
    m_buttonColumn->addStretch(1);
    m_buttonColumn->addWidget(m_cpuWidget);
    m_buttonColumn->addStretch();

    m_rightLayout = new QHBoxLayout;
    m_rightLayout->setContentsMargins(22, 0, 0, 0);
    m_rightLayout->setSpacing(6);
    if (ydwin::customerFlag(80)) {
        // The load monitor shows the load; the clock panel keeps the clock.
        m_rightLayout->addWidget(m_monitor);
        // Without this the load would show twice, in the monitor and in the clock panel.
        m_cpuWidget->setLoadHidden(true);
    } else
        m_monitor->hide();
    // Added after the monitor, so the monitor stands left of the buttons and rowRight() moves left
    // by its width.
    m_rightLayout->addLayout(m_buttonColumn);

    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addLayout(m_logoLayout);
    // This stretch keeps open the room for the tabs; the overflow button stands at its right end,
    // just before the button area.
    m_mainLayout->addStretch();
    m_mainLayout->addWidget(m_overflowButton);
    m_mainLayout->addLayout(m_rightLayout);
}

// QRect::right() is left + width - 1: a logo layout at x 0 with a width of 250 gives 249. Both
// edges come from layout geometry, so they mean something only once the layout has run.
int TitleBar::rowLeft() const { return m_logoLayout->geometry().right(); }
int TitleBar::rowRight() const { return m_rightLayout->geometry().left(); }

// What remains is the about entry and, in device-login mode, the logout.
void TitleBar::trimUserMenuForSecondary()
{
    m_userMenu->removeAction(m_lockAction);
    m_userMenu->removeAction(m_switchUserAction);
}

// Changes the flag and the buttons but emits nothing, so a window can bring the bar in line with
// its own state without getting a request back.
void TitleBar::setMaximizedLook()
{
    m_maximizedLook = true;
    m_maxButton->hide();
    m_restoreButton->show();
}

void TitleBar::setNormalLook()
{
    m_maximizedLook = false;
    m_maxButton->show();
    m_restoreButton->hide();
}

// The look changes before the signal, so a directly connected slot already finds isMaximizedLook()
// true.
void TitleBar::maximizeClicked()
{
    setMaximizedLook();
    emit showMaxRequest();
}

void TitleBar::restoreClicked()
{
    setNormalLook();
    emit showMinRequest();
}

void TitleBar::setBackground(const QString &path)
{
    const QPixmap image(path);
    // An unreadable picture leaves the earlier background and height as they were.
    if (image.isNull())
        return;
    // All three parts are the same picture; QPixmap shares its data, so no pixels are copied. The
    // parts differ in how paintEvent() uses them.
    m_backgroundLeft = m_backgroundMiddle = m_backgroundRight = image;
    m_backgroundSet = true;
    // Replaces the height of 56 from buildLayout() with the picture's own.
    setFixedHeight(image.height());
    update();
}

void TitleBar::setLogo(const QString &filePath)
{
    m_logo.load(filePath);
    update();
}

void TitleBar::paintEvent(QPaintEvent *)
{
    // Until setBackground() has succeeded nothing is painted here, the logo included; the bar
    // shows its fill colour.
    if (!m_backgroundSet)
        return;
    QPainter p(this);
    // The right part keeps its size at the right edge and the middle is stretched up to it. With a
    // bar of 1920 and a picture of 400, rightX is 1520 and the middle covers 400 to 1520, a width
    // of 1120. In a bar of 600, rightX is 200 and the width would be -200, which qMax() turns into
    // 0.
    const int rightX = width() - m_backgroundRight.width();
    p.drawPixmap(rightX, 0, m_backgroundRight);
    if (ydwin::customerFlag(61))
        p.drawPixmap(QRect(0, 0, width(), height()), m_backgroundMiddle);
    else
        p.drawPixmap(QRect(m_backgroundLeft.width(), 0, qMax(0, rightX - m_backgroundLeft.width()), height()),
                     m_backgroundMiddle);
    // This profile draws the name picture and a text to its right in place of the logo from
    // setLogo(). The picture is drawn at the size of its own view box, whose right edge also
    // places the text.
    if (ydwin::customerFlag(101)) {
        QSvgRenderer svg(skinFilePath(QStringLiteral("app_name.svg")));
        const QRect box = svg.viewBox();
        svg.render(&p, box);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        const bool russian =
            Model_Settings::qsettings()->value(QStringLiteral("function-customize/LanguageCurrent")).toInt() == 4;
        // The smaller type is for the text block below, which is fixed at 140 by 40 and wraps by
        // words.
        f.setPointSize(russian ? 8 : 10);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(box.right(), 10, 140, 40), Qt::AlignLeft | Qt::TextWordWrap, languageText(1158));
    } else if (!m_logo.isNull()) {
        p.drawPixmap(0, 0, m_logo);
    }
}

void TitleBar::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The caption is in no layout, so it has to follow the logo label by hand; it overlaps the
    // label's bottom by a few pixels.
    m_captionLabel->setGeometry(m_logoLabel->x(), m_logoLabel->geometry().bottom() - 5, m_logoLabel->width(), 20);
    relayoutRow();
}

void TitleBar::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    relayoutRow();
}

void TitleBar::relayoutRow()
{
    // The order matters: the count decides whether the current tab still has a place, and a move
    // has to come before the tabs are laid out. With 4 visible tabs and current index 6, the tab
    // moves to 1 when the first is pinned, otherwise to 0.
    computeVisibleTabs();
    if (m_currentIndex >= m_visibleCount && m_currentIndex < m_tabs.size())
        moveTab(m_currentIndex, m_firstTabPinned ? 1 : 0);
    layoutTabs(false);
}

// ---- moving the window by the bar ----

void TitleBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_windowDragging = true;
        // Global coordinates are needed because the bar moves along with the window, which would
        // shift local ones under a resting pointer.
        m_pressGlobalPos = e->globalPos();
        emit pressWindowRequest();
    }
    QFrame::mousePressEvent(e);
}

void TitleBar::mouseMoveEvent(QMouseEvent *e)
{
    // While the clock panel's tip is up the pointer is reading it, not
    // carrying the window.
    if (m_windowDragging && !m_cpuWidget->isToolTipShown()) {
        // Each request carries the step since the last one: a pointer going from x 100 to 110 to
        // 125 sends 10, then 15. Without the new base on the next line the steps would add up
        // twice.
        emit moveWindowRequest(e->globalPos() - m_pressGlobalPos);
        m_pressGlobalPos = e->globalPos();
    }
    QFrame::mouseMoveEvent(e);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_windowDragging = false;
    QFrame::mouseReleaseEvent(e);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The flag, not the window's state, picks the direction.
    if (m_maximizedLook)
        restoreClicked();
    else
        maximizeClicked();
    // QWidget's default handler calls mousePressEvent(), so a left double click also emits
    // pressWindowRequest, after the size request.
    QFrame::mouseDoubleClickEvent(e);
}

// ---- menus and user actions ----

void TitleBar::popupMenu() { m_overflowMenu->popup(m_overflowButton->mapToGlobal(m_overflowButton->rect().bottomLeft())); }
void TitleBar::switchUserMenu() { m_userMenu->popup(m_userButton->mapToGlobal(m_userButton->rect().bottomLeft())); }
void TitleBar::viewMenu() { m_sizeMenu->popup(m_viewButton->mapToGlobal(m_viewButton->rect().bottomLeft())); }

void TitleBar::openlock() { emit lockApp(); }

void TitleBar::openAbout()
{
    // The installation's version is the settings record's: Qt's application
    // version is never set by the program.
    const Model_Settings *settings = Model_Settings::instance();
    runAboutDialog(window(), QCoreApplication::applicationFilePath(), settings->productVersion,
                   settings->supportEmail);
}

void TitleBar::switchUser()
{
    YdUserTable users;
    // With one user or none there is nobody to switch to, so a message takes the place of the
    // dialog.
    if (users.countUsers() <= 1) {
        if (Model_MsgHelper *toast = Model_MsgHelper::instance())
            toast->showMessage(languageText(285), false, 0, false, 3000);
        return;
    }
    auto *login = new Widget_UserLogin(nullptr, 1);
    Dialog_Base dialog(login, QString(), window());
    dialog.titleBar()->hide();
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown before exec() so that raising, activating and focusing act on a visible dialog; exec()
    // then blocks in its own event loop until the dialog closes.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    login->focusInput();
    dialog.exec();
}

void TitleBar::logout()
{
    // Without a first main window the click does nothing.
    if (firstMainWindow)
        firstMainWindow->logoutAndRestart();
}

void TitleBar::OpenPlayer()
{
    if (firstMainWindow)
        firstMainWindow->openPlayer(QString());
}

void TitleBar::RestoreAlarm()
{
    // Acts as a click on the current tab's close button. The test also covers the index -1, when
    // no tab is current.
    if (m_currentIndex >= 0 && m_currentIndex < m_tabs.size())
        m_tabs[m_currentIndex]->closeBtnClicked();
}
