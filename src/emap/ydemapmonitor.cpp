#include "ydemapmonitor.h"

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "dialog_base.h"
#include "dialog_emap_filteralarm.h"
#include "language_text.h"
#include "model_settings.h"
#include "ydbasetoolbox.h"
#include "ydcustomtreewidget.h"
#include "yddocksidebar.h"
#include "ydeditemapwidget.h"
#include "onlinemaps.h"
#include "ydemap.h"
#include "ydemaptreemodel.h"
#include "ydemaptreepanel.h"
#include "ydemapvideoscreen.h"
#include "ydtreemodel.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Alarm kinds are 0 to 58; the filter lists only those a map can show, but
// before it is first confirmed every kind passes.
constexpr int kLastAlarmKind = 58;
// The selection filter of the channel tree that finds any channel.
constexpr int kAnyChannel = 3;
// The counter stops counting visibly here.
constexpr int kCounterLimit = 100;
} // namespace

QList<int> YdEmapMonitor::allAlarmKinds()
{
    QList<int> kinds;
    for (int k = 0; k <= kLastAlarmKind; ++k)
        kinds << k;
    return kinds;
}

YdEmapMonitor::YdEmapMonitor(YdEMapsModel *maps, YdEmapTreeModel *emapTree, alarm_tablemodel *alarms,
                             QWidget *parent)
    : QWidget(parent)
    , m_maps(maps ? maps : YdEMapsModel::instance())
    , m_emapTree(emapTree)
    , m_alarms(alarms ? alarms : alarm_tablemodel::instance())
{
    setAttribute(Qt::WA_StyledBackground, true);
    buildWidgets();
    // The picture-map editors store what they show before we read the maps.
    if (m_maps)
        emit m_maps->savePicEmapToDB();
    buildTreePanel();

    m_pictureView = new YdEditEmapWidget(m_stackedWidget, false);
    m_pictureView->setEmapsModel(m_maps);
    m_stackedWidget->addWidget(m_pictureView);
    connectViews(m_pictureView);
    const Model_Settings *settings = Model_Settings::instance();
    // Without the online maps' module the monitor has the picture maps alone.
    yd::onlinemaps::Maps *online = settings && settings->onlineMapsEnabled() ? yd::onlinemaps::maps() : nullptr;
    if (online) {
        ydTreeModel *tree = m_maps ? m_maps->treeModel() : nullptr;
        for (int kind = 1; kind <= 2; ++kind) {
            yd::onlinemaps::View *view = online->makeView(kind, m_stackedWidget, false, m_maps, tree);
            m_onlineViews[kind - 1] = view;
            m_stackedWidget->addWidget(view->widget());
            connectViews(view);
        }
    }
    // No map shows until one is opened.
    if (m_stackedWidget->count() > 1)
        m_stackedWidget->setCurrentIndex(1);
    if (QWidget *w = m_stackedWidget->currentWidget())
        w->hide();
    if (m_treeView && m_emapTree) {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_treeView->model());
        const QModelIndex cur = m_treeView->currentIndex();
        if (cur.isValid())
            openEmap(m_emapTree->itemFromIndex(proxy ? proxy->mapToSource(cur) : cur));
    }

    m_wall = new YdEmapVideoScreen(m_rightStackedWidget);
    m_rightStackedWidget->addWidget(m_wall);
    m_passingKinds = allAlarmKinds();

    connect(m_btnFilter, &QPushButton::clicked, this, &YdEmapMonitor::onBtnFilterRsp);
    connect(m_btnClear, &QPushButton::clicked, this, &YdEmapMonitor::onBtnClearAllRsp);
    connect(m_btnOverLap, &QPushButton::clicked, this, &YdEmapMonitor::onBtnOverlapRsp);
    if (auto *view = qobject_cast<YdEmapTreeView *>(m_treeView))
        connect(view, &YdEmapTreeView::clickEmap, this, &YdEmapMonitor::openView);
    if (m_emapTree)
        connect(m_emapTree, &YdEmapTreeModel::ChangeCurEmap, this,
                qOverload<YdEmap *, bool>(&YdEmapMonitor::setselEmap));
    connect(m_btnIPC, &QCheckBox::stateChanged, this, &YdEmapMonitor::HotSpotDisPlay);
    connect(m_btnSmartIPC, &QCheckBox::stateChanged, this, &YdEmapMonitor::HotSpotDisPlay);
    if (m_alarms) {
        connect(m_alarms, &alarm_tablemodel::sendAlarmInfoForEmap, this, &YdEmapMonitor::processArrivedAlarm);
        connect(m_alarms, &alarm_tablemodel::clearAllAlarmForEmap, this, [this] {
            m_alarmCount = 0;
            showCount();
        });
    }
    connect(m_wall, &YdEmapVideoScreen::restoreOverlap, this, &YdEmapMonitor::onBtnOverlapRsp);
    connect(m_wall, &YdEmapVideoScreen::dockRequest, this, [this] {
        if (m_wall->overlap())
            onBtnOverlapRsp();
    });
    connect(m_wall, &YdEmapVideoScreen::pressPreview, this, &YdEmapMonitor::pressPreviewResponse);
    if (m_maps)
        connect(m_maps, &YdEMapsModel::updateEmapobjSig, this, &YdEmapMonitor::refreshEmap);
}

YdEmapMonitor::~YdEmapMonitor()
{
    // In full screen the wall is a window of its own, out of the page: it
    // goes with the monitor all the same.
    if (m_wall && !isAncestorOf(m_wall))
        delete m_wall;
}

void YdEmapMonitor::buildWidgets()
{
    setObjectName(QStringLiteral("YdEmapMonitor"));
    resize(1293, 755);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);

    auto *top = new QHBoxLayout;
    top->setSpacing(20);
    top->setContentsMargins(6, 0, 20, 6);
    m_pPending = new QLabel(languageText(2305), this);
    m_pPending->setObjectName(QStringLiteral("m_pPending"));
    m_pAlarmCount = new QLabel(QStringLiteral("0"), this);
    m_pAlarmCount->setObjectName(QStringLiteral("m_pAlarmCount"));
    top->addWidget(m_pPending);
    top->addWidget(m_pAlarmCount);
    top->addSpacerItem(new QSpacerItem(160, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto button = [this, top](int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumSize(80, 35);
        top->addWidget(b);
        return b;
    };
    m_btnFilter = button(12);
    m_btnClear = button(1265);
    m_btnOverLap = button(2302);
    top->addStretch();

    m_pLeftWidget = new QWidget(this);
    m_pLeftWidget->setObjectName(QStringLiteral("leftWidget"));
    m_pLeftWidget->setFixedWidth(270);
    auto *left = new QVBoxLayout(m_pLeftWidget);
    left->setContentsMargins(0, 0, 0, 0);
    m_pEmapWidget = new YdBaseToolBox(m_pLeftWidget);
    m_pEmapWidget->setObjectName(QStringLiteral("m_pEmapWidget"));
    left->addWidget(m_pEmapWidget, 1);
    m_pAutoAlarm = new QLabel(languageText(2303), m_pLeftWidget);
    m_pAutoAlarm->setObjectName(QStringLiteral("m_pAutoAlarm"));
    left->addWidget(m_pAutoAlarm);
    auto *answers = new QHBoxLayout;
    m_btnYes = new QRadioButton(languageText(312), m_pLeftWidget);
    m_btnYes->setObjectName(QStringLiteral("m_btnYes"));
    m_btnNo = new QRadioButton(languageText(148), m_pLeftWidget);
    m_btnNo->setObjectName(QStringLiteral("m_btnNo"));
    answers->addWidget(m_btnYes);
    answers->addWidget(m_btnNo);
    answers->addStretch();
    left->addLayout(answers);
    m_liveVideoGroup = new QButtonGroup(this);
    m_liveVideoGroup->addButton(m_btnYes);
    m_liveVideoGroup->addButton(m_btnNo);
    m_btnNo->setChecked(true);
    m_bChkautoAlarm = new QCheckBox(languageText(3217), m_pLeftWidget);
    m_bChkautoAlarm->setObjectName(QStringLiteral("m_bChkautoAlarm"));
    m_bChkautoAlarm->setChecked(true);
    left->addWidget(m_bChkautoAlarm);
    auto *line = new QFrame(m_pLeftWidget);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    left->addWidget(line);
    m_btnIPC = new QCheckBox(languageText(1052), m_pLeftWidget);
    m_btnIPC->setObjectName(QStringLiteral("m_btnIPC"));
    m_btnIPC->setChecked(true);
    left->addWidget(m_btnIPC);
    m_btnSmartIPC = new QCheckBox(languageText(2304), m_pLeftWidget);
    m_btnSmartIPC->setObjectName(QStringLiteral("m_btnSmartIPC"));
    m_btnSmartIPC->setChecked(true);
    left->addWidget(m_btnSmartIPC);

    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(m_pLeftWidget);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("emapWidget"));
    m_rightStackedWidget = new QStackedWidget(this);
    m_rightStackedWidget->setObjectName(QStringLiteral("m_rightStackedWidget"));

    grid->addWidget(m_sideBar, 0, 0, 2, 1);
    grid->addLayout(top, 0, 1, 1, 2);
    grid->addWidget(m_stackedWidget, 1, 1);
    grid->addWidget(m_rightStackedWidget, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
}

void YdEmapMonitor::buildTreePanel()
{
    m_treePanel = yd::emap::makeMapTreePanel(m_emapTree, m_pEmapWidget);
    m_treeView = m_treePanel->treeView();
    m_pEmapWidget->addItem(languageText(2298), m_treePanel);
}

void YdEmapMonitor::connectViews(YdEditEmapWidget *picture)
{
    connect(picture, &YdEditEmapWidget::hotSpotDbClicked, this, &YdEmapMonitor::onHotSpotDbClicked);
    connect(picture, &YdEditEmapWidget::pressEmaoObjectReq, this, &YdEmapMonitor::pressObjectResponse);
}

void YdEmapMonitor::connectViews(yd::onlinemaps::View *online)
{
    online->onHotSpotDoubleClicked(this, [this](ydChannelData *channel) { onHotSpotDbClicked(channel); });
    online->onObjectPressed(this, [this](quint8 type, quint64 channelID) { pressObjectResponse(type, channelID); });
}

yd::onlinemaps::View *YdEmapMonitor::onlineView(int kind) const
{
    return kind == 1 || kind == 2 ? m_onlineViews[kind - 1] : nullptr;
}

ydTreeModel *YdEmapMonitor::channelTree() const
{
    return m_maps ? m_maps->treeModel() : nullptr;
}

ydChannelData *YdEmapMonitor::channelById(quint64 id) const
{
    ydTreeModel *tree = channelTree();
    return tree ? tree->findChannelById(id, kAnyChannel) : nullptr;
}

YdEmap *YdEmapMonitor::shownEmap() const
{
    QWidget *w = m_stackedWidget->currentWidget();
    if (!w || w->isHidden())
        return nullptr;
    if (w == m_pictureView)
        return m_pictureView->currentEmap();
    for (yd::onlinemaps::View *online : m_onlineViews)
        if (online && online->widget() == w)
            return online->currentEmap();
    return nullptr;
}

// ---- maps ----

QModelIndex YdEmapMonitor::proxyIndexOf(YdEmap *map) const
{
    if (!m_emapTree || !m_treeView || !map)
        return {};
    const QModelIndex source = m_emapTree->indexForItem(map);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_treeView->model());
    return proxy ? proxy->mapFromSource(source) : source;
}

void YdEmapMonitor::openEmap(YdEmap *map)
{
    if (!map)
        return;
    const int kind = map->Reserve2;
    QWidget *view = nullptr;
    if (kind == YdEmap::PictureMap) {
        m_pictureView->showEmap(map, m_stackedWidget->width(), m_stackedWidget->height());
        view = m_pictureView;
    } else if (yd::onlinemaps::View *online = onlineView(kind)) {
        online->setCurrentEmap(map);
        view = online->widget();
    }
    if (!view)
        return;
    m_stackedWidget->setCurrentWidget(view);
    view->show();
    const QModelIndex row = proxyIndexOf(map);
    if (row.isValid())
        m_treeView->setCurrentIndex(row);
}

void YdEmapMonitor::openView(const QModelIndex &index)
{
    if (!m_emapTree || !index.isValid())
        return;
    QModelIndex source = index;
    if (auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model()))
        source = proxy->mapToSource(index);
    if (source.model() != m_emapTree)
        return;
    openEmap(m_emapTree->itemFromIndex(source));
}

void YdEmapMonitor::clickTreeRow(YdEmap *map)
{
    const QModelIndex row = proxyIndexOf(map);
    if (!row.isValid())
        return;
    // As a click of the operator: the view reports it and the map opens.
    emit m_treeView->clicked(row);
    m_treeView->setCurrentIndex(row);
}

void YdEmapMonitor::setselEmap(YdEmap *curemap, bool isdelete)
{
    if (!curemap)
        return;
    if (isdelete) {
        // Only a view whose map went with the delete lets it go; the others
        // keep theirs (their alarms and unsaved view included).
        auto gone = [this](const YdEmap *m) { return m && (!m_maps || !m_maps->isFiledEmap(m)); };
        if (gone(m_pictureView->currentEmap()))
            m_pictureView->detachEmap();
        for (yd::onlinemaps::View *online : m_onlineViews)
            if (online && gone(online->currentEmap()))
                online->clearCurrentEmap();
    }
    if (m_emapTree && m_emapTree->isRoot(curemap)) {
        if (QWidget *w = m_stackedWidget->currentWidget())
            w->hide();
        return;
    }
    clickTreeRow(curemap);
    const QModelIndex row = proxyIndexOf(curemap);
    if (row.isValid() && m_treeView->selectionModel())
        m_treeView->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- alarms ----

void YdEmapMonitor::showCount()
{
    m_pAlarmCount->setText(m_alarmCount >= kCounterLimit ? QStringLiteral("99+") : QString::number(m_alarmCount));
}

void YdEmapMonitor::processArrivedAlarm(alarm_modelitem *alarm, quint64 chID)
{
    if (!alarm || !m_maps || !m_maps->isChannelOnEmap(chID))
        return;
    if (!m_passingKinds.contains(alarm->kind))
        return;
    const bool started = alarm->state == 1;
    if (started) {
        ++m_alarmCount;
        showCount();
    }
    YdEmap *map = m_maps->emapOfChannel(chID);
    if (!map)
        return;
    if (m_bChkautoAlarm->isChecked())
        openEmap(map);
    if (map->Reserve2 == YdEmap::PictureMap) {
        m_pictureView->AlarmAnimation(alarm, chID);
    } else if (yd::onlinemaps::View *online = onlineView(map->Reserve2)) {
        online->AlarmAnimation(alarm, chID);
    }
    if (m_btnYes->isChecked() && started)
        m_wall->openChannel(channelById(chID));
}

void YdEmapMonitor::stopAllAnimations()
{
    m_pictureView->processClearAllAlarmReq();
    for (yd::onlinemaps::View *online : m_onlineViews)
        if (online)
            online->processClearAllAlarmReq();
}

void YdEmapMonitor::onBtnClearAllRsp()
{
    m_alarmCount = 0;
    showCount();
    stopAllAnimations();
}

void YdEmapMonitor::onBtnFilterRsp()
{
    auto *content = new Dialog_emap_FilterAlarm(m_filterStates, this);
    Dialog_Base dlg(content, languageText(12), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.activateWindow();
    if (dlg.exec() != 1)
        return;
    stopAllAnimations();
    // The dialog decides the kinds it lists; those it never shows (video
    // loss, disk, most AI kinds) keep passing as they did.
    QList<int> passing;
    for (int kind : qAsConst(m_passingKinds))
        if (!Dialog_emap_FilterAlarm::isListedKind(kind))
            passing << kind;
    passing << content->checkedAlarmTypes();
    std::sort(passing.begin(), passing.end());
    m_passingKinds = passing;
    m_filterStates = content->alarmTypeStates();
}

// ---- markers and presses ----

void YdEmapMonitor::HotSpotDisPlay(int state)
{
    const bool on = state != 0;
    QObject *from = sender();
    if (from == m_btnIPC) {
        m_pictureView->setShowBoxCameras(on);
        for (yd::onlinemaps::View *online : m_onlineViews)
            if (online)
                online->setCameraShown(on);
    } else if (from == m_btnSmartIPC) {
        m_pictureView->setShowDomeCameras(on);
        for (yd::onlinemaps::View *online : m_onlineViews)
            if (online)
                online->setDomeCameraShown(on);
    }
    m_pictureView->applyCameraFilter();
    for (yd::onlinemaps::View *online : m_onlineViews)
        if (online)
            online->applyHotSpotVisibility();
}

void YdEmapMonitor::onHotSpotDbClicked(ydChannelData *channel)
{
    m_wall->openChannel(channel);
}

void YdEmapMonitor::pressObjectResponse(quint8 type, quint64 channelID)
{
    if (type != YdEmapObject::MapLink) {
        m_wall->selectChannel(channelID);
        return;
    }
    // The press comes from inside the link's own widget, which opening
    // another map deletes: the map opens once that handler has returned.
    QPointer<YdEmapMonitor> self(this);
    QTimer::singleShot(0, this, [self, channelID] {
        if (!self || !self->m_emapTree)
            return;
        YdEmap *map = self->m_emapTree->findEmap(qint64(channelID));
        if (!map)
            return;
        const QModelIndex row = self->proxyIndexOf(map);
        if (!row.isValid())
            return;
        self->m_treeView->expand(row.parent());
        self->clickTreeRow(map);
    });
}

void YdEmapMonitor::pressPreviewResponse(quint64 channelID)
{
    if (!m_maps)
        return;
    YdEmap *map = m_maps->emapOfChannel(channelID);
    if (!map)
        return;
    openEmap(map);
    if (map->Reserve2 == YdEmap::PictureMap) {
        m_pictureView->selectObjectByChannel(channelID);
    } else if (yd::onlinemaps::View *online = onlineView(map->Reserve2)) {
        online->locateChannel(channelID);
    }
}

void YdEmapMonitor::refreshEmap(YdEmap *pEmap, YdEmapObject *object, YdEMapsModel::UPDATEOBJ type)
{
    if (!pEmap)
        return;
    if (type == YdEMapsModel::ObjectDeleted && object && object->Type != YdEmapObject::MapLink)
        m_wall->stopChannel(channelById(object->ChannelID));
    for (yd::onlinemaps::View *online : m_onlineViews) {
        if (online && online->currentEmap() && online->currentEmap()->ID == pEmap->ID) {
            online->refreshEmapObject(object, int(type));
            return;
        }
    }
    if (m_pictureView->currentEmap() && m_pictureView->currentEmap()->ID == pEmap->ID)
        m_pictureView->applyObjectChange(object, int(type));
}

// ---- live video ----

void YdEmapMonitor::onBtnOverlapRsp()
{
    m_floating = m_wall->toggleOverlap();
    if (!m_wall->overlap()) {
        m_btnOverLap->setText(languageText(2302));
        m_rightStackedWidget->show();
        return;
    }
    m_btnOverLap->setText(languageText(2306));
    m_rightStackedWidget->hide();
    for (int i = 0; i < m_floating.size(); ++i) {
        PreviewVideoFrameForEmap *w = m_floating.at(i);
        w->activateWindow();
        w->raise();
        w->setParent(this);
        const QPoint at = w->savedTopLeft.isNull() ? QPoint(200 * i + 200, 80 * i + 80) : w->savedTopLeft;
        w->setWindowFlags(w->windowFlags() | Qt::Tool);
        w->move(at);
        w->show();
    }
}

void YdEmapMonitor::setOverlapWindowsVisible(bool visible)
{
    if (!m_wall->overlap())
        return;
    for (PreviewVideoFrameForEmap *w : m_floating)
        if (w->floating)
            w->setVisible(visible);
}

void YdEmapMonitor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_rightStackedWidget->setFixedWidth(width() / 5);
}
