#include "widget_syncipc_password.h"

#include "dialog_base.h"
#include "widgets_env.h"
#include "ydequipment.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {
constexpr int kTextPassword = 2824, kTextSameAsDevice = 2825, kTextCamerasTakePassword = 2827, kTextPromptTitle = 309;
constexpr int kTextOk = 715, kTextCancel = 28;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
} // namespace

// ---- model ----------------------------------------------------------------------

ydSyncIPCPasswordModel::ydSyncIPCPasswordModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int text : {106, 717, 736, 710, 832, 2338})
        m_headers << wText(text);
}

void ydSyncIPCPasswordModel::setDeviceList(const QList<YdEquipment *> &devices)
{
    beginResetModel();
    m_rows.clear();
    for (YdEquipment *e : devices) {
        m_rows << e;
        if (!e)
            continue;
        // Repaint the row's cells once its record is gone (queued: while
        // it is being destroyed the record must not be read).
        connect(
            e, &QObject::destroyed, this,
            [this] {
                for (int r = 0; r < m_rows.size(); ++r)
                    if (m_rows[r].isNull())
                        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
            },
            Qt::QueuedConnection);
    }
    endResetModel();
}

QModelIndex ydSyncIPCPasswordModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column, m_rows[row].data());
}

int ydSyncIPCPasswordModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydSyncIPCPasswordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ydSyncIPCPasswordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (role != Qt::DisplayRole)
        return QVariant();
    const YdEquipment *e = m_rows[index.row()].data();
    if (!e)
        return QVariant();
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return e->deviceName;
    case 2: return e->ipAddress;
    case 3: return e->macAddress.toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
    case 4: return e->deviceVersion;
    case 5: return e->manufacture;
    default: return QVariant();
    }
}

QVariant ydSyncIPCPasswordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    return QVariant();
}

// ---- dialog ---------------------------------------------------------------------

widget_syncIpc_password::widget_syncIpc_password(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("widget_syncIpc_password"));
    resize(400, 300);
    auto *grid = new QGridLayout(this);
    m_pLabActivationPwd = new QLabel(wText(kTextPassword), this);
    m_pLabActivationPwd->setObjectName(QStringLiteral("m_pLabActivationPwd"));
    m_pLineActivationPwd = new ydLineEdit(this);
    m_pLineActivationPwd->setObjectName(QStringLiteral("m_pLineActivationPwd"));
    m_pLineActivationPwd->setShowPasswordEnabled(true);
    m_pLineActivationPwd->setEchoMode(QLineEdit::Password);
    m_pChkActivation = new QCheckBox(wText(kTextSameAsDevice), this);
    m_pChkActivation->setObjectName(QStringLiteral("m_pChkActivation"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_pLabActivationPwd);
    top->addWidget(m_pLineActivationPwd, 1);
    top->addWidget(m_pChkActivation);
    grid->addLayout(top, 0, 0);
    m_model = new ydSyncIPCPasswordModel(this);
    m_ptableView = new QTableView(this);
    m_ptableView->setObjectName(QStringLiteral("m_ptableView"));
    m_ptableView->setModel(m_model);
    m_ptableView->verticalHeader()->hide();
    m_ptableView->setMouseTracking(true);
    m_ptableView->horizontalHeader()->setMouseTracking(true);
    m_ptableView->setFocusPolicy(Qt::NoFocus);
    m_ptableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ptableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ptableView->setAlternatingRowColors(true);
    m_ptableView->setShowGrid(false);
    grid->addWidget(m_ptableView, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOK = new QPushButton(wText(kTextOk), this);
    m_pBtnCancel = new QPushButton(wText(kTextCancel), this);
    for (QPushButton *b : {m_pBtnOK, m_pBtnCancel}) {
        b->setMinimumWidth(80);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 2, 0);
    connect(m_pChkActivation, &QCheckBox::stateChanged, this, &widget_syncIpc_password::setStateChanged);
    connect(m_pBtnOK, &QPushButton::clicked, this, &widget_syncIpc_password::onOKclicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &widget_syncIpc_password::onCancelClicked);
}

void widget_syncIpc_password::setDeviceList(const QList<YdEquipment *> &devices) { m_model->setDeviceList(devices); }

bool widget_syncIpc_password::isSyncChecked() const { return m_pChkActivation->isChecked(); }

QString widget_syncIpc_password::activationPassword() const
{
    return m_pChkActivation->isChecked() ? QString() : m_pLineActivationPwd->text();
}

void widget_syncIpc_password::onOKclicked() { emit doneRequest(1, nullptr); }

void widget_syncIpc_password::onCancelClicked() { emit doneRequest(-1, nullptr); }

bool widget_syncIpc_password::confirmSync(QWidget *parent)
{
    Dialog_Base frame(new widget_syncipc_warning, wText(kTextPromptTitle), parent);
    frame.setWindowModality(Qt::ApplicationModal);
    return frame.exec() == 1;
}

void widget_syncIpc_password::applySyncState(QCheckBox *box, QWidget *label, QLineEdit *password, int state,
                                             QWidget *parent)
{
    if (state == Qt::Unchecked) {
        password->setEnabled(true);
        label->setEnabled(true);
        return;
    }
    password->clear();
    password->setEnabled(false);
    label->setEnabled(false);
    if (confirmSync(parent))
        return;
    {
        // setCheckState, not setChecked: inside the box's own click the
        // latter would leave the box believing it still shows "checked",
        // and the next tick would go unnoticed.
        const QSignalBlocker block(box);
        box->setCheckState(Qt::Unchecked);
    }
    password->setEnabled(true);
    label->setEnabled(true);
}

void widget_syncIpc_password::setStateChanged(int state)
{
    applySyncState(m_pChkActivation, m_pLabActivationPwd, m_pLineActivationPwd, state, this);
}

// ---- warning --------------------------------------------------------------------

widget_syncipc_warning::widget_syncipc_warning(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("widget_syncipc_warning"));
    resize(400, 300);
    auto *grid = new QGridLayout(this);
    m_pLabInfo = new QLabel(wText(kTextCamerasTakePassword), this);
    m_pLabInfo->setObjectName(QStringLiteral("m_pLabInfo"));
    m_pLabInfo->setWordWrap(true);
    m_pLabInfo->setMinimumWidth(380);
    m_pLabInfo->setMaximumWidth(380);
    grid->addWidget(m_pLabInfo, 0, 0);
    grid->setRowStretch(0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOK = new QPushButton(wText(kTextOk), this);
    m_pBtnCancel = new QPushButton(wText(kTextCancel), this);
    for (QPushButton *b : {m_pBtnOK, m_pBtnCancel}) {
        b->setMinimumWidth(80);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 1, 0);
    connect(m_pBtnOK, &QPushButton::clicked, this, &widget_syncipc_warning::onOKclicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &widget_syncipc_warning::onCancelClicked);
}

void widget_syncipc_warning::onOKclicked() { emit doneRequest(1, nullptr); }

void widget_syncipc_warning::onCancelClicked() { emit doneRequest(-1, nullptr); }
