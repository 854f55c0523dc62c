// The live page's frame around the wall: the side panel (a tool box of
// titled pages inside a side bar), the face alarm panel beside the wall with
// its two switches, the page colours of the build's colour scheme, and the
// keyboard order of the control bar.
#include "ydpreview.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewdevlist.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "ydbasetoolbox.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydscreenlayoutfile.h"
#include "yddocksidebar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolButton>

namespace {
std::function<QWidget *(QWidget *)> &facePanelMaker()
{
    static std::function<QWidget *(QWidget *)> maker;
    return maker;
}

void setIconNamed(QToolButton *b, const QString &name)
{
    b->setProperty("iconName", name);
    b->setIcon(QIcon(imagePath(name)));
}

// The order the Tab key walks the control bar (widgets a build hides or
// that a mode lacks are left out of the chain).
const char *const kTabOrder[] = {"m_pBtnOpenAll", "m_pBtnVolume",  "m_pBtnStopAll", "m_pComSwitch",
                                 "m_pBtnAutoSwitchScreen", "m_pBtnPrve", "m_pEditPage", "m_pBtnNext",
                                 "m_pBtnLayout", "m_pBtnSaveView", "m_pBtnFullScreen"};
} // namespace

// ---- colour scheme ------------------------------------------------------------------

QString YdPreview::colourScheme()
{
    return YdPreviewEnv::instance()->settingText(QStringLiteral("build/colourScheme"), QString());
}

QColor YdPreview::backgroundOfScheme(const QString &scheme)
{
    if (scheme == QLatin1String("slate"))
        return QColor(119, 119, 119);
    if (scheme == QLatin1String("silver"))
        return QColor(185, 185, 185);
    if (scheme == QLatin1String("grey"))
        return QColor(73, 73, 73);
    if (scheme == QLatin1String("dark"))
        return QColor(83, 83, 83);
    return QColor(245, 247, 248);
}

QColor YdPreview::showFaceColourOfScheme(const QString &scheme)
{
    if (scheme == QLatin1String("green"))
        return QColor(161, 196, 174);
    if (scheme == QLatin1String("lilac"))
        return QColor(192, 170, 207);
    if (scheme == QLatin1String("sand"))
        return QColor(235, 189, 159);
    return QColor(149, 165, 185);
}

void YdPreview::applyColourScheme()
{
    const QString scheme = colourScheme();
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, backgroundOfScheme(scheme));
    setPalette(pal);
    setAutoFillBackground(true);
    // Dark pages start the cells in their original proportion.
    if (scheme == QLatin1String("dark"))
        m_scaleIndex = 1;
}

// ---- side panel -----------------------------------------------------------------------

void YdPreview::addLeftPage(const QString &title, QWidget *page)
{
    if (!page)
        return;
    page->setParent(m_left);
    static_cast<YdBaseToolBox *>(m_left)->addItem(title, page);
}

void YdPreview::makeSidePanel(QHBoxLayout *root)
{
    // The tool box is made inside the side bar that holds it: made in the
    // page and moved into the bar once its device tree was in, every widget
    // of the tree took its style again from its new parent.
    DeviceIteminfo *d = loginDevice();
    QWidget *holder = this;
    if (!d || !d->isIpc()) {
        auto *bar = new YdDockSideBar(this);
        bar->setObjectName(QStringLiteral("m_pSideBar"));
        m_sideBar = bar;
        holder = bar;
    }
    m_left = new YdBaseToolBox(holder);
    m_left->setObjectName(QStringLiteral("m_pLeftWidget"));
    m_left->setFixedWidth(270);
    if (auto *bar = qobject_cast<YdDockSideBar *>(m_sideBar)) {
        bar->setContentWidget(m_left);
        root->addWidget(bar, 2);
    } else {
        root->addWidget(m_left, 2);
    }
}

void YdPreview::buildLeftPanel()
{
    DeviceIteminfo *d = loginDevice();
    if (d && d->isIpc()) {
        // A single camera: no list to pick from, no panel at all.
        if (m_channelList)
            m_channelList->hide();
        m_left->hide();
    }
}

// ---- face alarm panel ---------------------------------------------------------------

void YdPreview::setFacePanelMaker(std::function<QWidget *(QWidget *)> maker) { facePanelMaker() = std::move(maker); }

void YdPreview::buildFacePanel()
{
    QWidget *panel = facePanelMaker() ? facePanelMaker()(m_splitter) : nullptr;
    if (!panel) {
        panel = new QFrame(m_splitter);
        panel->setObjectName(QStringLiteral("YdFaceAlarmReport"));
    }
    m_splitter->addWidget(panel);
    m_splitter->setStretchFactor(m_splitter->indexOf(panel), 0);
    m_wall->setFaceReportPanel(panel);
    m_facePanel = panel;
    // The panel's request for its configuration page is the page's.
    if (panel->metaObject()->indexOfSignal("OpenAlarmConfigReq()") >= 0)
        connect(panel, SIGNAL(OpenAlarmConfigReq()), this, SIGNAL(OpenAIAlarmConfig()));
    const bool resizable = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ResizableFacePanel);
    if (QSplitterHandle *handle = m_splitter->handle(m_splitter->indexOf(panel)))
        handle->setEnabled(resizable);

    m_btnShowFace = new QToolButton(this);
    m_btnShowFace->setObjectName(QStringLiteral("showorhide"));
    m_btnShowFace->setMaximumWidth(10);
    m_btnShowFace->setText(QStringLiteral("..."));
    m_btnShowFace->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setIconNamed(m_btnShowFace, QStringLiteral("preview/showFace"));
    m_btnShowFace->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(showFaceColourOfScheme(colourScheme()).name()));
    m_btnShowFace->hide();
    layout()->addWidget(m_btnShowFace);
    connect(m_btnShowFace, &QToolButton::clicked, this, &YdPreview::toggleFacePanel);
}

int YdPreview::facePanelLeft() const
{
    return m_facePanel && m_facePanel->isVisible() ? m_facePanel->mapToGlobal(QPoint(0, 0)).x() : 0;
}

void YdPreview::toggleFacePanel()
{
    const bool show = m_facePanel->isHidden();
    setIconNamed(m_btnShowFace, show ? QStringLiteral("preview/hideFace") : QStringLiteral("preview/showFace"));
    m_facePanel->setVisible(show);
}

void YdPreview::showAiAlarmState(bool panelShown)
{
    m_btnShowAiAlarm->setToolTip(languageText(panelShown ? 2232 : 2231));
    setIconNamed(m_btnShowAiAlarm, panelShown ? QStringLiteral("preview/AiAlarmShow") : QStringLiteral("preview/AiAlarmHide"));
}

void YdPreview::toggleAiAlarmPanel()
{
    const bool show = m_facePanel->isHidden();
    showAiAlarmState(show);
    m_facePanel->setVisible(show);
}

void YdPreview::onShowFaceAlarm()
{
    m_btnShowAiAlarm->setVisible(YdPreviewEnv::instance()->settingBool(QStringLiteral("build/showAiAlarmButton"), true));
}

// ---- layout picker ------------------------------------------------------------------

YdVideoScreenLayoutMenu *YdPreview::layoutMenu() const
{
    // Made when the layout button first opens it: a page that is only looked
    // at never builds its buttons. Making it changes nothing the caller of
    // a const accessor can tell apart from a menu that was there all along.
    if (!m_layoutMenu)
        const_cast<YdPreview *>(this)->buildLayoutMenu();
    return m_layoutMenu;
}

void YdPreview::buildLayoutMenu()
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_layoutMenu = new YdVideoScreenLayoutMenu(nullptr);
    if (env->deviceLoginMode() && !env->devices().isEmpty()) {
        // The device's channels bound the layouts; eight channels take the
        // nine-window layout.
        const int channels = int(env->devices().first()->m_channelNum);
        m_layoutMenu->setMaxWindowNum(channels == 8 ? 9 : channels);
    }
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this, [this](int index) {
        switchScreenLayout(index);
        HideLayoutMenu();
    });
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::customLayoutsEdited, this, [this] {
        // A custom layout on the wall shows what the editor left.
        if (m_layoutIndex >= YdScreenLayoutFile::kFirstCustomIndex)
            switchScreenLayout(m_layoutIndex);
    });
}

// ---- layout nudges and keyboard order ---------------------------------------------

void YdPreview::relayout()
{
    resize(width() - 1, height() - 1);
    resize(width() + 1, height() + 1);
}

void YdPreview::applyTabOrder()
{
    QWidget *previous = nullptr;
    for (const char *name : kTabOrder) {
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

// ---- what the main window asks of the page -----------------------------------------

void YdPreview::closeImageDialog()
{
    if (QObject *controls = m_wall->madeCellControls())
        QMetaObject::invokeMethod(controls, "setFisheyeWindowVisible", Q_ARG(bool, false));
}

void YdPreview::closePtzDialog()
{
    if (QObject *controls = m_wall->madeCellControls())
        QMetaObject::invokeMethod(controls, "hidePtzDialog");
}

void YdPreview::setDragState(int dragging)
{
    if (QObject *controls = m_wall->madeCellControls())
        QMetaObject::invokeMethod(controls, "setDragState", Q_ARG(bool, dragging != 0));
}

void YdPreview::setDeviceListItems(const QList<ydChannelData *> &items)
{
    if (auto *list = qobject_cast<PreviewDevList *>(m_channelList))
        list->setItems(items);
}
