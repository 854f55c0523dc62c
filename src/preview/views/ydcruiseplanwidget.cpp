/*
 * Shows the views of the selected plan as tiles and turns clicks on them into stored changes.
 * OnSelPlanChanged rebuilds the grid, makeTile adds one tile for each view, and the tiles' buttons
 * and mouse events lead to addTask, changeTask or deleteTask. These write through YdCruisePlans
 * first and touch the tiles only after that succeeds. The map m_tasks links a tile to its view and
 * the list m_order keeps the tiles' sequence, so both must change together. The grid owns its
 * tiles, but it neither owns the plan nor deletes a view once that is stored.
 */
#include "ydcruiseplanwidget.h"

#include "addcruisetaskdialog.h"
#include "bounded_picture.h"
#include "dialog_base.h"
#include "item_icons.h"
#include "language_text.h"
#include "outside_text.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydclientsvgpushbtn.h"
#include "ydcruiseplans.h"
#include "ydflowlayout.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
constexpr int kTaskLimit = 16;
constexpr int kLargeTaskLimit = 64;

// A file that yields no image gives a null pixmap rather than an error, so callers test isNull()
// where it matters.
QPixmap loadPicture(const QString &path)
{
    return QPixmap::fromImage(boundedpicture::readFile(path, "cruise picture"));
}
} // namespace

// ---- one tile -------------------------------------------------------------------

YdCruiseTaskWidget::YdCruiseTaskWidget(const QString &picturePath, bool showBottomBar, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("YdCruiseTaskWidget"));
    resize(165, 127);
    auto *box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    // The picture takes all the height the bottom bar leaves; with the bar hidden, as on the add
    // tile, it can fill the whole 165 x 127.
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("m_pLabPic"));
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_picture->setMinimumSize(0, 0);
    m_picture->setPixmap(loadPicture(picturePath));
    box->addWidget(m_picture);
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("m_pFrameBottom"));
    bottom->setMinimumHeight(35);
    bottom->setFrameShape(QFrame::StyledPanel);
    bottom->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(8, 0, 6, 0);
    m_name = new QLabel(bottom);
    m_name->setObjectName(QStringLiteral("m_pLabName"));
    m_name->setMaximumWidth(100);
    m_modify = new YdClientSvgPushBtn(bottom);
    m_modify->setObjectName(QStringLiteral("m_pBtnModify"));
    m_delete = new YdClientSvgPushBtn(bottom);
    m_delete->setObjectName(QStringLiteral("m_pBtnDel"));
    m_modify->setImage(imagePath(QStringLiteral("Equipmentmanagement/Edit")), QString(), 4, 0);
    m_delete->setImage(imagePath(QStringLiteral("Equipmentmanagement/delete")), QString(), 4, 0);
    for (YdClientSvgPushBtn *b : {m_modify, m_delete}) {
        b->setMaximumWidth(20);
        b->setIconSize(QSize(20, 20));
    }
    row->addWidget(m_name);
    row->addStretch(1);
    row->addWidget(m_modify);
    row->addWidget(m_delete);
    box->addWidget(bottom);
    bottom->setVisible(showBottomBar);
    // Both buttons share one signal, true for modify and false for delete. The tile knows nothing
    // of its view; the grid finds that from the sender.
    connect(m_modify, &QPushButton::clicked, this, [this] { emit ModifyOrDelReq(true); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit ModifyOrDelReq(false); });
}

// Stretches the picture to the label's present size without keeping its proportions. A null pixmap
// is set as it is, which clears the old picture instead of scaling nothing.
void YdCruiseTaskWidget::setPicture(const QString &path)
{
    const QPixmap pm = loadPicture(path);
    m_picture->setPixmap(pm.isNull() ? pm : pm.scaled(m_picture->size(), Qt::IgnoreAspectRatio));
}

// Names of up to 12 characters show whole. A longer one is cut to 9 plus three dots, so 13
// characters also end up as 12 on the label, while the tooltip keeps the full name.
void YdCruiseTaskWidget::setName(const QString &name)
{
    setToolTip(plainToolTip(name));
    setPlainLabelText(m_name, name.size() <= 12 ? name : name.left(9) + QStringLiteral("..."));
}

void YdCruiseTaskWidget::fixPictureSize(const QSize &size) { m_picture->setFixedSize(size); }

// ---- the grid ----------------------------------------------------------------------

YdCruisePlanWidget::YdCruisePlanWidget(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_flow = new YdFlowlayout(this, 22, 18, 18);
    m_addTile = new YdCruiseTaskWidget(imagePath(QStringLiteral("cruise/AddPlan"), true, QStringLiteral("png")), false,
                                       this);
    m_addTile->fixPictureSize(QSize(165, 127));
    // A skin without the add picture still shows what the tile does.
    if (m_addTile->pictureLabel()->pixmap(Qt::ReturnByValue).isNull()) {
        m_addTile->pictureLabel()->setText(QStringLiteral("+ ") + languageText(720));
        m_addTile->pictureLabel()->setAlignment(Qt::AlignCenter);
        m_addTile->setFrameShape(QFrame::Box);
    }
    // The add tile has no button in use, so the filter is its only way to react to a click. It is
    // never entered in m_tasks, which is how the handlers tell it from a task tile.
    m_addTile->installEventFilter(this);
    m_flow->addWidget(m_addTile);
    // Queued because deletion starts in the clicked handler of the tile's own delete button: the
    // tile must outlive that signal, so it is destroyed only when control is back in the event
    // loop.
    connect(this, &YdCruisePlanWidget::removeTaskWidget, this, [](QWidget *w) {
        w->setParent(nullptr);
        delete w;
    }, Qt::QueuedConnection);
}

// The setting is read at each call, and without it the smaller limit holds.
int YdCruisePlanWidget::taskLimit()
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/largeTourPlans"), false) ? kLargeTaskLimit
                                                                                             : kTaskLimit;
}

// The list is needed beside the map because QMap sorts by its keys, here tile addresses, which say
// nothing about the sequence of the tasks.
QList<YdCruiseTaskWidget *> YdCruisePlanWidget::taskTiles() const { return m_order; }

// Lasts only until the next OnSelPlanChanged, which shows or hides the add tile by itself.
void YdCruisePlanWidget::setAddBtnVisble(bool visible) { m_addTile->setVisible(visible); }

// Expects a view that already belongs to the current plan, and only borrows it. The tile goes to
// the end of the layout and of m_order, so calling this in the plan's sequence keeps both alike.
YdCruiseTaskWidget *YdCruisePlanWidget::makeTile(YdView *task)
{
    auto *tile = new YdCruiseTaskWidget(cruiseIconPath(task->ScreenIndex), true, this);
    connect(tile, &YdCruiseTaskWidget::ModifyOrDelReq, this, &YdCruisePlanWidget::ModifyOrDelRsp, Qt::UniqueConnection);
    tile->setName(task->Name);
    tile->installEventFilter(this);
    m_flow->addWidget(tile);
    m_tasks.insert(tile, task);
    m_order << tile;
    return tile;
}

// Drops all task tiles and builds new ones; the add tile stays. The views themselves are not
// deleted. The plan pointer is kept for later edits, so this must be called again, with another
// plan or null, before that plan is destroyed.
void YdCruisePlanWidget::OnSelPlanChanged(YdCruisePlan *plan)
{
    for (YdCruiseTaskWidget *tile : qAsConst(m_order)) {
        m_flow->removeWidget(tile);
        tile->setParent(nullptr);
        delete tile;
    }
    m_tasks.clear();
    m_order.clear();
    m_plan = plan;
    // Without a plan there is nothing to add to, so the grid ends up empty, without even the add
    // tile.
    if (!plan) {
        m_addTile->hide();
        return;
    }
    m_addTile->show();
    for (YdView *task : plan->views)
        makeTile(task);
}

// Tells the user as well as the caller, so a caller just returns on true. No plan counts as not in
// use; callers that need one check m_plan themselves.
bool YdCruisePlanWidget::refusedInUse() const
{
    if (!m_plan || !YdCruisePlans::planInUse(m_plan->ID))
        return false;
    YdPreviewEnv::instance()->showMessage(languageText(1195), false);
    return true;
}

// The add tile reacts to a single left press, a task tile to a left double click. A double click
// on the add tile matches neither branch, since it is not in m_tasks. The event is then passed to
// the base class, so the tile still receives it.
bool YdCruisePlanWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *tile = qobject_cast<YdCruiseTaskWidget *>(watched);
    const bool click = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Only a mouse event is looked at as one.
    if (tile && isEnabled() && click) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && tile == m_addTile)
            addTask();
        else if (event->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton && m_tasks.contains(tile))
            changeTask(tile);
    }
    return QFrame::eventFilter(watched, event);
}

// Relies on sender(), so it works only as a slot of a tile's signal; called directly it finds no
// tile and returns. The in-use check here is the one deleteTask depends on, as that method makes
// none itself.
void YdCruisePlanWidget::ModifyOrDelRsp(bool bMod)
{
    auto *tile = qobject_cast<YdCruiseTaskWidget *>(sender());
    if (!tile || !m_tasks.contains(tile) || refusedInUse())
        return;
    if (bMod)
        changeTask(tile);
    else
        deleteTask(tile);
}

// The new view belongs to this function until addView accepts it, so both ways out before that
// delete it. Its tile is made last, so a refused store leaves the grid as it was.
void YdCruisePlanWidget::addTask()
{
    if (!m_plan)
        return;
    // With a limit of 16, the sixteenth task is still accepted and the next attempt is refused,
    // before any editor opens.
    if (m_tasks.size() >= taskLimit()) {
        YdPreviewEnv::instance()->showMessage(languageText(538), false);
        return;
    }
    if (refusedInUse())
        return;
    // Starting values the editor shows for a new view; Time is the dwell in seconds, so 10 keeps
    // the view up for ten seconds.
    auto *view = new YdView;
    view->Time = 10;
    view->ScreenIndex = 1;
    auto *editor = new AddCruiseTaskDialog(view);
    editor->setExistingNames(m_plan->viewNames());
    Dialog_Base dlg(editor, languageText(539), this);
    if (dlg.exec() != 1) {
        delete view;
        return;
    }
    if (!YdCruisePlans::instance()->addView(m_plan, view)) {
        delete view;
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        return;
    }
    makeTile(view);
}

// Checks for a running tour itself because a double click arrives here without passing
// ModifyOrDelRsp.
void YdCruisePlanWidget::changeTask(YdCruiseTaskWidget *tile)
{
    if (refusedInUse())
        return;
    YdView *task = m_tasks.value(tile);
    // The editor works on a copy: the task changes only once it is stored.
    YdView edited(*task);
    // The editor holds a pointer to the copy, which is declared before the dialog and so is
    // destroyed after it.
    auto *editor = new AddCruiseTaskDialog(&edited);
    editor->setExistingNames(m_plan->viewNames(task));
    Dialog_Base dlg(editor, languageText(540), this);
    if (dlg.exec() != 1)
        return;
    if (!YdCruisePlans::instance()->changeView(task, edited)) {
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        return;
    }
    // Read back from the stored view, not from the copy, so the tile shows what the plan now
    // holds.
    tile->setPicture(cruiseIconPath(task->ScreenIndex));
    tile->setName(task->Name);
}

void YdCruisePlanWidget::deleteTask(YdCruiseTaskWidget *tile)
{
    if (!askConfirm(languageText(541), languageText(309), this))
        return;
    YdView *task = m_tasks.value(tile);
    if (!YdCruisePlans::instance()->deleteView(m_plan, task)) {
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        return;
    }
    // The tile leaves both containers at once although it lives on until the queued deletion. From
    // here on the contains() checks no longer take it for a task, so no late event can reach the
    // deleted view through it.
    m_tasks.remove(tile);
    m_order.removeAll(tile);
    m_flow->removeWidget(tile);
    tile->hide();
    emit removeTaskWidget(tile);
}
