#include "previewtree.h"

#include "previewdrag.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydtreemodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "yddevparamwrap.h"
#include "ydcuruserright.h"
#include "ydpreview.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

namespace {
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
} // namespace

PreviewTree::PreviewTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("PreviewTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ydpreviewdrag::registerTreeDragSource(this);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        const int type = item->data(0, kTypeRole).toInt();
        const quint64 id = item->data(0, kIdRole).toULongLong();
        if (type == 4) {
            if (ydChannelData *ch = YdPreviewEnv::instance()->findChannelById(id))
                emit clickChannel(ch, 4);
        } else {
            emit clickGroup(id, type);
        }
    });
    // The shared tree is built (or changed) after the page may exist.
    if (ydTreeModel *model = ydTreeModel::instance())
        connect(model, &ydTreeModel::sendrefreshmodelsig, this, &PreviewTree::reload);
    buildMenu();
    reload();
}

int PreviewTree::itemType(const QTreeWidgetItem *item) { return item ? item->data(0, kTypeRole).toInt() : 9; }

quint64 PreviewTree::itemId(const QTreeWidgetItem *item) { return item ? item->data(0, kIdRole).toULongLong() : 0; }

void PreviewTree::buildMenu()
{
    m_menu = new QMenu(this);
    auto *group = new QActionGroup(m_menu);
    struct Entry {
        int code, text;
    };
    const Entry entries[] = {{0, 160}, {1, 43}, {2, 43}, {4, 1153}, {3, 1147}, {5, 213},
                             {6, 1175}, {13, 3266}, {14, 3267}, {7, 1870}, {10, 2284}, {11, 2009}};
    for (const Entry &e : entries) {
        auto *a = new QAction(languageText(e.text), group);
        a->setObjectName(QStringLiteral("treeAction%1").arg(e.code));
        m_actions.insert(e.code, a);
        const int code = e.code;
        connect(a, &QAction::triggered, this, [this, code] { emit groupCommand(m_menuGroup, code); });
    }
    YdPreviewEnv *env = YdPreviewEnv::instance();
    auto add = [this](int code) { m_menu->addAction(m_actions.value(code)); };
    m_menu->addSeparator();
    add(0);
    add(1);
    m_menu->addSeparator();
    if (!env->deviceLoginMode()) {
        add(5);
        if (env->buildOption(PreviewBuildOption::ManualAlarmEntry) &&
            !env->buildOption(PreviewBuildOption::AltTourWording))
            add(7);
    }
    add(2);
    if (env->buildOption(PreviewBuildOption::GroupDisplayEntries)) {
        add(13);
        add(14);
    }
    m_menu->addSeparator();
    add(6);
    m_actions.value(6)->setVisible(false);
    if (env->buildOption(PreviewBuildOption::MobileDevEntry)) {
        m_menu->addSeparator();
        add(3);
    } else {
        m_actions.value(4)->setVisible(false);
        m_actions.value(3)->setVisible(false);
    }
    add(10);
    add(11);
}

bool PreviewTree::prepareMenu(QTreeWidgetItem *item)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<YdPreview *>(w)) {
            if (page->tourRunning()) {
                YdPreviewEnv::instance()->showMessage(languageText(1195), true);
                return false;
            }
            break;
        }
    }
    if (!item || item->data(0, kTypeRole).toInt() != 3)
        return false;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const quint64 groupId = item->data(0, kIdRole).toULongLong();
    DeviceIteminfo *device = env->deviceOfGroup(groupId);
    if (device && !device->isOnline())
        return false; // a device item marked offline has no menu
    m_menuGroup = groupId;
    for (int code : {2, 6, 10, 11})
        m_actions.value(code)->setVisible(false);
    if (env->buildOption(PreviewBuildOption::MobileDevEntry)) {
        m_actions.value(4)->setVisible(false);
        m_actions.value(3)->setVisible(device != nullptr);
    }
    m_actions.value(5)->setVisible(device != nullptr);
    if (device) {
        YdDevParamWrap *w = device->paramWrap();
        YdPreviewCellTools *tools = YdPreviewCellTools::instance();
        QAction *talk = m_actions.value(2);
        talk->setVisible(w && w->supportTalkback() && w->supportSound() && device->isOnline());
        const bool ownTalk = tools->deviceTalkOn(device);
        talk->setText(languageText(ownTalk ? 270 : 263));
        talk->setEnabled(ownTalk || (tools->openChannelTalkCount() == 0 && !tools->deviceTalkOpen()));
        m_actions.value(4)->setEnabled(false);
        // The mobile-device state is asked of the device by the subsystem
        // that runs the switch; until it answers the entry stays off.
        m_actions.value(3)->setEnabled(false);
        const int sdk = device->sdkType();
        if ((sdk == 0 || sdk == 3) && device->isOnline() && device->connection()) {
            YdCurUserRight *rights = env->rights();
            m_actions.value(10)->setVisible(rights && rights->canManageDevices());
        }
    }
    return true;
}

void PreviewTree::contextMenuEvent(QContextMenuEvent *event)
{
    if (prepareMenu(itemAt(event->pos())))
        m_menu->popup(event->globalPos());
}

void PreviewTree::reload()
{
    clear();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    for (quint64 g : env->rootGroups()) {
        auto *group = new QTreeWidgetItem(this);
        const QList<ydChannelData *> channels = env->channelsOfGroup(g);
        group->setText(0, env->groupName(g));
        group->setData(0, kTypeRole, 3);
        group->setData(0, kIdRole, g);
        for (ydChannelData *ch : channels) {
            auto *item = new QTreeWidgetItem(group);
            item->setText(0, ydpreview::channelName(ch));
            item->setData(0, kTypeRole, 4);
            item->setData(0, kIdRole, ydpreview::channelId(ch));
        }
    }
    expandAll();
}

QTreeWidgetItem *PreviewTree::itemOfChannel(quint64 channelId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
            if (topLevelItem(i)->child(j)->data(0, kIdRole).toULongLong() == channelId)
                return topLevelItem(i)->child(j);
    return nullptr;
}

QTreeWidgetItem *PreviewTree::itemOfGroup(quint64 groupId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kIdRole).toULongLong() == groupId)
            return topLevelItem(i);
    return nullptr;
}

QStringList PreviewTree::mimeTypes() const { return {QLatin1String(ydpreviewdrag::treeFormat())}; }

QMimeData *PreviewTree::mimeData(const QList<QTreeWidgetItem *> items) const
{
    if (items.isEmpty())
        return nullptr;
    return dragPayload(items.first());
}

QMimeData *PreviewTree::dragPayload(const QTreeWidgetItem *item) const
{
    return ydpreviewdrag::makeTreePayload(item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toULongLong());
}
