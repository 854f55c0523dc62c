/*
 * Shows the tree of saved views and folders and lets the user open, create, alter and delete them.
 * The context menu remembers the row it was opened on, and its entries act on that row and make it
 * m_current, the item a later save applies to. Views are edited in a working copy, m_workView, by
 * the view editor, whose result returns through addoralter while the dialog still runs. Changes to
 * the tree go through the model, and a change it turns down ends in the same message.
 */
#include "previewtreelist.h"

#include "addcruisetaskdialog.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewdrag.h"
#include "previewenv.h"
#include "previewmenurow.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydchangegroupname.h"
#include "ydpopupdialog.h"
#include "ydtreeviewmodel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {
YdPreviewEnv *treeEnv() { return YdPreviewEnv::instance(); }
} // namespace

// A null model selects the shared instance. The working view belongs to this widget and is freed
// in the destructor; each editor only borrows it.
previewtreelist::previewtreelist(QWidget *parent, ydTreeViewModel *model)
    : QTreeView(parent), m_model(model ? model : ydTreeViewModel::instance()), m_workView(new YdView)
{
    setObjectName(QStringLiteral("previewtreelist"));
    setTextElideMode(Qt::ElideMiddle);
    setModel(m_model);
    setFocusPolicy(Qt::NoFocus);
    header()->hide();
    m_menu = new ydPopMenuWidget(this);
    auto *group = new QActionGroup(m_menu);
    // The names are the keys prepareMenu uses to look up the actions. They have to match, since
    // operator[] on an unknown key would yield a null action.
    const struct {
        const char *name;
        int text;
        void (previewtreelist::*slot)();
    } entries[] = {
        {"open", 1857, &previewtreelist::OnTriggeredOpen},
        {"new", 1253, &previewtreelist::OnTriggeredNew},
        {"newgroup", 504, &previewtreelist::OnTriggeredNewGroup},
        {"alter", altNewPlanTitles() ? 919 : 2112, &previewtreelist::OnTriggeredAlter},
        {"delete", 54, &previewtreelist::OnTriggeredDelete},
    };
    for (const auto &e : entries) {
        // Rows of the page's menus: text only, 240 x 35.
        QAction *a = ydpreview::makeMenuRow(group, languageText(e.text), QSize(240, 35));
        m_menu->addAction(a);
        m_actions.insert(QLatin1String(e.name), a);
        connect(a, &QAction::triggered, this, e.slot);
    }
    expandAll();
    connect(this, &QTreeView::clicked, this, &previewtreelist::onTreeClicked);
    connect(this, &QTreeView::doubleClicked, this, &previewtreelist::onTreeDoubleClicked);
    // The model is reset on every change: show everything again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
    ydpreviewdrag::registerTreeDragSource(this);
}

previewtreelist::~previewtreelist() { delete m_workView; }

// Tells whether a remembered item is still in the model, since the tree can change while a dialog
// is open.
bool previewtreelist::containsItem(ydTreeItem *item) const { return item && m_model->contains(item); }

QAction *previewtreelist::menuAction(const QString &name) const { return m_actions.value(name); }

// Picks the entries by row: a view gets open, alter and delete; a folder below the top gets new,
// newgroup, alter and delete; a top folder (ParentID 0) gets just new and newgroup, and so does
// the empty space, where there is no item.
ydPopMenuWidget *previewtreelist::prepareMenu(const QModelIndex &index)
{
    // Kept because popup returns before an entry is chosen, so the slots need to know the row
    // later.
    m_menuIndex = index;
    ydTreeItem *item = m_model->itemOf(index);
    const bool folder = item && item->type != ydTreeItem::View;
    const bool top = folder && item->ParentID == 0;
    const bool view = item && !folder;
    m_actions["open"]->setVisible(view);
    m_actions["new"]->setVisible(!view);
    m_actions["newgroup"]->setVisible(!view);
    m_actions["alter"]->setVisible(view || (folder && !top));
    m_actions["delete"]->setVisible(view || (folder && !top));
    // Here the alter entry has one text for views and another for the rest, so it is set again
    // each time the menu opens.
    if (altNewPlanTitles())
        ydpreview::setMenuRowText(m_actions["alter"], languageText(view ? 919 : 2771));
    return m_menu;
}

void previewtreelist::contextMenuEvent(QContextMenuEvent *event)
{
    prepareMenu(indexAt(event->pos()))->popup(event->globalPos());
}

void previewtreelist::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

QMimeData *previewtreelist::dragPayload(const QModelIndex &index) const
{
    ydTreeItem *item = m_model->itemOf(index);
    // The caller owns the payload. Folders get one as well as views; null means there is no item
    // at that place.
    return item ? ydpreviewdrag::makeViewPayload(quint64(item->ID)) : nullptr;
}

void previewtreelist::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Uses the pressed row, as the pointer may have left it by now. A press on empty space gives
    // no payload and so no drag.
    const QModelIndex index = indexAt(m_pressPos);
    QMimeData *payload = dragPayload(index);
    if (!payload)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    const QPixmap pm(imagePath(QStringLiteral("model/ch_online")));
    if (!pm.isNull())
        drag->setPixmap(pm.scaledToWidth(20));
    drag->exec(Qt::MoveAction);
    // The release went to the drag loop, so the view has to be taken out of its pressed state by
    // hand.
    setState(NoState);
}

void previewtreelist::onTreeClicked(const QModelIndex &index) { m_current = m_model->itemOf(index); }

void previewtreelist::onTreeDoubleClicked(const QModelIndex &index)
{
    m_current = m_model->itemOf(index);
    // A double click on a folder makes it current but opens nothing.
    if (m_current && m_current->type != ydTreeItem::Folder)
        emit openview(m_current);
}

void previewtreelist::OnTriggeredOpen()
{
    ydTreeItem *item = m_model->itemOf(m_menuIndex);
    if (!item)
        return;
    m_current = item;
    emit openview(item);
}

void previewtreelist::refused() { treeEnv()->showMessage(languageText(2769), false); }

void previewtreelist::OnTriggeredNewGroup()
{
    // The menu on the empty space has no valid index; item 1 is the parent then.
    ydTreeItem *parentItem = m_menuIndex.isValid() ? m_model->itemOf(m_menuIndex) : m_model->itemById(1);
    if (!parentItem || parentItem->type == ydTreeItem::View)
        return;
    m_current = parentItem;
    const QString name = YdChangeGroupName::ask(languageText(504), QString(), m_model->names, parentItem->ID, this);
    // A null name means the question was given up, and nothing is created.
    if (name.isNull())
        return;
    auto *item = new ydTreeItem;
    item->type = ydTreeItem::Folder;
    item->Name = name;
    // The model keeps the item only when it accepts it; otherwise it is still owned here and has
    // to be deleted.
    if (!m_model->addItem(parentItem, item)) {
        delete item;
        refused();
    }
}

void previewtreelist::OnTriggeredNew()
{
    // Offered on the empty space below the tree too: the view goes into
    // the top folder there, as a new folder does.
    ydTreeItem *item = m_menuIndex.isValid() ? m_model->itemOf(m_menuIndex) : m_model->itemById(1);
    if (!item || item->type == ydTreeItem::View)
        return;
    m_current = item;
    m_workView->ID = 0;
    // The empty name is what marks the view as new: the editor reports type 1 for it and type 3
    // for a view that came with a name.
    m_workView->Name.clear();
    m_workView->channels.clear();
    m_workView->namesInUse = m_model->names;
    openEditor();
}

void previewtreelist::OnTriggeredAlter()
{
    ydTreeItem *item = m_model->itemOf(m_menuIndex);
    if (!item)
        return;
    m_current = item;
    if (item->type == ydTreeItem::Folder) {
        const QString name =
            YdChangeGroupName::ask(languageText(142), item->Name, m_model->names, item->ParentID, this);
        // Keeping the old name is not a rename, so the model is not asked and cannot refuse it.
        if (name.isNull() || name == item->Name)
            return;
        if (!m_model->renameItem(item, name))
            refused();
        return;
    }
    // The editor gets a copy, so cancelling leaves the tree's item as it was. The item itself
    // changes in addoralter, through changeView.
    m_workView->ID = item->ID;
    m_workView->Name = item->Name;
    m_workView->ScreenIndex = item->ScreenIndex;
    m_workView->channels = item->channels;
    m_workView->namesInUse = m_model->names;
    openEditor();
}

// Callers must have filled m_workView and set m_current first. The signal is connected before
// exec, because the save is reported while exec is still running.
void previewtreelist::openEditor()
{
    auto *editor = new AddCruiseTaskDialog(m_workView);
    editor->setTreeMode();
    connect(editor, &AddCruiseTaskDialog::sigInform, this, &previewtreelist::addoralter);
    Dialog_Base dlg(editor, languageText(altNewPlanTitles() ? 1253 : 537), this);
    dlg.exec();
}

// Takes ownership of item: every path either hands it to the model or deletes it. Type 3 changes
// the current view, type 2 asks for a name before adding, and other values add the item as it is.
void previewtreelist::addoralter(ydTreeItem *item, int type)
{
    if (!item)
        return;
    if (type == 3) {
        ydTreeItem *current = m_current;
        // The current item may have left the tree while the editor was open, so it is looked up
        // before the model touches it.
        const bool ok = current && containsItem(current) &&
                        m_model->changeView(current, item->Name, item->ScreenIndex, item->channels);
        // Deleted only after changeView has read its fields; the item serves as a carrier for the
        // new values here.
        delete item;
        if (!ok)
            refused();
        return;
    }
    if (type == 2) {
        if (!m_current || m_current->ID == 0 || m_current->type == ydTreeItem::View || !containsItem(m_current)) {
            treeEnv()->showMessage(languageText(2845), false);
            delete item;
            return;
        }
        const QString name =
            YdChangeGroupName::ask(languageText(1253), QString(), m_model->names, m_current->ParentID, this);
        if (name.isNull()) {
            delete item;
            return;
        }
        item->Name = name;
    }
    // A new view goes into the current folder.
    ydTreeItem *folder = m_current;
    // The editor leaves the type unset, so it is fixed here before the model sees the item.
    item->type = ydTreeItem::View;
    // The add is tried last, once the folder has passed the other tests. Whichever part fails, the
    // item was not taken over and is deleted once.
    if (!folder || folder->type == ydTreeItem::View || !containsItem(folder) || !m_model->addItem(folder, item)) {
        delete item;
        refused();
    }
}

void previewtreelist::OnTriggeredDelete()
{
    ydTreeItem *item = m_model->itemOf(m_menuIndex);
    // A top folder cannot be deleted, even if the slot is reached without the menu hiding the
    // entry.
    if (!item || item->ParentID == 0)
        return;
    m_current = item;
    if (!askConfirm(languageText(21), languageText(54), this))
        return;
    if (!m_model->removeItem(item)) {
        refused();
        return;
    }
    // The removed item must not stay current, or a later save would work with a stale pointer.
    // After a refusal it remains current.
    m_current = nullptr;
}
