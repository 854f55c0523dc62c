/*
 * Shows the plans of the YdCruisePlans registry as rows and turns clicks on them into registry
 * calls. m_plans ties a row widget to its plan; the registry owns the plan, the list only points
 * to it. Adding, renaming and deleting go to the registry first, and the row changes only when
 * that call succeeds. The rows report through signals and an event filter, and the list passes
 * check changes on as StateChangeReq.
 */
#include "ydcruiseplanlist.h"

#include "language_text.h"
#include "outside_text.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcruiseplans.h"
#include "ydmodifynamedialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {
constexpr int kShownNameLength = 22;
// 19 characters plus three dots make 22 again: a name of 22 is shown whole, one of 23 loses its
// last four characters to the dots.
constexpr int kCutNameLength = 19;
void toastInUse() { YdPreviewEnv::instance()->showMessage(languageText(1195), false); }
} // namespace

// ---- one row -----------------------------------------------------------------------

YdCruisePlanListItem::YdCruisePlanListItem(const QString &name, QListWidgetItem *item, QWidget *parent, bool isDefault)
    : QWidget(parent), m_item(item), m_default(isDefault)
{
    setObjectName(QStringLiteral("YdCruisePlanListItem"));
    resize(190, 30);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(12, 0, 8, 0);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("m_pChkSel"));
    m_check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("label"));
    m_mark->setMaximumSize(13, 13);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("m_pLabName"));
    m_modify = new YdClientSvgPushBtn(this);
    m_modify->setObjectName(QStringLiteral("m_pBtnModify"));
    m_modify->setMaximumWidth(20);
    m_modify->setIconSize(QSize(20, 20));
    m_modify->setImage(imagePath(QStringLiteral("Equipmentmanagement/Edit")), QString(), 4, 0);
    m_modify->hide();
    row->addWidget(m_check);
    row->addWidget(m_mark);
    row->addWidget(m_name, 1);
    row->addWidget(m_modify);
    m_check->setVisible(!isDefault);
    m_mark->setVisible(isDefault);
    setName(name);
    connect(m_check, &QCheckBox::stateChanged, this, &YdCruisePlanListItem::stateChangeReq);
    // Sends no row pointer; ModifyItemRsp then takes the row from sender().
    connect(m_modify, &QPushButton::clicked, this, [this] { emit modifyItemReq(nullptr); });
}

void YdCruisePlanListItem::setName(const QString &name)
{
    // The tooltip gets the full name, since the label may show a cut one.
    setToolTip(plainToolTip(name));
    setPlainLabelText(m_name, name.size() <= kShownNameLength ? name : name.left(kCutNameLength) + QStringLiteral("..."));
}

// The default plan's row never counts as checked, which keeps it out of deleteCheckedPlans.
bool YdCruisePlanListItem::isChecked() const { return !m_default && m_check->isChecked(); }

void YdCruisePlanListItem::setChecked(bool checked)
{
    if (!m_default)
        m_check->setChecked(checked);
}

void YdCruisePlanListItem::setModifyButtonVisible(bool visible) { m_modify->setVisible(visible); }

// ---- the list ----------------------------------------------------------------------

YdCruisePlanList::YdCruisePlanList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("m_pCruiseSettingList"));
    setViewMode(QListView::ListMode);
    for (YdCruisePlan *plan : YdCruisePlans::instance()->plans)
        m_plans.insert(addPlanRow(plan->Name, plan->bDefault), plan);
}

YdCruisePlanListItem *YdCruisePlanList::addPlanRow(const QString &name, bool isDefault)
{
    auto *item = new QListWidgetItem(this);
    item->setSizeHint(QSize(0, 30));
    auto *row = new YdCruisePlanListItem(name, item, this, isDefault);
    connect(row, &YdCruisePlanListItem::modifyItemReq, this, &YdCruisePlanList::ModifyItemRsp, Qt::UniqueConnection);
    connect(row, &YdCruisePlanListItem::stateChangeReq, this, &YdCruisePlanList::StateChangeReq, Qt::UniqueConnection);
    // The row widget covers its list item and receives the mouse events itself, so the list has to
    // watch it to select, rename and show the edit button.
    row->installEventFilter(this);
    setItemWidget(item, row);
    return row;
}

YdCruisePlanListItem *YdCruisePlanList::rowWidget(int r) const
{
    return qobject_cast<YdCruisePlanListItem *>(itemWidget(item(r)));
}

YdCruisePlan *YdCruisePlanList::currentPlan() const
{
    auto *row = qobject_cast<YdCruisePlanListItem *>(itemWidget(currentItem()));
    // Without a current row the cast gives null, and so does this function.
    return row ? m_plans.value(row) : nullptr;
}

bool YdCruisePlanList::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<YdCruisePlanListItem *>(watched);
    if (row && isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            setCurrentItem(row->listItem());
        else if (event->type() == QEvent::MouseButtonDblClick &&
                 static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ModifyItemRsp(row);
        else if (event->type() == QEvent::Enter)
            row->setModifyButtonVisible(true);
        else if (event->type() == QEvent::Leave)
            row->setModifyButtonVisible(false);
    }
    // The events are only observed here; the base class still decides whether they go on to the
    // row.
    return QListWidget::eventFilter(watched, event);
}

void YdCruisePlanList::addPlan()
{
    QStringList names;
    for (YdCruisePlan *p : YdCruisePlans::instance()->plans)
        names << p->Name;
    const QString name = YdModifyNameDialog::ask(languageText(altNewPlanTitles() ? 1253 : 537), names, QString(), this);
    if (name.isNull())
        return;
    auto *plan = new YdCruisePlan;
    plan->Name = name;
    // Until the registry accepts the plan it belongs to this function, hence the delete on
    // failure.
    if (!YdCruisePlans::instance()->addPlan(plan)) {
        delete plan;
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        return;
    }
    m_plans.insert(addPlanRow(plan->Name, false), plan);
}

void YdCruisePlanList::ModifyItemRsp(YdCruisePlanListItem *itemWidget)
{
    // A double click passes the row directly, because sender() would not be the row there; the
    // edit button passes null and relies on sender().
    YdCruisePlanListItem *row = itemWidget ? itemWidget : qobject_cast<YdCruisePlanListItem *>(sender());
    YdCruisePlan *plan = m_plans.value(row);
    if (!plan)
        return;
    if (YdCruisePlans::planInUse(plan->ID)) {
        toastInUse();
        return;
    }
    // The plan's own name is left out of the list, so that it does not count as taken by another
    // plan.
    QStringList others;
    for (YdCruisePlan *p : YdCruisePlans::instance()->plans)
        if (p != plan)
            others << p->Name;
    const QString name = YdModifyNameDialog::ask(languageText(142), others, plan->Name, this);
    // A cancelled dialog and an unchanged name both end here without a write.
    if (name.isNull() || name == plan->Name)
        return;
    if (!YdCruisePlans::instance()->renamePlan(plan, name)) {
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        return;
    }
    row->setName(name);
}

// Stops at the first checked plan that a tour is running, so one toast appears however many are in
// use. Ask this before deleteCheckedPlans, which does not test for running tours itself.
bool YdCruisePlanList::canDeleteChecked() const
{
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it)
        if (it.key()->isChecked() && YdCruisePlans::planInUse(it.value()->ID)) {
            toastInUse();
            return false;
        }
    return true;
}

void YdCruisePlanList::deleteCheckedPlans()
{
    // Works on a copy of the keys, because the loop removes entries from m_plans.
    const QList<YdCruisePlanListItem *> rows = m_plans.keys();
    for (YdCruisePlanListItem *row : rows) {
        if (!row->isChecked())
            continue;
        if (!YdCruisePlans::instance()->deletePlan(m_plans.value(row)->ID)) {
            YdPreviewEnv::instance()->showMessage(languageText(2769), false);
            // One refused delete keeps its row and its plan; the remaining checked rows are still
            // tried.
            continue;
        }
        // deletePlan has destroyed the plan object, so the entry pointing to it must go at once.
        m_plans.remove(row);
        QPointer<YdCruisePlanListItem> guard(row);
        // takeItem only detaches the item and leaves its deletion to the caller. The guard tells
        // whether the row widget went with it; if not, it is deleted later.
        delete takeItem(indexFromItem(row->listItem()).row());
        if (guard)
            guard->deleteLater();
    }
}

void YdCruisePlanList::setAllChecked(bool checked)
{
    // The default row ignores the call; a box whose state really changes emits StateChangeReq.
    for (YdCruisePlanListItem *row : m_plans.keys())
        row->setChecked(checked);
}
