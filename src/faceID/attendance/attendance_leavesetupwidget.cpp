#include "attendance_leavesetupwidget.h"

#include "language_text.h"
#include "skin_paths.h"
#include "ydattendancedelegates.h"
#include "ydcheckallheaderview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum LeaveTexts {
    kAdd = 720,
    kDelete = 54,
    kSearch = 475,
    kType = 481,
    kOperation = 760,
    kNewGroup = 1619,
    kNewType = 1620,
};

constexpr int kCentred = Qt::AlignCenter; // 132

QToolButton *toolButton(int text, const char *picture, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setText(languageText(text));
    b->setIcon(QIcon(imagePath(QLatin1String(picture))));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(60, 25);
    b->setFixedHeight(25);
    return b;
}

} // namespace

// ---- group list ----

int ydLeaveTypeListWidgetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_names.size();
}

QVariant ydLeaveTypeListWidgetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == NameRole)
        return m_names.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    return {};
}

bool ydLeaveTypeListWidgetModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!index.isValid() || index.row() >= m_names.size())
        return false;
    m_names[index.row()] = value.toString();
    emit closeEditor(index.row());
    emit dataChanged(index, index);
    return true;
}

void ydLeaveTypeListWidgetModel::appendGroup(const QString &name)
{
    beginResetModel();
    m_names.append(name);
    endResetModel();
}

void ydLeaveTypeListWidgetModel::removeGroup(int row)
{
    beginResetModel();
    if (row >= 0 && row < m_names.size())
        m_names.removeAt(row);
    endResetModel();
}

QString ydLeaveTypeListWidgetModel::getText(int row) const
{
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

void ydLeaveTypeListWidgetModel::refreshRows()
{
    if (!m_names.isEmpty())
        emit dataChanged(index(0), index(m_names.size() - 1));
}

// ---- type table ----

int ydLeaveTypeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_types.size(); }

int ydLeaveTypeModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant ydLeaveTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_types.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (role == Qt::DisplayRole && index.column() == 1)
        return m_types.at(index.row());
    if (role == CheckRole && index.column() == 0)
        return m_checked.contains(index.row());
    return {};
}

QVariant ydLeaveTypeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 1: return languageText(kType);
    case 2: return languageText(kOperation);
    default: return QString();
    }
}

Qt::ItemFlags ydLeaveTypeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ydLeaveTypeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!value.isValid() || !index.isValid() || index.row() >= m_types.size())
        return false;
    if (role == CheckRole && index.column() == 0) {
        if (value.toBool())
            m_checked.append(index.row());
        else
            m_checked.removeOne(index.row());
        updateCheckState();
        beginResetModel();
        endResetModel();
        return true;
    }
    if (role == Qt::DisplayRole && index.column() == 1) {
        m_types[index.row()] = value.toString();
        return true;
    }
    return false;
}

void ydLeaveTypeModel::appendType(const QString &name)
{
    beginResetModel();
    m_types.append(name);
    endResetModel();
}

void ydLeaveTypeModel::setDataList(const QStringList &names)
{
    beginResetModel();
    m_types = names;
    m_checked.clear();
    endResetModel();
    emit changeCheckBox(Qt::Unchecked);
    emit deleteBtnEnableSig(false);
}

void ydLeaveTypeModel::removeCheckedTypes()
{
    QStringList names;
    for (int row : qAsConst(m_checked))
        names.append(m_types.value(row));
    for (const QString &n : qAsConst(names))
        m_types.removeOne(n);
    m_checked.clear();
    emit changeCheckBox(Qt::Unchecked);
    emit deleteBtnEnableSig(false);
    beginResetModel();
    endResetModel();
}

void ydLeaveTypeModel::updateCheckState()
{
    if (m_checked.isEmpty()) {
        emit changeCheckBox(Qt::Unchecked);
        emit deleteBtnEnableSig(false);
    } else if (m_checked.size() == m_types.size()) {
        emit changeCheckBox(Qt::Checked);
        emit deleteBtnEnableSig(true);
    } else {
        emit changeCheckBox(Qt::PartiallyChecked);
        emit deleteBtnEnableSig(true);
    }
}

void ydLeaveTypeModel::changeSubCheckBox(Qt::CheckState state)
{
    m_checked.clear();
    if (state == Qt::Checked)
        for (int i = 0; i < m_types.size(); ++i)
            m_checked.append(i);
    if (!m_types.isEmpty())
        emit dataChanged(index(0, 0), index(m_types.size() - 1, 0));
    emit deleteBtnEnableSig(state == Qt::Checked);
}

// ---- page ----

Attendance_LeaveSetupWidget::Attendance_LeaveSetupWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Attendance_LeaveSetupWidget"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);

    auto *left = new QVBoxLayout;
    auto *leftTools = new QHBoxLayout;
    m_BtnGroupAdd = toolButton(kAdd, "Equipmentmanagement/AddDevice", this);
    m_BtnGroupDel = toolButton(kDelete, "Equipmentmanagement/DeleteDevice", this);
    leftTools->addWidget(m_BtnGroupAdd);
    leftTools->addWidget(m_BtnGroupDel);
    leftTools->addStretch();
    left->addLayout(leftTools);
    m_LinEditSearch = new QLineEdit(this);
    m_LinEditSearch->setPlaceholderText(languageText(kSearch));
    m_LinEditSearch->hide();
    left->addWidget(m_LinEditSearch);
    m_GroupView = new QListView(this);
    m_GroupView->setMinimumWidth(250);
    m_GroupView->setMouseTracking(true);
    m_groupModel = new ydLeaveTypeListWidgetModel(this);
    m_groupDelegate = new ydLeaveTypeListWidgetDelegate(this);
    m_GroupView->setModel(m_groupModel);
    m_GroupView->setItemDelegate(m_groupDelegate);
    left->addWidget(m_GroupView);
    root->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *rightTools = new QHBoxLayout;
    m_BtnChirdAdd = toolButton(kAdd, "Equipmentmanagement/AddDevice", this);
    m_BtnChirdDel = toolButton(kDelete, "Equipmentmanagement/DeleteDevice", this);
    m_BtnChirdAdd->setEnabled(false);
    m_BtnChirdDel->setEnabled(false);
    rightTools->addWidget(m_BtnChirdAdd);
    rightTools->addWidget(m_BtnChirdDel);
    rightTools->addStretch();
    right->addLayout(rightTools);
    m_ChirdView = new QTableView(this);
    m_typeModel = new ydLeaveTypeModel(this);
    m_typeDelegate = new ydLeaveTypeDelegate(this);
    m_header = new YdLeaveTypeHeaderView(Qt::Horizontal, m_ChirdView);
    m_ChirdView->setModel(m_typeModel);
    m_ChirdView->setHorizontalHeader(m_header);
    m_ChirdView->setItemDelegate(m_typeDelegate);
    m_ChirdView->verticalHeader()->hide();
    m_ChirdView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ChirdView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ChirdView->setShowGrid(false);
    m_ChirdView->setFocusPolicy(Qt::NoFocus);
    m_ChirdView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ChirdView->setAlternatingRowColors(true);
    m_ChirdView->setMouseTracking(true);
    m_header->setSectionResizeMode(QHeaderView::Stretch);
    m_header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_header->resizeSection(0, 50);
    right->addWidget(m_ChirdView);
    root->addLayout(right, 1);

    connect(m_BtnGroupAdd, &QToolButton::clicked, this, &Attendance_LeaveSetupWidget::addGroup);
    connect(m_BtnGroupDel, &QToolButton::clicked, this, &Attendance_LeaveSetupWidget::deleteGroup);
    connect(m_BtnChirdAdd, &QToolButton::clicked, this, [this] { m_typeModel->appendType(languageText(kNewType)); });
    connect(m_BtnChirdDel, &QToolButton::clicked, m_typeModel, &ydLeaveTypeModel::removeCheckedTypes);
    connect(m_groupDelegate, &ydLeaveTypeListWidgetDelegate::getCurrentIndex, this,
            [this](const QModelIndex &index) { setTypeData(index); });
    connect(m_groupDelegate, &ydLeaveTypeListWidgetDelegate::updateListWidget, m_groupModel,
            &ydLeaveTypeListWidgetModel::refreshRows);
    connect(m_groupDelegate, &ydLeaveTypeListWidgetDelegate::openPersistentEditorReq, this,
            &Attendance_LeaveSetupWidget::openGroupEditor);
    connect(m_groupDelegate, &ydLeaveTypeListWidgetDelegate::closeEditor, this,
            &Attendance_LeaveSetupWidget::closeGroupEditors);
    connect(m_groupModel, &ydLeaveTypeListWidgetModel::closeEditor, this, [this](int row) {
        const QModelIndex i = m_groupModel->index(row);
        if (m_GroupView->isPersistentEditorOpen(i))
            m_GroupView->closePersistentEditor(i);
        m_editedRows.removeAll(row);
    });
    connect(m_typeModel, &ydLeaveTypeModel::changeCheckBox, m_header, &YdCheckAllHeaderView::onCheckStateChangeToTable);
    connect(m_header, &YdCheckAllHeaderView::checkStateChange, m_typeModel, &ydLeaveTypeModel::changeSubCheckBox);
    connect(m_typeModel, &ydLeaveTypeModel::deleteBtnEnableSig, m_BtnChirdDel, &QToolButton::setEnabled);
    connect(m_typeDelegate, &ydLeaveTypeDelegate::Modifyitemindex, this, [this](int row, int column) {
        const QModelIndex i = m_typeModel->index(row, column);
        m_ChirdView->openPersistentEditor(i);
        if (QWidget *editor = m_ChirdView->indexWidget(i))
            editor->setFocus();
    });
    connect(m_typeDelegate, &ydLeaveTypeDelegate::closeTypeEditor, this, [this](int row, int column) {
        const QModelIndex i = m_typeModel->index(row, column);
        if (m_ChirdView->isPersistentEditorOpen(i))
            m_ChirdView->closePersistentEditor(i);
    });
}

void Attendance_LeaveSetupWidget::setGroups(const QStringList &names, const QMap<QString, QStringList> &types)
{
    m_groupNames = names;
    m_groupTypes = types;
    for (const QString &n : names)
        if (!m_groupTypes.contains(n))
            m_groupTypes.insert(n, QStringList());
    if (!names.isEmpty())
        m_groupModel->setDataList(names);
}

void Attendance_LeaveSetupWidget::setTypeData(const QModelIndex &index, bool badd)
{
    if (badd && m_selected.isValid()) {
        const QString name = m_groupModel->getText(m_selected.row());
        // A renamed group leaves its entry under the name it had.
        if (!m_groupTypes.contains(name))
            m_groupTypes.remove(m_oldName);
        m_groupTypes[name] = m_typeModel->getDataList();
    }
    if (!index.isValid())
        return;
    const QString name = m_groupModel->getText(index.row());
    m_GroupView->setCurrentIndex(index);
    m_groupDelegate->setSelectedRow(index.row());
    m_BtnChirdAdd->setEnabled(true);
    m_typeModel->setDataList(m_groupTypes.value(name));
    m_selected = index;
}

void Attendance_LeaveSetupWidget::addGroup()
{
    const QString base = languageText(kNewGroup);
    QString candidate = base;
    int counter = 0;
    while (m_groupTypes.contains(candidate))
        candidate = base + QStringLiteral("(%1)").arg(++counter);
    m_groupTypes.insert(candidate, QStringList());
    m_groupNames.append(candidate);
    m_groupModel->appendGroup(candidate);
    setTypeData(m_groupModel->index(m_groupModel->rowCount() - 1), true);
}

void Attendance_LeaveSetupWidget::deleteGroup()
{
    const int row = m_GroupView->currentIndex().isValid() ? m_GroupView->currentIndex().row() : -1;
    const QString name = m_groupModel->getText(row);
    m_groupTypes.remove(name);
    if (row >= 0 && row < m_groupNames.size())
        m_groupNames.removeAt(row);
    m_groupModel->removeGroup(row);
    m_typeModel->setDataList(QStringList());
    m_selected = QModelIndex();
    const int count = m_groupModel->rowCount();
    QModelIndex next;
    // With no group current nothing is shown afterwards either.
    if (row >= 0 && row < count)
        next = m_groupModel->index(row);
    else if (row >= 0 && count > 0)
        next = m_groupModel->index(count - 1);
    if (!next.isValid())
        m_groupDelegate->setSelectedRow(-1);
    setTypeData(next, false);
}

void Attendance_LeaveSetupWidget::openGroupEditor(int row)
{
    m_oldName = m_groupModel->getText(row);
    for (int r : QList<int>(m_editedRows))
        if (r != row) {
            m_GroupView->closePersistentEditor(m_groupModel->index(r));
            m_editedRows.removeAll(r);
        }
    const QModelIndex i = m_groupModel->index(row);
    m_GroupView->openPersistentEditor(i);
    if (!m_editedRows.contains(row))
        m_editedRows.append(row);
    if (QWidget *editor = m_GroupView->indexWidget(i))
        editor->setFocus();
}

void Attendance_LeaveSetupWidget::closeGroupEditors()
{
    for (int r : qAsConst(m_editedRows)) {
        const QModelIndex i = m_groupModel->index(r);
        if (m_GroupView->isPersistentEditorOpen(i))
            m_GroupView->closePersistentEditor(i);
    }
    m_editedRows.clear();
}

QMap<QString, QStringList> Attendance_LeaveSetupWidget::groupTypes()
{
    const QString current = m_GroupView->currentIndex().data(ydLeaveTypeListWidgetModel::NameRole).toString();
    m_groupTypes[current] = m_typeModel->getDataList();
    QMap<QString, QStringList> rebuilt;
    for (const QString &n : qAsConst(m_groupNames))
        if (m_groupTypes.contains(n))
            rebuilt.insert(n, m_groupTypes.value(n));
    m_groupTypes = rebuilt;
    return rebuilt;
}

QStringList Attendance_LeaveSetupWidget::groupNames()
{
    QStringList names;
    for (int r = 0; r < m_groupModel->rowCount(); ++r)
        names.append(m_groupModel->getText(r));
    m_groupNames = names;
    return names;
}
