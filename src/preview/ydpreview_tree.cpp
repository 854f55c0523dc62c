// The live page's device panel: the device tree over the shared tree model,
// and what the page does with the tree's action codes.
#include "ydpreview.h"

#include "previewenv.h"
#include "previewdevlist.h"
#include "previewtree.h"
#include "openpreviewregistry.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreviewmodeldelege.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydcustomtreewidget.h"
#include "ydbasetoolbox.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydtreeenv.h"

#include <QLayout>

namespace {
// The filter mode of the live page's device tree.
constexpr int kDeviceTreeFilterMode = 15;
// The second tree's: custom groups and their channels only.
constexpr int kCustomGroupFilterMode = 13;

// The panel's tree is the live page's own tree view with its row delegate;
// the other view kinds (map trees) are not the live page's and get a plain
// view until their subsystem installs its own services.
class PreviewPanelServices : public YdTreePanelServices {
public:
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        auto *proxy = new ydTreeModelProxy(true, parent);
        if (ydTreeModel *tree = ydTreeModel::instance())
            proxy->setSourceModel(tree);
        return proxy;
    }
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) override
    {
        auto *proxy = qobject_cast<ydTreeModelProxy *>(model);
        if (kind != 0 || !proxy) {
            auto *view = new QTreeView(parent);
            view->setModel(model);
            return view;
        }
        auto *tree = new PreviewTree(parent);
        tree->setItemDelegate(new YdPreviewModelDelege(1, tree));
        tree->setProxyModel(proxy);
        return tree;
    }
    QAbstractItemModel *emapTreeModel() override { return nullptr; }
    QObject *deviceOf(const QModelIndex &treeIndex, int itemType) override
    {
        ydItemData *item = ydTreeModel::itemOf(treeIndex);
        if (!item)
            return nullptr;
        YdPreviewEnv *env = YdPreviewEnv::instance();
        if (itemType == YdItemType::Channel && item->itemType() == YdItemType::Channel)
            return env->deviceOfChannel(static_cast<ydChannelData *>(item));
        return itemType == YdItemType::Group ? env->deviceOfGroup(item->id()) : nullptr;
    }
};
} // namespace

void YdPreview::buildDeviceTree()
{
    static PreviewPanelServices services;
    if (!YdTreePanelServices::instance())
        YdTreePanelServices::install(&services);
    m_treePanel = new ydCustomTreeWidget(kDeviceTreeFilterMode, 0, m_left);
    addLeftPage(languageText(2560), m_treePanel);
    m_tree = m_treePanel->treeView();
    if (auto *tree = qobject_cast<PreviewTree *>(m_tree))
        tree->expandToDepth(1);
    QList<ydCustomTreeWidget *> panels{m_treePanel};
    if (YdPreviewEnv::instance()->settingBool(QStringLiteral("build/secondDeviceTree"), false)) {
        // The custom groups again, in a page of their own that the tool box
        // keeps hidden: it follows the wall and reaches the page like the
        // device tree.
        m_secondTreePanel = new ydCustomTreeWidget(kCustomGroupFilterMode, 0, m_left);
        addLeftPage(languageText(2561), m_secondTreePanel);
        auto *box = static_cast<YdBaseToolBox *>(m_left);
        if (YdToolBoxItem *header = box->header(box->count() - 1))
            header->hide();
        m_secondTreePanel->hide();
        panels << m_secondTreePanel;
    }
    for (ydCustomTreeWidget *panel : panels) {
        connect(panel, &ydCustomTreeWidget::clickGroup, this, &YdPreview::clickGroupRes);
        connect(panel, &ydCustomTreeWidget::clickChannel, this, &YdPreview::clickChannelRes);
        connect(m_wall, &YdVideoScreen::syncGroupTreeRequest, panel, &ydCustomTreeWidget::RefreshView);
    }
}

void YdPreview::refilterDeviceTree()
{
    if (m_treePanel)
        m_treePanel->SearchFilter(false);
}

namespace {
// The cell frame of a cell video and the wall it sits on.
PreviewVideoFrame *frameOf(PreviewVideo *video)
{
    return video ? qobject_cast<PreviewVideoFrame *>(video->parentWidget()) : nullptr;
}

YdVideoScreen *wallOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *wall = qobject_cast<YdVideoScreen *>(w))
            return wall;
    return nullptr;
}

// The cell control bar floats over the cell the mouse last entered; a cell
// selected or shown alone from the tree moves away under it.
void hideCellControls(YdVideoScreen *wall)
{
    if (QObject *controls = wall ? wall->madeCellControls() : nullptr)
        QMetaObject::invokeMethod(controls, "hideControlBar");
}
} // namespace

void YdPreview::OnTreeItemDbClick(ydChannelData *channel)
{
    if (!channel)
        return;
    if (tourRunning()) {
        YdPreviewEnv::instance()->showMessage(languageText(1195), false);
        return;
    }
    openOrShowAlone(channel, false);
}

void YdPreview::openOrShowAlone(ydChannelData *channel, bool anyWall)
{
    // A channel a wall already plays: its cell is shown alone, or the
    // wall's layout comes back when it already is.
    for (PreviewVideo *video : openPreviewsOfChannel(channel)) {
        PreviewVideoFrame *frame = frameOf(video);
        YdVideoScreen *wall = frame ? wallOf(frame) : nullptr;
        if (!wall || !wall->cells().contains(frame) || (!anyWall && wall != m_wall))
            continue;
        if (video->isPlaying()) {
            hideCellControls(wall);
            wall->setSelectedVideo(frame);
            wall->maxmizeOrRestoreVideo(false);
            return;
        }
        break;
    }
    m_wall->openChannel(channel);
    if (!openPreviewsOfChannel(channel).isEmpty() && m_wall->selectedCell())
        doCurVideoStatusChanged(m_wall->selectedCell());
}

void YdPreview::syncCurrentVideo(ydChannelData *channel)
{
    if (!channel) {
        m_wall->setSelectedVideo(nullptr);
        return;
    }
    PreviewVideoFrame *shown = nullptr;
    for (PreviewVideo *video : openPreviewsOfChannel(channel))
        if ((shown = frameOf(video)))
            break;
    YdVideoScreen *wall = shown ? wallOf(shown) : nullptr;
    hideCellControls(m_wall);
    if (wall == m_wall) {
        m_wall->setSelectedVideo(shown);
        return;
    }
    // Not shown, or on another wall (another window's live page), which
    // then selects it.
    m_wall->setSelectedVideo(nullptr);
    if (wall) {
        wall->setSelectedVideo(shown);
        hideCellControls(wall);
    }
}

ydChannelData *YdPreview::channelOfListItem(QListWidgetItem *item) const
{
    auto *list = qobject_cast<PreviewDevList *>(m_channelList);
    return list && item ? list->channelOfRow(list->row(item)) : nullptr;
}

void YdPreview::OnChListItemClick(QListWidgetItem *item)
{
    if (ydChannelData *channel = channelOfListItem(item))
        syncCurrentVideo(channel);
}

void YdPreview::OnChListItemDbClick(QListWidgetItem *item)
{
    if (ydChannelData *channel = channelOfListItem(item))
        openOrShowAlone(channel, true);
}

void YdPreview::clickChannelRes(ydChannelData *channel, int code)
{
    if (code == PreviewTreeAction::Select)
        syncCurrentVideo(channel);
    else if (code == PreviewTreeAction::Open)
        OnTreeItemDbClick(channel);
}

void YdPreview::clickGroupRes(ydGroupData *group, int code)
{
    if (!group)
        return;
    const quint64 id = group->id();
    DeviceIteminfo *device = YdPreviewEnv::instance()->deviceOfGroup(id);
    switch (code) {
    case PreviewTreeAction::OpenAll:
    case PreviewTreeAction::CloseAll:
        onGroupCommand(id, code);
        break;
    case PreviewTreeAction::SyncNames:
        if (device)
            device->queryChannelOsd(true);
        break;
    case PreviewTreeAction::LoginLogout: {
        if (!device)
            break;
        const bool login = group->offline == 1;
        if (login)
            device->login(true, true, QString());
        else
            device->logout(false, true, true, true);
        // Where devices remember their own auto-login, the operator's choice
        // here is the one the next start follows.
        if (YdTreeEnv::switches().perDeviceAutoLogin) {
            device->m_autoLogin = login;
            YdDeviceRecord record = YdEquipmentModel::recordOf(device);
            YdEquipmentTable().updateAutoLogin(&record);
        }
        break;
    }
    case PreviewTreeAction::ShowGroup:
    case PreviewTreeAction::HideGroup:
        // The display flag lets the tree show the group's channels while
        // its device is away.
        group->showAll = code == PreviewTreeAction::ShowGroup ? 1 : 0;
        if (m_treePanel)
            m_treePanel->updateFilter();
        break;
    case PreviewTreeAction::Talk:
    case PreviewTreeAction::MobileDevice:
    case PreviewTreeAction::Playback:
    case PreviewTreeAction::ManualAlarm:
    case PreviewTreeAction::RemoteConfig:
    case PreviewTreeAction::DeviceInfo:
        onGroupCommand(id, code);
        break;
    default:
        break; // 4, 8, 9: nothing for a group
    }
}
