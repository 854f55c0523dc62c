/*
 * Edits one view held by the caller. Construction builds the widgets and then copies the view's
 * layout, name, time and channels into them; from there on, edits live in the widgets and in the
 * screen, which holds the window bindings and stream choices. The channel tree feeds the screen by
 * drags and by its stream menu, and it asks the screen back through streamOf, so the menu reflects
 * unsaved choices. Saving checks the fields, writes the caller's view and reports through
 * doneRequest. The mode has to be settled before the user can save, because it decides which
 * checks run and whether an item goes out through sigInform.
 */
#include "addcruisetaskdialog.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "yddevparamwrap.h"
#include "ydgroupdata.h"
#include "ydlineedit.h"
#include "ydpopupdialog.h"
#include "ydpreviewmodeldelege.h"
#include "previewdrag.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydtreeviewtable.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydviewscreen.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
YdPreviewEnv *editorEnv() { return YdPreviewEnv::instance(); }
constexpr int kMinTime = 5;
constexpr int kMaxTime = 300;
// The layout taken when a group needs more than the largest offered one.
constexpr int kLargestLayout = 16;
// What the editor's tree lists: the devices, groups and channels a view can
// hold (no zero channels).
constexpr int kTreeFilterMode = 1;

// One runner shared by every CruiseTaskTree. It starts out empty, and an empty runner makes
// dragRow run the normal drag loop.
CruiseTaskTree::DragRunner &treeDragRunner()
{
    static CruiseTaskTree::DragRunner runner;
    return runner;
}

// A channel of a maker's-SDK device that offers no sub stream.
bool mainStreamOnly(ydChannelData *ch)
{
    // The device may be unknown and may have no parameter wrap; either way the channel does not
    // count as restricted. A non-null w implies a non-null d, so d can be used in the line that
    // follows.
    DeviceIteminfo *d = editorEnv()->deviceOfChannel(ch);
    YdDevParamWrap *w = d ? d->paramWrap() : nullptr;
    return w && d->sdkType() == 0 && !w->supportSubStream(ydpreview::channelNumber(ch));
}
} // namespace

// ---- channel tree ---------------------------------------------------------------

void CruiseTaskTree::setDragRunner(DragRunner runner) { treeDragRunner() = std::move(runner); }

CruiseTaskTree::CruiseTaskTree(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("m_pTreeView"));
    setHeaderHidden(true);
    setIconSize(QSize(21, 21));
    setTextElideMode(Qt::ElideMiddle);
    // Clicking a row leaves the keyboard focus where it was, for instance in the name field.
    setFocusPolicy(Qt::NoFocus);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // One line of text beside a square state icon on every row: rows are
    // placed without measuring the rows above them (sites of many channels).
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    ydpreviewdrag::registerTreeDragSource(this);
    m_streamMenu = new ydPopMenuWidget(this);
    auto *group = new QActionGroup(m_streamMenu);
    m_mainAll = new QAction(languageText(231), group);
    m_subAll = new QAction(languageText(232), group);
    m_streamMenu->addAction(m_mainAll);
    m_streamMenu->addAction(m_subAll);
}

// The member and the view's model have to be set together: itemAt accepts only indexes whose model
// is m_proxy, so a plain setModel with another model would make each lookup return null.
void CruiseTaskTree::setProxy(ydTreeModelProxy *proxy)
{
    m_proxy = proxy;
    setModel(proxy);
}

ydItemData *CruiseTaskTree::itemAt(const QModelIndex &viewIndex) const
{
    // Mapping an index of another model through the proxy is not allowed in Qt, so such an index
    // is turned away here like an invalid one.
    if (!m_proxy || !viewIndex.isValid() || viewIndex.model() != m_proxy)
        return nullptr;
    return ydTreeModel::itemOf(m_proxy->mapToSource(viewIndex));
}

QModelIndex CruiseTaskTree::indexOf(const ydItemData *item) const
{
    // With no proxy, or a source model that is not a ydTreeModel, the result is an invalid index.
    // The const_cast below only fits the parameter type of indexOfItem.
    auto *tree = m_proxy ? qobject_cast<ydTreeModel *>(m_proxy->sourceModel()) : nullptr;
    if (!tree || !item)
        return QModelIndex();
    return m_proxy->mapFromSource(tree->indexOfItem(const_cast<ydItemData *>(item)));
}

QModelIndex CruiseTaskTree::indexOfGroup(quint64 groupId) const
{
    auto *tree = m_proxy ? qobject_cast<ydTreeModel *>(m_proxy->sourceModel()) : nullptr;
    return tree ? indexOf(tree->findGroup(groupId)) : QModelIndex();
}

QModelIndex CruiseTaskTree::indexOfChannel(quint64 channelId) const
{
    auto *tree = m_proxy ? qobject_cast<ydTreeModel *>(m_proxy->sourceModel()) : nullptr;
    return tree ? indexOf(tree->findChannelById(channelId, 3)) : QModelIndex();
}

// Sets the two entries from a count of the streams in the group. Take 4 channels of which 1 offers
// the main stream only: with 2 on the sub stream, 2 < 4 - 1 and both entries are enabled; with 3
// on it, nothing is left to switch and the sub entry is disabled. With all 4 on the main stream
// the main entry is disabled. An empty group has main == total == 0 and ends in that first case
// too.
ydPopMenuWidget *CruiseTaskTree::prepareStreamMenu(const QModelIndex &viewIndex)
{
    ydItemData *item = itemAt(viewIndex);
    if (!item || item->itemType() != YdItemType::Group)
        return nullptr;
    auto *group = static_cast<ydGroupData *>(item);
    // A device that is not logged in has no streams to choose.
    if (group->offline == 1 && editorEnv()->deviceOfGroup(group->id()))
        return nullptr;
    // A group without a device of its own gets this far even when its offline value is 1, since
    // the test above needs both.
    const QList<ydChannelData *> channels = editorEnv()->channelsOfGroup(group->id());
    const int total = channels.size();
    int main = 0, sub = 0, restricted = 0;
    for (ydChannelData *ch : channels) {
        // Without a callback the channel's own stream is counted. The comparisons below add 1 for
        // true and 0 for false.
        const int stream = streamOf ? streamOf(ch) : ydpreview::streamType(ch);
        main += stream == 0;
        sub += stream == 1;
        restricted += mainStreamOnly(ch);
    }
    if (main == total) {
        m_mainAll->setEnabled(false);
        m_subAll->setEnabled(true);
    } else if (sub != total && sub < total - restricted) {
        // Channels that offer the main stream only never take the sub stream.
        m_mainAll->setEnabled(true);
        m_subAll->setEnabled(true);
    } else {
        m_mainAll->setEnabled(true);
        m_subAll->setEnabled(false);
    }
    return m_streamMenu;
}

void CruiseTaskTree::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // The right-clicked row has to become the current one: popup returns at once, and
    // setGroupStream later works on the current row, not on the row the menu was opened for.
    if (index.isValid())
        setCurrentIndex(index);
    if (ydPopMenuWidget *menu = prepareStreamMenu(index))
        menu->popup(event->globalPos());
}

void CruiseTaskTree::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

void CruiseTaskTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    // A move counts as a drag once the horizontal and vertical distances from the press add up to
    // the platform's threshold; a shorter one is still a click with an unsteady hand.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The row under the press is dragged, because the pointer may already be over a neighbouring
    // row when the threshold is reached.
    dragRow(indexAt(m_pressPos));
}

void CruiseTaskTree::dragRow(const QModelIndex &viewIndex)
{
    ydItemData *item = itemAt(viewIndex);
    if (!item)
        return;
    // Under the pointer: the picture of what is dragged, a group or a
    // channel, as wide as the editor's rows; other rows drag without one.
    const int type = item->itemType();
    QPixmap picture;
    if (type == YdItemType::Group)
        picture = QPixmap(imagePath(QStringLiteral("model/grp_online"))).scaledToWidth(30);
    else if (type == YdItemType::Channel)
        picture = QPixmap(imagePath(QStringLiteral("model/ch_online"))).scaledToWidth(30);
    // The payload names the item by kind and id; the grid resolves it only
    // for drags of this program's trees.
    auto *drag = new QDrag(this);
    drag->setMimeData(ydpreviewdrag::makeTreePayload(type, item->id()));
    // An image that fails to load leaves the pixmap null, and the drag then runs without a
    // picture.
    if (!picture.isNull())
        drag->setPixmap(picture);
    if (treeDragRunner())
        treeDragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    // A runner that replaces exec need not dispose of the drag, so it is released here. It goes
    // through the event loop because the drag may still be in use further up the stack, and asking
    // twice does no harm.
    drag->deleteLater();
    // The drag loop swallows the mouse release, so the view could otherwise stay in the selecting
    // or dragging state that the press and moves put it in.
    setState(NoState);
}

// ---- dialog -----------------------------------------------------------------------

const QList<int> &AddCruiseTaskDialog::windowCounts()
{
    // The position in the list is the layout index. Two counts occur twice, 10 at 5 and 6 and 13
    // at 7 and 8, so a count alone does not identify a layout.
    static const QList<int> counts{1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32};
    return counts;
}

// Init has to run before InitParam, which fills the widgets that Init creates. The view is kept as
// a plain pointer and must outlive the dialog.
AddCruiseTaskDialog::AddCruiseTaskDialog(YdView *view, QWidget *parent) : Widget_DialogBase(parent), m_view(view)
{
    setObjectName(QStringLiteral("AddCruiseTaskDialog"));
    resize(1024, 768);
    Init();
    InitParam();
    // The validator limits what is typed to ASCII letters and digits. QLineEdit does not validate
    // setText, so a stored name with other characters is still shown as it is.
    m_editName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")), m_editName));
}

// The delegate is a member and dies right after this body, while the tree is a child widget that
// the QWidget base deletes later. Detaching it here keeps the two apart.
AddCruiseTaskDialog::~AddCruiseTaskDialog()
{
    // The delegate goes before the view that paints with it.
    m_tree->setItemDelegate(nullptr);
}

// Builds and connects the widgets without reading m_view; the values come in afterwards through
// InitParam.
void AddCruiseTaskDialog::Init()
{
    auto *box = new QVBoxLayout(this);
    box->setSpacing(4);
    box->setContentsMargins(4, 0, 4, 0);
    auto *row1 = new QHBoxLayout;
    m_tree = new CruiseTaskTree(this);
    m_treeProxy = new ydTreeModelProxy(true, this);
    m_treeProxy->setFilterMode(kTreeFilterMode);
    // Without a shared tree model the proxy has no source and the tree simply stays empty.
    if (ydTreeModel *tree = ydTreeModel::instance())
        m_treeProxy->setSourceModel(tree);
    m_treeProxy->setDynamicSortFilter(true);
    m_treeProxy->update();
    m_tree->setProxy(m_treeProxy);
    m_treeDelegate = std::make_unique<YdPreviewModelDelege>(0);
    m_tree->setItemDelegate(m_treeDelegate.get());
    // This has to follow setProxy, since setting a model drops the expanded state. Depth 1 opens
    // the top rows and their children, so three levels show.
    m_tree->expandToDepth(1);
    row1->addWidget(m_tree, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    auto *ctr = new QFrame(this);
    ctr->setObjectName(QStringLiteral("m_pFramCtr"));
    ctr->setMinimumHeight(64);
    ctr->setFrameShape(QFrame::StyledPanel);
    ctr->setFrameShadow(QFrame::Raised);
    auto *ctrRow = new QHBoxLayout(ctr);
    ctrRow->setContentsMargins(24, 0, 20, 0);
    m_labName = new QLabel(languageText(altNewPlanTitles() ? 742 : 718), ctr);
    m_labName->setObjectName(QStringLiteral("m_pLanName"));
    m_editName = new ydBaseLineEdit(ctr);
    m_editName->setObjectName(QStringLiteral("m_pEditName"));
    m_labTime = new QLabel(languageText(719), ctr);
    m_labTime->setObjectName(QStringLiteral("m_pLabTime"));
    m_editTime = new ydBaseLineEdit(ctr);
    m_editTime->setObjectName(QStringLiteral("m_pEditTime"));
    // The validator cannot keep out every bad time: 3 is accepted as the unfinished start of 30,
    // and an empty field passes as unfinished too. OnSaveBtnClick therefore checks again.
    m_editTime->setValidator(new QIntValidator(kMinTime, kMaxTime, m_editTime));
    m_editTime->setToolTip(QStringLiteral("5~300"));
    m_btnLayout = new YdClientSvgPushBtn(ctr);
    m_btnLayout->setObjectName(QStringLiteral("m_pBtnLayout"));
    m_btnLayout->setImage(imagePath(QStringLiteral("preview/Clip")), QString(), 4, 2);
    m_btnLayout->setIconSize(QSize(48, 48));
    ctrRow->addWidget(m_labName);
    ctrRow->addWidget(m_editName);
    ctrRow->addStretch(1);
    ctrRow->addWidget(m_labTime);
    ctrRow->addWidget(m_editTime);
    ctrRow->addStretch(1);
    ctrRow->addWidget(m_btnLayout);
    right->addWidget(ctr);
    m_screen = new YdViewScreen(this);
    m_screen->setObjectName(QStringLiteral("m_pViewScreen"));
    m_screen->setMinimumSize(800, 610);
    m_screen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Capturing the dialog is fine for as long as the callback lives, because the tree that holds
    // it and the screen it asks are both the dialog's children.
    m_tree->streamOf = [this](const ydChannelData *ch) { return m_screen->streamOf(ch); };
    right->addWidget(m_screen, 1);
    row1->addLayout(right, 4);
    box->addLayout(row1, 1);
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(12);
    row2->setContentsMargins(-1, 16, 20, 16);
    row2->addStretch(1);
    m_btnCancel = new QToolButton(this);
    m_btnCancel->setText(languageText(28));
    m_btnSave = new QToolButton(this);
    m_btnSave->setText(languageText(221));
    for (QToolButton *b : {m_btnCancel, m_btnSave}) {
        b->setMinimumSize(100, 25);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setObjectName(QStringLiteral("CruisePlanBtn"));
        row2->addWidget(b);
    }
    box->addLayout(row2);

    m_layoutMenu = new YdVideoScreenLayoutMenu(this);
    // As a popup the menu closes on a click outside it and is placed in global coordinates, which
    // is what showLayoutMenu passes.
    m_layoutMenu->setWindowFlags(Qt::Popup);
    m_layoutMenu->setMaxWindowNum(32);
    connect(m_tree->mainAllAction(), &QAction::triggered, this, &AddCruiseTaskDialog::mainStreamAll);
    connect(m_tree->subAllAction(), &QAction::triggered, this, &AddCruiseTaskDialog::subStreamAll);
    connect(m_btnLayout, &QPushButton::clicked, this, &AddCruiseTaskDialog::showLayoutMenu);
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this, &AddCruiseTaskDialog::switchScreenLayout);
    connect(m_btnSave, &QToolButton::clicked, this, &AddCruiseTaskDialog::OnSaveBtnClick);
    connect(m_btnCancel, &QToolButton::clicked, this, &AddCruiseTaskDialog::OnCancelBtnClick);
    connect(m_screen, &YdViewScreen::ChangeScreenLayoutRequest, this, &AddCruiseTaskDialog::fitLayoutToChannels);
}

void AddCruiseTaskDialog::InitParam()
{
    YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance();
    m_layoutIndex = m_view->ScreenIndex;
    // A stored index that the layout manager does not know falls back to layout 0.
    if (!layouts->layoutAt(m_layoutIndex))
        m_layoutIndex = 0;
    m_screen->setScreenLayout(layouts->layoutAt(m_layoutIndex));
    m_editTime->setText(QString::number(m_view->Time));
    m_editName->setText(m_view->Name);
    // The view maps a window number to a channel id and a stream; this map turns it round to
    // channel and window. A channel stored for two windows keeps the one met last, and ids that no
    // longer resolve to a channel are skipped.
    QMap<ydChannelData *, int> windows;
    for (auto it = m_view->channels.cbegin(); it != m_view->channels.cend(); ++it) {
        ydChannelData *ch = editorEnv()->findChannelById(it.value().first);
        if (!ch)
            continue;
        m_screen->setStreamOf(ch, int(it.value().second));
        windows[ch] = int(it.key());
    }
    m_screen->bindChannelsAt(windows);
}

// Tour mode is the default and there is no way back to it, so this belongs right after
// construction, as previewtreelist::openEditor does it.
void AddCruiseTaskDialog::setTreeMode()
{
    m_tourMode = false;
    m_labTime->hide();
    m_editTime->hide();
}

void AddCruiseTaskDialog::showLayoutMenu()
{
    // Lines up the right edges of menu and button: with the button's right edge at x = 1000 and a
    // menu 200 wide, the menu starts at x = 800. It opens 48 below the button's top.
    const QPoint topRight = m_btnLayout->mapToGlobal(QPoint(m_btnLayout->width(), 0));
    m_layoutMenu->move(topRight.x() - m_layoutMenu->width(), topRight.y() + 48);
    m_layoutMenu->show();
}

// The index and the screen's layout change together, because the index is what a save stores. An
// index without a layout leaves both as they were.
void AddCruiseTaskDialog::switchScreenLayout(int index)
{
    if (index == m_layoutIndex)
        return;
    YdVideoScreenLayout *layout = YdVideoScreenLayoutManager::instance()->layoutAt(index);
    if (!layout)
        return;
    m_layoutIndex = index;
    m_screen->setScreenLayout(layout);
}

// Takes the first layout with enough windows: 5 channels give index 2 (6 windows), 10 give index 5
// and never 6, and 11 give index 7 (13 windows). More than 32 match nothing and leave
// kLargestLayout.
void AddCruiseTaskDialog::fitLayoutToChannels(int count)
{
    int i = kLargestLayout;
    for (int k = 0; k < windowCounts().size(); ++k)
        if (windowCounts().at(k) >= count) {
            i = k;
            break;
        }
    if (i == m_layoutIndex)
        return;
    m_layoutIndex = i;
    m_screen->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(i));
}

// Works on the current row, which contextMenuEvent has set to the group whose menu is open.
void AddCruiseTaskDialog::setGroupStream(int type)
{
    ydItemData *item = m_tree->itemAt(m_tree->currentIndex());
    if (!item || item->itemType() != YdItemType::Group)
        return;
    for (ydChannelData *ch : editorEnv()->channelsOfGroup(item->id()))
        m_screen->setStreamOf(ch, type);
}

void AddCruiseTaskDialog::mainStreamAll() { setGroupStream(0); }
void AddCruiseTaskDialog::subStreamAll() { setGroupStream(1); }

bool AddCruiseTaskDialog::isModified() const
{
    if (m_editName->text() != m_view->Name || m_layoutIndex != m_view->ScreenIndex)
        return true;
    // The time counts in tour mode only, as the field is hidden otherwise. An empty field reads as
    // 0, which differs from any stored time of 5 to 300 and so counts as a change.
    if (m_tourMode && m_editTime->text().toInt() != m_view->Time)
        return true;
    ViewChannelMap now;
    m_screen->collectChannels(now);
    // A channel moved to another window is a change too.
    return now != m_view->channels;
}

// Each failed check shows its message and returns with the dialog open and the caller's view
// untouched; nothing is written before all checks of the mode have passed.
void AddCruiseTaskDialog::OnSaveBtnClick()
{
    const QString name = m_editName->text();
    if (name.isEmpty()) {
        editorEnv()->showMessage(languageText(534), false);
        return;
    }
    if (m_tourMode) {
        // No exception is made for the view's own name here, so a caller that alters a task has to
        // leave that name out of setExistingNames.
        if (m_existingNames.contains(name)) {
            editorEnv()->showMessage(languageText(283), false);
            return;
        }
        if (m_editTime->text().isEmpty()) {
            editorEnv()->showMessage(languageText(535), false);
            return;
        }
        bool ok = false;
        const int t = m_editTime->text().toInt(&ok);
        if (!ok || t < kMinTime || t > kMaxTime) {
            editorEnv()->showMessage(languageText(2582), false);
            return;
        }
    } else {
        // Names in use may include the view's own, so an unchanged name passes without the lookup.
        if (name != m_view->Name && nameListContains(m_view->namesInUse, name)) {
            editorEnv()->showMessage(languageText(1257), false);
            return;
        }
    }
    ViewChannelMap channels;
    m_screen->collectChannels(channels);
    if (!m_tourMode) {
        // The name the view came in with tells the cases apart: empty means a new view (1),
        // anything else a changed one (3). It has to be read before the name is overwritten below.
        const int type = m_view->Name.isEmpty() ? 1 : 3;
        // The receiver of sigInform takes over the item; previewtreelist::addoralter hands it to
        // its model or deletes it.
        auto *item = new ydTreeItem;
        item->Name = name;
        item->ScreenIndex = m_layoutIndex;
        item->channels = channels;
        emit sigInform(item, type);
        emit doneRequest(0, m_view);
    }
    m_view->Name = name;
    if (m_tourMode)
        m_view->Time = m_editTime->text().toInt();
    m_view->ScreenIndex = m_layoutIndex;
    m_view->channels = channels;
    emit doneRequest(1, m_view);
}

void AddCruiseTaskDialog::OnCancelBtnClick()
{
    // The question appears only when something has changed; declining it keeps the dialog open
    // with all edits.
    if (isModified() && !askConfirm(languageText(536), languageText(309), this))
        return;
    emit doneRequest(-1, nullptr);
}
