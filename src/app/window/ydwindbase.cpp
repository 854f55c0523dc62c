#include "ydwindbase.h"

#include "dialog_base.h"
#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "titlebar.h"
#include "widget_account_lock.h"
#include "widget_dialogbase.h"
#include "window_common.h"
#include "ydaccounttablemodel.h"
#include "ydwindowpage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

YdWindBase *firstMainWindow = nullptr;
QList<QWidget *> pageList;

namespace {
// Set while a firmware prompt pass runs, so that a prompt raised inside it
// cannot start a second pass.
bool upgradeNoticeGuard = true;
} // namespace

static void registerWindowSkin() { Q_INIT_RESOURCE(window_skin); }

void ydwin::initWindowResources()
{
    static const bool done = [] {
        registerWindowSkin();
        return true;
    }();
    (void)done;
}

void YdScrollArea::wheelEvent(QWheelEvent *e) { e->ignore(); }
void YdScrollArea::keyPressEvent(QKeyEvent *e) { e->ignore(); }

namespace {
// The window's flags, given as it is made: set after its children exist they
// would make Qt walk the whole tree again to re-polish it.
Qt::WindowFlags baseWindowFlags()
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowMinimizeButtonHint;
    if (!ydwin::customerFlag(5))
        flags |= Qt::FramelessWindowHint;
    return flags;
}
} // namespace

YdWindBase::YdWindBase(QWidget *parent, int secondary)
    : QFrame(parent, baseWindowFlags()), m_secondary(secondary)
{
    ydwin::initWindowResources();
    initWidgets();
    initLayout();
    initConnections();
    initWindow();
    initData();
}

YdWindBase::~YdWindBase()
{
    if (firstMainWindow == this)
        firstMainWindow = nullptr;
    if (firstMainWindow)
        firstMainWindow->m_secondaryWindows.removeAll(this);
    // Pages that go with this window must not stay in the program's list.
    for (int i = 0; m_pageStack && i < m_pageStack->count(); ++i)
        pageList.removeAll(m_pageStack->widget(i));
}

void YdWindBase::pageActivated(QWidget *, int) {}

void YdWindBase::initData()
{
    // The live-view number table is filled on first use (see liveViewNumbers).
    liveViewNumbers();
}

// Each widget is made in the place it stays: a tree moved under another
// parent is re-polished widget by widget.
void YdWindBase::initWidgets()
{
    m_scrollArea = new YdScrollArea(this);
    // Before the content goes in: a style sheet set on a filled tree
    // re-polishes all of it.
    m_scrollArea->setStyleSheet(QStringLiteral(".YdScrollArea { border: none; }"));
    m_contentFrame = new QFrame(m_scrollArea->viewport());
    m_titleStack = new QStackedWidget(m_contentFrame);
    m_titleBar = new TitleBar(m_titleStack);
    m_lockWidget = new Widget_Account_Lock(m_titleStack);
    m_titleStack->addWidget(m_titleBar);
    m_titleStack->addWidget(m_lockWidget);
    m_titleStack->setCurrentWidget(m_titleBar);
    m_pageStack = new QStackedWidget(m_contentFrame);
}

void YdWindBase::initLayout()
{
    auto *content = new QVBoxLayout(m_contentFrame);
    content->setSpacing(0);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_titleStack);
    if (ydwin::customerFlag(61)) {
        auto *accent = new QLabel(m_contentFrame);
        accent->setStyleSheet(QStringLiteral("QLabel{background-color: #0099B0;max-height: 2px;border:none;}"));
        content->addWidget(accent);
    }
    content->addWidget(m_pageStack);

    m_scrollArea->setWidget(m_contentFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollArea->setVerticalScrollBarPolicy(m_secondary ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(1, 1, 1, 1);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addWidget(m_scrollArea, 1);
}

void YdWindBase::initConnections()
{
    connect(m_titleBar, &TitleBar::minRequest, this, &YdWindBase::minWindBase);
    connect(m_titleBar, &TitleBar::closeRequest, this, &YdWindBase::closeWindBase);
    connect(m_titleBar, &TitleBar::showMinRequest, this, &YdWindBase::showMinResponse);
    connect(m_titleBar, &TitleBar::showMaxRequest, this, &YdWindBase::showMaxResponse);
    connect(m_titleBar, &TitleBar::show1024768, this, &YdWindBase::show1024768Response);
    connect(m_titleBar, &TitleBar::show1280800, this, &YdWindBase::show1280800Response);
    connect(m_titleBar, &TitleBar::show19201080, this, &YdWindBase::show19201280Response);
    connect(m_titleBar, &TitleBar::moveWindowRequest, this, &YdWindBase::MoveWindow);
    connect(m_lockWidget, &Widget_Account_Lock::moveWindowRequest, this, &YdWindBase::MoveWindow);
    connect(m_titleBar, &TitleBar::currentChanged, this, &YdWindBase::setWidget);
    connect(m_titleBar, &TitleBar::tabCloseRequested, this, qOverload<int>(&YdWindBase::removeTab));
    connect(m_titleBar, &TitleBar::tabLeave, this, &YdWindBase::dragWidget, Qt::QueuedConnection);
    connect(m_titleBar, &TitleBar::dragIn, this, &YdWindBase::dragInWindow);
    connect(m_titleBar, &TitleBar::lockApp, this, &YdWindBase::LockResponseBase);
    connect(m_lockWidget, &Widget_Account_Lock::UnlockApp, this, &YdWindBase::UnlockResponseBase);
    connect(this, &YdWindBase::widgetRemoved, this, &YdWindBase::tabClosed);
    if (ydAccountTableModel *accounts = LoginContext::instance().accountModel())
        connect(accounts, &ydAccountTableModel::curUserChangeSingal, this, &YdWindBase::CheckCuruserRights);
    connect(this, &YdWindBase::MAXWindowHotKeyReq, this, &YdWindBase::maximiseHotKey);
    connect(m_titleBar, &TitleBar::SendUpgradePopSig, this, &YdWindBase::firmwarePromptPass);
}

void YdWindBase::initWindow()
{
    m_secondaryWindows.clear();
    setObjectName(QStringLiteral("BaseWindow"));
    setWindowIcon(QIcon(skinFilePath(QStringLiteral("app.png"))));

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect a = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int w = qMin(1280, a.width());
    const int h = qMin(800, a.height());
    // The origin of the screen is deliberately not added: the first screen's
    // corner is where the program has always opened.
    setGeometry((a.width() - w) / 2, (a.height() - h) / 2, w, h);
    setMinimumSize(w, h);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    const QString background = imagePath(QStringLiteral("home/Header/TitleBar_bk"));
    m_titleBar->setBackground(background);
    m_lockWidget->setFixedHeight(m_titleBar->height());
    m_titleStack->setFixedHeight(m_titleBar->height());
    m_titleBar->setLogo(skinFilePath(QStringLiteral("app_name.png")));
}

// ---- what the main window provides ----

void YdWindBase::openSubWindow(int, bool) {}
void YdWindBase::openPlayer(const QString &) {}
void YdWindBase::logoutAndRestart() {}
void YdWindBase::checkDevicesFirmware() {}
void YdWindBase::CheckCuruserRights() {}

// ---- geometry ----

QRect YdWindBase::availableArea() const
{
    const QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

void YdWindBase::showMaxResponse()
{
    if (m_maximized)
        return;
    m_maximized = true;
    setGeometry(availableArea());
}

void YdWindBase::showMinResponse()
{
    if (!m_maximized)
        return;
    m_maximized = false;
    const QRect a = availableArea();
    if (a.contains(m_normalGeometry.topLeft())) {
        setGeometry(m_normalGeometry);
        return;
    }
    const QSize s = m_normalGeometry.size();
    setGeometry(a.x() + qMax(0, (a.width() - s.width()) / 2), a.y() + qMax(0, (a.height() - s.height()) / 2),
                s.width(), s.height());
}

void YdWindBase::showPresetSize(int w, int h, int checkedEntry)
{
    const QRect a = availableArea();
    QPoint pos = a.topLeft();
    if (qint64(a.width()) * a.height() > qint64(w) * h)
        pos = QPoint(a.x() + qAbs(a.width() - w) / 2, a.y() + qAbs(a.height() - h) / 2);
    m_normalGeometry = QRect(pos, QSize(w, h));
    m_maximized = false;
    setGeometry(m_normalGeometry);
    m_titleBar->setNormalLook();
    QAction *entries[] = {m_titleBar->size1024Action(), m_titleBar->size1280Action(), m_titleBar->size1920Action()};
    for (int i = 0; i < 3; ++i) {
        const bool blocked = entries[i]->blockSignals(true);
        entries[i]->setChecked(i == checkedEntry);
        entries[i]->blockSignals(blocked);
    }
    emit windowBaseMove();
}

void YdWindBase::show1024768Response() { showPresetSize(1024, 768, 0); }
void YdWindBase::show1280800Response() { showPresetSize(1280, 800, 1); }
void YdWindBase::show19201280Response() { showPresetSize(1920, 1080, 2); }

void YdWindBase::maxWindowRespone()
{
    m_maximized = true;
    const QRect a = availableArea();
    const bool large = qint64(a.width()) * a.height() > 2073600;
    const QSize s = large ? QSize(1920, 1080) : QSize(1280, 800);
    m_normalGeometry = QRect(a.x() + qAbs(a.width() - s.width()) / 2, a.y() + qAbs(a.height() - s.height()) / 2,
                             s.width(), s.height());
    QAction *entry = large ? m_titleBar->size1920Action() : m_titleBar->size1280Action();
    const bool blocked = entry->blockSignals(true);
    entry->setChecked(true);
    entry->blockSignals(blocked);
    setGeometry(a);
    m_titleBar->setMaximizedLook();
}

void YdWindBase::MoveWindow(QPoint delta)
{
    emit windowBaseMove();
    if (!m_titleBar->isMaximizedLook())
        move(pos() + delta);
}

void YdWindBase::minWindBase() { showMinimized(); }

void YdWindBase::maximiseHotKey()
{
    if (m_titleBar->isMaximizedLook())
        return;
    m_titleBar->maximizeClicked();
}

// ---- lock ----

void YdWindBase::LockResponseBase()
{
    emit mApplock();
    m_lockWidget->clearPassword();
    m_titleStack->setCurrentWidget(m_lockWidget);
    if (QWidget *page = currentPage())
        page->setEnabled(false);
}

void YdWindBase::UnlockResponseBase()
{
    emit mAppUnlock();
    m_titleStack->setCurrentWidget(m_titleBar);
    if (QWidget *page = currentPage())
        page->setEnabled(true);
}

// ---- closing ----

void YdWindBase::closeWindBase()
{
    if (m_secondary) {
        closeSecondaryWindow();
        return;
    }
    // A batch firmware upgrade running on the device page, in whichever
    // window that page is, turns the question into a warning: quitting cuts
    // the uploads. The operator still answers it both ways.
    bool upgrading = false;
    QList<YdWindBase *> windows = secondaryWindows();
    windows.prepend(this);
    for (YdWindBase *w : windows) {
        for (int i = 0; i < w->pageStack()->count() && !upgrading; ++i) {
            QWidget *p = w->pageStack()->widget(i);
            if (p->objectName() == QLatin1String("Device_Management")) {
                auto *hooks = dynamic_cast<YdWindowPage *>(p);
                upgrading = hooks && hooks->batchUpgradeRunning();
            }
        }
    }
    auto *box = new Widget_ConfirmBox(languageText(upgrading ? 2395 : 203));
    Dialog_Base dialog(box, languageText(107), this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.activateWindow();
    if (dialog.exec() == 0)
        emit closeWindowRequest();
}

void YdWindBase::closeEvent(QCloseEvent *e)
{
    // A secondary window that already emptied itself closes for real; any
    // other close request asks (main window) or runs the close pass.
    if (m_closing) {
        QFrame::closeEvent(e);
        return;
    }
    // A secondary window gives up its pages and closes with this event: a
    // close() asked for from inside it would be dropped, leaving the window
    // open, empty and never deleted.
    if (m_secondary) {
        releaseSecondaryPages();
        QFrame::closeEvent(e);
        return;
    }
    e->ignore();
    closeWindBase();
}

// ---- firmware prompt pass ----

void YdWindBase::firmwarePromptPass()
{
    if (this != firstMainWindow || !upgradeNoticeGuard)
        return;
    upgradeNoticeGuard = false;
    checkDevicesFirmware();
    upgradeNoticeGuard = true;
}
