#include "ydfacealarmreport.h"

#include "device_login_mode.h"
#include "facelisthooks.h"
#include "model_settings.h"
#include "previewfacelist.h"
#include "skin_paths.h"
#include "ydpreview.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The run's first title-bar connection allows the wide panel whatever the
// window's width.
bool &firstConnection()
{
    static bool first = true;
    return first;
}

QColor backgroundOfLook()
{
    const Model_Settings *s = Model_Settings::instance();
    if (s) {
        if (s->greyLook)
            return QColor(193, 193, 193);
        if (s->graphiteLook)
            return QColor(83, 83, 83);
        if (s->violetLook)
            return QColor(227, 210, 238);
        if (s->tangerineLook)
            return QColor(242, 225, 207);
        if (s->amberLook)
            return QColor(119, 119, 119);
    }
    return QColor(213, 230, 239);
}

} // namespace

YdFaceAlarmReport::YdFaceAlarmReport(QWidget *parent, FaceOperateObj *hub) : QWidget(parent)
{
    buildForm(hub);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, backgroundOfLook());
    setPalette(pal);

    setMouseTracking(true);
    installEventFilter(this);

    m_autoHide.setSingleShot(true);
    m_autoHide.setInterval(kAutoHideMs);
    connect(&m_autoHide, &QTimer::timeout, this, &YdFaceAlarmReport::HideFaceReport);

    m_form.m_pbtnFix->setIcon(QIcon(imagePath(QStringLiteral("Alarm/AutoHideDisable"))));
    connect(m_form.m_pbtnFix, &QToolButton::clicked, this, &YdFaceAlarmReport::SetSolidOrDynamic);
    m_form.m_pbtnFix->hide();

    m_form.m_pbtnsetup->setIcon(QIcon(imagePath(QStringLiteral("faceID/attendance_setup_on"))));
    const FaceListHooks &hooks = FaceListHooks::get();
    const bool setup = DeviceLoginMode == 0 && hooks.canConfigureAlarms && hooks.canConfigureAlarms();
    m_form.m_pbtnsetup->setVisible(setup);
    if (setup)
        connect(m_form.m_pbtnsetup, &QToolButton::clicked, this, &YdFaceAlarmReport::OpenAlarmConfigReq);

    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<YdPreview *>(w)) {
            m_livePage = page;
            page->installEventFilter(this);
            break;
        }
    }
    CreateTitleBarConnect();
}

YdFaceAlarmReport::~YdFaceAlarmReport() = default;

void YdFaceAlarmReport::resetFirstConnection() { firstConnection() = true; }

QWidget *YdFaceAlarmReport::connectedWindow() const { return m_window.data(); }

QObject *YdFaceAlarmReport::titleBarOf(QWidget *window)
{
    const FaceListHooks &h = FaceListHooks::get();
    return window && h.windowTitleBar ? h.windowTitleBar(window) : nullptr;
}

void YdFaceAlarmReport::buildForm(FaceOperateObj *hub)
{
    setObjectName(QStringLiteral("YdFaceAlarmReport"));
    resize(266, 190);
    setMinimumWidth(kMinWidth);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    m_form.m_pbtnFix = new QToolButton(this);
    m_form.m_pbtnFix->setObjectName(QStringLiteral("m_pbtnFix"));
    m_form.m_pbtnFix->setFixedSize(24, 24);
    m_form.m_pbtnsetup = new QToolButton(this);
    m_form.m_pbtnsetup->setObjectName(QStringLiteral("m_pbtnsetup"));
    m_form.m_pbtnsetup->setFixedSize(24, 24);
    header->addWidget(m_form.m_pbtnFix);
    header->addItem(new QSpacerItem(68, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    header->addWidget(m_form.m_pbtnsetup);
    column->addLayout(header);
    m_form.listWidget = new PreViewFaceList(this, hub);
    m_form.listWidget->setObjectName(QStringLiteral("listWidget"));
    m_form.listWidget->setMinimumWidth(262);
    m_form.listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_form.listWidget);
    grid->addLayout(column, 0, 0);
}

void YdFaceAlarmReport::SetSolidOrDynamic()
{
    if (m_pinned) {
        m_pinned = false;
        m_form.m_pbtnFix->setIcon(QIcon(imagePath(QStringLiteral("Alarm/AutoHideDisable"))));
        emit Adjustlayout(0);
    } else {
        m_pinned = true;
        m_form.m_pbtnFix->setIcon(QIcon(imagePath(QStringLiteral("Alarm/AutoHide"))));
        emit Adjustlayout(1);
    }
}

void YdFaceAlarmReport::setFullScreenMode(bool on)
{
    m_fullScreen = on;
    if (on)
        m_autoHide.start(kAutoHideMs);
    else
        m_autoHide.stop();
}

bool YdFaceAlarmReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::Leave) {
            if (!m_pinned || m_fullScreen)
                m_autoHide.start(kAutoHideMs);
        } else if (event->type() == QEvent::Enter) {
            if (m_autoHide.isActive())
                m_autoHide.stop();
        }
    } else if (event->type() == QEvent::ParentChange && !m_livePage.isNull() && watched == m_livePage.data()) {
        // The type first: the live page sends other events while it is being
        // destroyed, when it can no longer be looked at as a live page.
        qInfo() << "YdFaceAlarmReport::eventFilter"
                << "QEvent::ParentChange";
        QWidget *now = window();
        if (m_window && now != m_window.data()) {
            qInfo() << "YdFaceAlarmReport::eventFilter"
                    << "need to re conncet";
            const int oldWidth = m_window->width();
            if (QObject *bar = titleBarOf(m_window.data())) {
                disconnect(bar, SIGNAL(showMinRequest()), this, SLOT(WinBaseMinRequestSlot()));
                disconnect(bar, SIGNAL(showMaxRequest()), this, SLOT(WinBaseMaxRequestSlot()));
            }
            if (now->width() < oldWidth)
                WinBaseMinRequestSlot();
            else if (now->width() > oldWidth)
                WinBaseMaxRequestSlot();
            CreateTitleBarConnect();
        }
    }
    return false;
}

void YdFaceAlarmReport::CreateTitleBarConnect()
{
    QWidget *win = window();
    QObject *bar = titleBarOf(win);
    if (!bar)
        return;
    m_window = win;
    if (firstConnection()) {
        setMaximumWidth(kWideMaxWidth);
        firstConnection() = false;
    } else {
        setMaximumWidth(win->width() > kWideWindow ? kWideMaxWidth : kNarrowMaxWidth);
    }
    connect(bar, SIGNAL(showMinRequest()), this, SLOT(WinBaseMinRequestSlot()), Qt::UniqueConnection);
    connect(bar, SIGNAL(showMaxRequest()), this, SLOT(WinBaseMaxRequestSlot()), Qt::UniqueConnection);
}

void YdFaceAlarmReport::resizeInSplitter(int maxWidth, int newWidth)
{
    auto *splitter = qobject_cast<QSplitter *>(parentWidget());
    setMaximumWidth(maxWidth);
    splitter->setSizes({splitter->width() - newWidth - splitter->handleWidth(), newWidth});
}

void YdFaceAlarmReport::WinBaseMaxRequestSlot()
{
    auto *splitter = qobject_cast<QSplitter *>(parentWidget());
    if (!splitter || !splitter->handle(1) || !splitter->handle(1)->isEnabled())
        return;
    resizeInSplitter(kWideMaxWidth, maximisedWidth(width()));
}

void YdFaceAlarmReport::WinBaseMinRequestSlot()
{
    auto *splitter = qobject_cast<QSplitter *>(parentWidget());
    if (!splitter || !splitter->handle(1) || !splitter->handle(1)->isEnabled())
        return;
    resizeInSplitter(kNarrowMaxWidth, restoredWidth(width()));
}
