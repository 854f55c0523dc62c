#include "ydemappage.h"

#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "onlinemaps.h"
#include "widget_dialogbase.h"
#include "ydbasetoolbox.h"
#include "ydchanneldata.h"
#include "ydcreateemapwidget.h"
#include "ydcustomtreewidget.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"
#include "ydemappanelservices.h"
#include "ydemapsmodel.h"
#include "ydmodifyemapwidget.h"
#include "ydtreemodel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The filter mode of the page's channel tree: every device and channel but
// zero channels, by name.
constexpr int kChannelTreeFilterMode = 1;
// The pages of the tool box.
constexpr int kMapsPage = 0;
constexpr int kChannelsPage = 1;
} // namespace

YdEmapPage::YdEmapPage(QWidget *parent, const Sources &sources)
    : QFrame(parent)
    , m_treeModel(sources.emapTree)
    , m_channels(sources.channelTree ? sources.channelTree : ydTreeModel::instance())
{
    // Without the shared tree (a host that has none) the page keeps a tree of
    // its own over the program's maps.
    if (!m_treeModel && YdEMapsModel::instance())
        m_treeModel = new YdEmapTreeModel(YdEMapsModel::instance(), this);
    buildForm();
    const struct {
        QPushButton *button;
        int text;
    } buttons[] = {{m_btnCreate, 1093}, {m_btnEdit, 1094}, {m_btnDel, 54}};
    for (const auto &b : buttons) {
        b.button->setText(languageText(b.text));
        b.button->setObjectName(QStringLiteral("tablebtn"));
        b.button->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    }

    // Owned by the page, so that it asks the page which map is on screen.
    m_emapTree = new YdEmapTreeView(this);
    if (m_treeModel)
        m_emapTree->setModel(m_treeModel);

    YdEmapPanelServices::install(m_treeModel);
    m_channelWidget = new ydCustomTreeWidget(kChannelTreeFilterMode, YdEmapPanelServices::ChannelTree, this);
    m_channelTree = qobject_cast<YdEmapTreeView *>(m_channelWidget->treeView());
    if (m_channelTree)
        m_channelTree->expandToDepth(0);

    m_prevView->addItem(languageText(2298), m_emapTree);
    m_prevView->addItem(languageText(2299), m_channelWidget);

    YdEMapsModel *model = maps();
    m_editEmap = new YdEditEmapWidget(this, true);
    m_editEmap->setEmapsModel(model);
    m_stackedWidget->addWidget(m_editEmap);
    const Model_Settings *settings = Model_Settings::instance();
    // Without the online maps' module the page has the picture maps alone.
    yd::onlinemaps::Maps *online = settings && settings->onlineMapsEnabled() ? yd::onlinemaps::maps() : nullptr;
    if (online) {
        m_firstWebEmap = online->makeView(YdEmap::OnlineMapFirst, this, true, model, m_channels);
        m_secondWebEmap = online->makeView(YdEmap::OnlineMapSecond, this, true, model, m_channels);
        m_stackedWidget->addWidget(m_firstWebEmap->widget());
        m_stackedWidget->addWidget(m_secondWebEmap->widget());
    }
    if (settings && settings->greyTheme) {
        m_stackedWidget->setCurrentIndex(YdEmap::PictureMap);
        m_prevView->setStyleSheet(QStringLiteral(".QFrame{background-color:#777777;}"));
    } else {
        // Without online views there is no such page and the canvas stays.
        m_stackedWidget->setCurrentIndex(YdEmap::OnlineMapFirst);
    }
    if (QWidget *current = m_stackedWidget->currentWidget())
        current->hide();
    showEmap(currentEmap());

    connect(m_btnCreate, &QPushButton::clicked, this, &YdEmapPage::onBtnCreateRespond);
    connect(m_btnEdit, &QPushButton::clicked, this, &YdEmapPage::onBtnEditRespond);
    connect(m_btnDel, &QPushButton::clicked, this, &YdEmapPage::onBtnDelRespond);
    connect(m_emapTree, &QAbstractItemView::clicked, this, &YdEmapPage::openView);
    if (m_treeModel)
        connect(m_treeModel, &YdEmapTreeModel::ChangeCurEmap, this, &YdEmapPage::setselEmap);
    for (yd::onlinemaps::View *web : {m_firstWebEmap, m_secondWebEmap})
        if (web)
            web->onObjectPressed(this, [this](quint8 type, quint64 channelID) { pressObjectResponse(type, channelID); });
    connect(m_editEmap, &YdEditEmapWidget::pressEmaoObjectReq, this, &YdEmapPage::pressObjectResponse);
    if (m_channelTree)
        connect(m_channelTree, &YdEmapTreeView::clickEmapChannel, this, &YdEmapPage::ChangeShowEmapByChID);
    if (model)
        connect(model, &YdEMapsModel::updateEmapobjSig, this, &YdEmapPage::onEmapObjectChanged);
}

YdEmapPage::~YdEmapPage() = default;

void YdEmapPage::buildForm()
{
    setObjectName(QStringLiteral("YdEmapPage"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(5);
    gridLayout->setContentsMargins(3, 3, 3, 3);

    m_prevView = new YdBaseToolBox(this);
    m_prevView->setObjectName(QStringLiteral("m_prevView"));
    m_prevView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_prevView->setFixedWidth(270);
    gridLayout->addWidget(m_prevView, 0, 0);

    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(80, 35);
        horizontalLayout->addWidget(b);
        return b;
    };
    m_btnCreate = button("m_btnCreate");
    m_btnEdit = button("m_btnEdit");
    m_btnDel = button("m_btnDel");
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("m_stackedWidget"));
    verticalLayout->addWidget(m_stackedWidget);
    gridLayout->addLayout(verticalLayout, 0, 1);
}

YdEMapsModel *YdEmapPage::maps() const
{
    return m_treeModel ? m_treeModel->mapsModel() : YdEMapsModel::instance();
}

yd::onlinemaps::View *YdEmapPage::onlineView(int kind) const
{
    switch (kind) {
    case YdEmap::OnlineMapFirst: return m_firstWebEmap;
    case YdEmap::OnlineMapSecond: return m_secondWebEmap;
    default: return nullptr;
    }
}

YdEmap *YdEmapPage::currentEmap() const
{
    return m_treeModel ? m_treeModel->itemFromIndex(m_emapTree->currentIndex()) : nullptr;
}

void YdEmapPage::toast(int textId) const
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(textId), false, 0, false, 3000, true);
}

namespace {
// The index of a map that hangs in the tree; maps filed under a parent that
// does not exist have none.
QModelIndex treeIndexOf(const YdEmapTreeModel *tree, YdEmap *map)
{
    if (!tree || !map || !map->parent)
        return QModelIndex();
    return tree->indexForItem(map);
}
} // namespace

void YdEmapPage::expandAncestors(QTreeView *view, const QModelIndex &index, int levels)
{
    QModelIndex p = index.parent();
    for (int n = 0; p.isValid() && (levels < 0 || n < levels); ++n, p = p.parent()) {
        if (!view->isExpanded(p))
            view->expand(p);
    }
}

// ---- showing ----

void YdEmapPage::showEmap(YdEmap *map)
{
    if (!map)
        return;
    const int kind = map->Reserve2;
    if (kind == YdEmap::PictureMap) {
        m_editEmap->showEmap(map, m_stackedWidget->width(), m_stackedWidget->height());
    } else if (yd::onlinemaps::View *web = onlineView(kind)) {
        web->setCurrentEmap(map);
    } else {
        // An online map without its view (online maps are off), or a kind
        // this program does not know: the area keeps what it shows.
        return;
    }
    m_stackedWidget->setCurrentIndex(kind);
    m_stackedWidget->widget(kind)->setVisible(true);
}

QModelIndex YdEmapPage::indexOfShownEmap() const
{
    YdEmap *shown = nullptr;
    switch (m_stackedWidget->currentIndex()) {
    case YdEmap::PictureMap: shown = m_editEmap->currentEmap(); break;
    case YdEmap::OnlineMapFirst: shown = m_firstWebEmap ? m_firstWebEmap->currentEmap() : nullptr; break;
    case YdEmap::OnlineMapSecond: shown = m_secondWebEmap ? m_secondWebEmap->currentEmap() : nullptr; break;
    default: break;
    }
    return treeIndexOf(m_treeModel, shown);
}

void YdEmapPage::saveOnClose()
{
    m_editEmap->saveStateOnClose();
    for (yd::onlinemaps::View *web : {m_firstWebEmap, m_secondWebEmap})
        if (web)
            web->saveStateToDB();
}

void YdEmapPage::openView(const QModelIndex &index)
{
    if (m_treeModel)
        showEmap(m_treeModel->itemFromIndex(index));
}

void YdEmapPage::setselEmap(YdEmap *curemap, bool isdelete)
{
    if (!curemap)
        return;
    if (isdelete) {
        // A view whose map went with the delete lets it go unsaved (each
        // hears its own map go); the others keep theirs as they were left.
        YdEMapsModel *model = maps();
        auto gone = [model](const YdEmap *m) { return m && (!model || !model->isFiledEmap(m)); };
        if (gone(m_editEmap->currentEmap()))
            m_editEmap->detachEmap();
        for (yd::onlinemaps::View *web : {m_firstWebEmap, m_secondWebEmap})
            if (web && gone(web->currentEmap()))
                web->clearCurrentEmap();
    }
    if (m_treeModel && m_treeModel->isRoot(curemap)) {
        if (QWidget *current = m_stackedWidget->currentWidget())
            current->hide();
        return;
    }
    const QModelIndex index = treeIndexOf(m_treeModel, curemap);
    if (!index.isValid())
        return;
    emit m_emapTree->clicked(index);
    m_emapTree->setCurrentIndex(index);
    if (QItemSelectionModel *s = m_emapTree->selectionModel())
        s->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- the buttons ----

void YdEmapPage::onBtnCreateRespond()
{
    if (!m_treeModel)
        return;
    YdEmap *selected = currentEmap();
    auto *content = new YdCreateEmapWidget(maps());
    content->selectParentEmap(selected);
    Dialog_Base dialog(content, languageText(1093), this);
    dialog.activateWindow();
    dialog.raise();
    if (dialog.exec() != 1)
        return;
    YdEmap *map = content->createdEmap();
    if (!map)
        return;
    if (m_treeModel->applyEmapChange(map, YdEmapTreeModel::AddEmap, true, content->parentEmap())) {
        setselEmap(map, false);
        return;
    }
    delete map;
    // The tree was reset around the refused add: the selection comes back.
    const QModelIndex index = treeIndexOf(m_treeModel, selected);
    if (index.isValid()) {
        m_emapTree->setCurrentIndex(index);
        if (QItemSelectionModel *s = m_emapTree->selectionModel())
            s->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void YdEmapPage::onBtnEditRespond()
{
    YdEmap *map = currentEmap();
    if (!map) {
        toast(2300);
        return;
    }
    const QString storedName = map->Name;
    auto *content = new YdModifyEmapWidget(maps());
    content->setEmap(map);
    Dialog_Base dialog(content, languageText(2112), this);
    if (dialog.exec() != 1)
        return;
    YdEmap *newParent = content->newParentEmap();
    // The dialog renamed the record; a change the store refused leaves the
    // tree with the stored name, not one that exists nowhere else.
    if (!m_treeModel->applyEmapChange(map, YdEmapTreeModel::ModifyEmap, newParent != nullptr, newParent))
        map->Name = storedName;
    setselEmap(map, false);
}

void YdEmapPage::onBtnDelRespond()
{
    YdEmap *map = currentEmap();
    if (!map) {
        toast(2300);
        return;
    }
    auto *box = new Widget_ConfirmBox(languageText(1095) + QStringLiteral("[%1]").arg(map->Name));
    // The name is the operator's text, never markup.
    box->messageLabel()->setTextFormat(Qt::PlainText);
    Dialog_Base dialog(box, languageText(45), this);
    if (dialog.exec() != 0)
        return;
    // The tree then names the map to show next (deleted: true).
    m_treeModel->applyEmapChange(map, YdEmapTreeModel::DeleteEmap);
}

// ---- what the views and the trees report ----

void YdEmapPage::pressObjectResponse(quint8 type, quint64 channelID)
{
    if (type == YdEmapObject::MapLink) {
        // channelID carries the linked map's ID.
        m_prevView->openItem(kMapsPage);
        YdEmap *map = m_treeModel ? m_treeModel->findEmap(qint64(channelID)) : nullptr;
        const QModelIndex index = treeIndexOf(m_treeModel, map);
        if (!index.isValid())
            return;
        expandAncestors(m_emapTree, index, -1);
        emit m_emapTree->clicked(index);
        m_emapTree->setCurrentIndex(index);
        return;
    }
    m_prevView->openItem(kChannelsPage);
    ydChannelData *channel = m_channels ? m_channels->findChannelById(channelID, 3) : nullptr;
    YdDeviceTreeFilter *proxy = m_channelWidget->deviceFilter();
    if (!channel || !proxy || !m_channelTree)
        return;
    const QModelIndex index = proxy->mapFromSource(m_channels->indexOfItem(channel));
    if (!index.isValid())
        return;
    // The channel's device and the device's group.
    expandAncestors(m_channelTree, index, 2);
    m_channelTree->setCurrentIndex(index);
}

void YdEmapPage::ChangeShowEmapByChID(quint64 chid)
{
    YdEMapsModel *model = maps();
    YdEmap *map = model ? model->emapOfChannel(chid) : nullptr;
    if (!map)
        return;
    showEmap(map);
    const QModelIndex index = treeIndexOf(m_treeModel, map);
    if (!index.isValid())
        return;
    expandAncestors(m_emapTree, index, -1);
    m_emapTree->setCurrentIndex(index);
}

void YdEmapPage::onEmapObjectChanged(YdEmap *map, YdEmapObject *object, YdEMapsModel::UPDATEOBJ type)
{
    // Additions and changes come from this page's own views; a deletion may
    // come from the maps model (a channel that went). A view that deleted
    // the object itself has let it go before it told, so it is not asked
    // twice.
    if (type != YdEMapsModel::ObjectDeleted || !map || !object)
        return;
    for (yd::onlinemaps::View *web : {m_firstWebEmap, m_secondWebEmap}) {
        if (web && web->currentEmap() && web->currentEmap()->ID == map->ID) {
            if (web->objects().contains(object))
                web->refreshEmapObject(object, int(type));
            return;
        }
    }
    if (m_editEmap->currentEmap() && m_editEmap->currentEmap()->ID == map->ID)
        m_editEmap->applyObjectChange(object, int(type));
}
