/*
 * Keeps a plan list, a check-all box and the selected plan's task grid in step. Check changes of
 * single rows arrive in StateChangeRsp, which keeps a running count in m_checked, and
 * showCheckState derives the box's state from that count. A change of row or of a plan leads to
 * onSelection, which passes the current plan to the grid and its name to the label. After a delete
 * the count is taken afresh from the rows that remain.
 */
#include "cruisesetting.h"

#include "language_text.h"
#include "outside_text.h"
#include "widget_dialogbase.h"
#include "ydcruiseplanlist.h"
#include "ydcruiseplans.h"
#include "ydcruiseplanwidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

CruiseSetting::CruiseSetting(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CruiseSetting"));
    resize(1020, 722);
    auto *root = new QHBoxLayout(this);
    root->setObjectName(QStringLiteral("horizontalLayout_2"));
    root->setSpacing(12);
    root->setContentsMargins(0, 0, 0, 0);

    auto *left = new QFrame(this);
    left->setObjectName(QStringLiteral("m_pCuriseLeftFrame"));
    left->setFrameShape(QFrame::StyledPanel);
    left->setFrameShadow(QFrame::Raised);
    auto *outer = new QVBoxLayout(left);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setSpacing(5);
    inner->setContentsMargins(0, 10, 0, 0);
    auto *strip = new QFrame(left);
    strip->setObjectName(QStringLiteral("frame"));
    strip->setMinimumHeight(30);
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setFrameShadow(QFrame::Raised);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setSpacing(0);
    stripRow->setContentsMargins(12, 0, 0, 0);
    m_chkAll = new QCheckBox(languageText(14), strip);
    m_chkAll->setObjectName(QStringLiteral("m_pChkAll"));
    stripRow->addWidget(m_chkAll);
    stripRow->addStretch(1);
    m_list = new YdCruisePlanList(left);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(8, 0, 8, 20);
    m_btnAdd = new QToolButton(left);
    m_btnAdd->setText(languageText(720));
    m_btnDel = new QToolButton(left);
    m_btnDel->setText(languageText(54));
    for (QToolButton *b : {m_btnAdd, m_btnDel}) {
        b->setMinimumSize(84, 24);
        b->setMaximumHeight(26);
        b->setIconSize(QSize(32, 32));
        b->setObjectName(QStringLiteral("CruisePlanBtn"));
        buttons->addWidget(b);
    }
    inner->addWidget(strip);
    inner->addWidget(m_list, 1);
    inner->addLayout(buttons);
    outer->addLayout(inner);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    right->setSpacing(0);
    right->setContentsMargins(0, 12, 12, 12);
    m_labName = new QLabel(this);
    m_labName->setObjectName(QStringLiteral("m_pLabCruiseName"));
    m_labName->setMinimumHeight(34);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    // Created without a parent because the scroll area takes ownership in setWidget.
    m_grid = new YdCruisePlanWidget;
    m_grid->setObjectName(QStringLiteral("m_pWidgetTask"));
    m_grid->setFrameShape(QFrame::StyledPanel);
    m_grid->setFrameShadow(QFrame::Raised);
    scroll->setWidget(m_grid);
    right->addWidget(m_labName);
    right->addWidget(scroll, 1);
    root->addWidget(left, 1);
    root->addLayout(right, 4);

    connect(m_list, &YdCruisePlanList::StateChangeReq, this, &CruiseSetting::StateChangeRsp);
    // The clicked signal comes from the user alone. A signal that also fires on setCheckState
    // would let showCheckState set off onCheckAll, and one unchecked row would then change all the
    // others.
    connect(m_chkAll, &QCheckBox::clicked, this, &CruiseSetting::onCheckAll);
    connect(m_btnDel, &QToolButton::clicked, this, &CruiseSetting::onDelete);
    connect(m_btnAdd, &QToolButton::clicked, m_list, &YdCruisePlanList::addPlan);
    connect(m_list, &QListWidget::currentRowChanged, this, &CruiseSetting::onSelection);
    // Having the page as context ends the connection when the page is destroyed, although the
    // plans object lives on. Operations other than 1 leave the right side alone.
    connect(YdCruisePlans::instance(), &YdCruisePlans::planOPReq, this, [this](qint64, QString, int op) {
        if (op == 1)
            onSelection();
    });
    // This comes after the connections so that selecting the first row runs onSelection and fills
    // the right side. With no plans there is nothing to add a task to, so the add button is
    // hidden.
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
    } else {
        m_labName->clear();
        m_grid->setAddBtnVisble(false);
    }
}

// With no current plan the grid is given null and the label is emptied.
void CruiseSetting::onSelection()
{
    YdCruisePlan *plan = m_list->currentPlan();
    m_grid->OnSelPlanChanged(plan);
    setPlainLabelText(m_labName, plan ? plan->Name : QString());
}

void CruiseSetting::StateChangeRsp(int state)
{
    // Counts one row per signal, and any state other than checked takes one off. The sum holds
    // only while each signal stands for a real change of one row.
    m_checked += state == Qt::Checked ? 1 : -1;
    showCheckState();
}

void CruiseSetting::showCheckState()
{
    // The default plan's row has no check box.
    int checkable = 0;
    for (int r = 0; r < m_list->count(); ++r)
        if (YdCruisePlanListItem *row = m_list->rowWidget(r))
            checkable += row->isDefault() ? 0 : 1;
    // Zero is tested first so that a list with just the default plan, where checkable is 0 as
    // well, shows an unchecked box. With 4 rows, one of them the default, checkable is 3: a count
    // of 2 gives the partial state and 3 the checked one.
    if (m_checked == 0)
        m_chkAll->setCheckState(Qt::Unchecked);
    else if (m_checked == checkable)
        m_chkAll->setCheckState(Qt::Checked);
    else
        m_chkAll->setCheckState(Qt::PartiallyChecked);
}

void CruiseSetting::onCheckAll(bool checked)
{
    // Showing the partial state makes a QCheckBox tristate for good, and a click on the unchecked
    // box then lands on partial with checked still true. Setting the state here skips that step.
    if (checked)
        m_chkAll->setCheckState(Qt::Checked);
    m_list->setAllChecked(checked);
}

void CruiseSetting::onDelete()
{
    if (!m_list->canDeleteChecked())
        return;
    // With nothing checked no question is asked.
    bool anyChecked = false;
    for (int r = 0; r < m_list->count(); ++r)
        if (YdCruisePlanListItem *row = m_list->rowWidget(r))
            anyChecked = anyChecked || row->isChecked();
    // A deleted plan takes its tasks along: ask first.
    if (anyChecked && !askConfirm(languageText(21), languageText(54), this))
        return;
    m_list->deleteCheckedPlans();
    // Rows whose delete was refused stay checked.
    m_checked = 0;
    // Counted from the rows, since deleted rows are gone without having been unchecked. If 3 were
    // checked and one delete was refused, the count becomes 1.
    for (int r = 0; r < m_list->count(); ++r)
        if (YdCruisePlanListItem *row = m_list->rowWidget(r))
            m_checked += row->isChecked() ? 1 : 0;
    showCheckState();
    // The plan name follows a renamed current plan too.
    onSelection();
}
