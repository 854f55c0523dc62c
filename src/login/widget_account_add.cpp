/*
 * Edits one account, new or existing, on private copies that replace the old record once the
 * account model has accepted the write. The channel tree shows one right at a time while m_rights
 * holds them all, so the marks on screen must be collected into m_rights before another right is
 * shown and before anything is saved. Page rights pass between boxes and record through two lists
 * paired by index. On OK the account is written first and its channel rights after it, under its
 * ID. A second dialog picks accounts that receive the same rights at once.
 */
#include "widget_account_add.h"

#include "accountpassword.h"
#include "language_text.h"
#include "logincontext.h"
#include "widget_cipherstrength.h"
#include "ydaccounttablemodel.h"
#include "ydcuruserright.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QHash>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Data role under which a channel row keeps its group channel id, the key of m_rights; device rows
// carry none.
constexpr int kChannelIdRole = Qt::UserRole + 10;
// "Save failed."
constexpr int kTextSaveFailed = 691;

LoginHooks &hooks() { return LoginContext::instance().hooks(); }
const LoginSettings &cfg() { return LoginContext::instance().settings(); }

bool nameInUserTable(const QString &name)
{
    YdUserTable t;
    std::unique_ptr<YdUser> u(t.getUserByName(name));
    return u != nullptr;
}
} // namespace

// Keeps `source` as a pointer, so that record must outlive this widget; OnBtnCopy passes the
// editor's m_user, which is not replaced while the copy dialog runs.
Widget_Account_Copy::Widget_Account_Copy(const YdUser *source, QWidget *parent)
    : Widget_DialogBase(parent), m_source(source)
{
    resize(241, 352);
    auto *v = new QVBoxLayout(this);
    tableWidget = new QTableWidget(this);
    v->addWidget(tableWidget);
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(languageText(28), this);
    auto *save = new QPushButton(languageText(221), this);
    for (QPushButton *b : {cancel, save}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        row->addWidget(b);
    }
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &Widget_Account_Copy::OnBtnCancel);
    connect(save, &QPushButton::clicked, this, &Widget_Account_Copy::OnBtnSave);
}

// Stores the record pointers without taking ownership: the caller frees them, and not before it
// has finished with `selected`. The source account gets no row, so a row number is no index into
// m_candidates.
void Widget_Account_Copy::setUsers(const QList<YdUser *> &users)
{
    m_candidates = users;
    tableWidget->horizontalHeader()->hide();
    tableWidget->setShowGrid(false);
    tableWidget->setColumnCount(2);
    tableWidget->setColumnWidth(0, 20);
    tableWidget->setColumnWidth(1, tableWidget->width() - 20);
    for (const YdUser *u : users) {
        if (m_source && u->Name == m_source->Name)
            continue;
        const int r = tableWidget->rowCount();
        tableWidget->insertRow(r);
        auto *check = new QTableWidgetItem;
        check->setCheckState(Qt::Unchecked);
        tableWidget->setItem(r, 0, check);
        tableWidget->setItem(r, 1, new QTableWidgetItem(u->Name));
    }
}

// Finds the records of the ticked rows again by the name in column 1, since rows and m_candidates
// can be out of step. The result is rebuilt on each click. OnBtnCopy takes dialog result 0 as the
// go-ahead; Cancel sends -1.
void Widget_Account_Copy::OnBtnSave()
{
    selected.clear();
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        if (tableWidget->item(r, 0)->checkState() != Qt::Checked)
            continue;
        const QString name = tableWidget->item(r, 1)->text();
        for (YdUser *u : qAsConst(m_candidates))
            if (u->Name == name)
                selected << u;
    }
    emit doneRequest(0, nullptr);
}

void Widget_Account_Copy::OnBtnCancel() { emit doneRequest(-1, nullptr); }

// Works on its own copy of `user`, or on a blank record when it is null, so nothing typed here
// reaches the caller's object.
Widget_Account_Add::Widget_Account_Add(bool addMode, YdUser *user, int, QWidget *parent)
    : Widget_DialogBase(parent), m_addMode(addMode), m_user(user ? new YdUser(*user) : new YdUser)
{
    resize(560, 661);
    setMinimumWidth(560);
    auto *v = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    m_pBtnCopy = new QPushButton(languageText(716), this);
    m_pBtnDefault = new QPushButton(languageText(53), this);
    m_pBtnOk = new QPushButton(languageText(715), this);
    for (QPushButton *b : {m_pBtnCopy, m_pBtnDefault, m_pBtnOk}) {
        b->setMinimumWidth(100);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    auto *g = new QGridLayout;
    m_pLabRoleRight = new QLabel(this);
    m_pEdtUserName = new ydLineEdit(this);
    m_pEdtUserName->setMaxLength(32);
    m_pLabCurPwd = new QLabel(languageText(835), this);
    m_pEdtCurPwd = new ydLineEdit(this);
    m_pLabNewPwd = new QLabel(languageText(836), this);
    m_pEdtNewPwd = new ydLineEdit(this);
    m_pEdtConfirm = new ydLineEdit(this);
    m_pEdtConfirm->setMaxLength(32);
    for (ydLineEdit *e : {m_pEdtCurPwd, m_pEdtNewPwd, m_pEdtConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setShowPasswordEnabled(true);
    }
    m_pWidgetCipherStrength = new Widget_CipherStrength(this);
    g->addWidget(new QLabel(languageText(834), this), 0, 0);
    g->addWidget(m_pLabRoleRight, 0, 1);
    g->addWidget(new QLabel(languageText(300), this), 1, 0);
    g->addWidget(m_pEdtUserName, 1, 1);
    g->addWidget(m_pLabCurPwd, 2, 0);
    g->addWidget(m_pEdtCurPwd, 2, 1);
    g->addWidget(m_pLabNewPwd, 3, 0);
    g->addWidget(m_pEdtNewPwd, 3, 1);
    g->addWidget(m_pWidgetCipherStrength, 4, 1);
    g->addWidget(new QLabel(languageText(837), this), 5, 0);
    g->addWidget(m_pEdtConfirm, 5, 1);
    v->addLayout(g);
    m_pLabTips = new QLabel(this);
    m_pLabTips->setObjectName(QStringLiteral("LabelRedTip"));
    v->addWidget(m_pLabTips);
    v->addWidget(new QLabel(languageText(838), this));
    m_pChkAll = new QCheckBox(languageText(227), this);
    m_pChkAll->setTristate(true);
    v->addWidget(m_pChkAll);
    auto *boxes = new QGridLayout;
    // Places a box by the number already in the grid, three to a row: the fifth box finds a count
    // of 4 and lands in row 1, column 1. A box hidden later keeps its cell.
    auto box = [&](int text) {
        auto *c = new QCheckBox(languageText(text), this);
        c->setObjectName(QStringLiteral("ChkAlarm"));
        boxes->addWidget(c, boxes->count() / 3, boxes->count() % 3);
        return c;
    };
    m_pChkAlarmConfig = box(841);
    m_pChkAISearchOP = box(1529);
    m_pChkDataAnalyzeOP = box(1530);
    m_pChkAIConfigOP = box(1393);
    m_pChkChangePwdOP = box(2034);
    m_pChkEmapOP = box(842);
    m_pChkDevice = box(843);
    m_pChkLogOP = box(839);
    m_pChkRecordOP = box(840);
    m_pChkTopologyOP = box(1699);
    m_pChkAttendanceOP = box(1598);
    m_pChkAISceneOP = box(1531);
    m_pChkUploudCloudOP = box(2040);
    v->addLayout(boxes);
    v->addWidget(new QLabel(languageText(844), this));
    m_pListRights = new QListWidget(this);
    // The row number in this list is the right type handed to flag() and setFlag(), here 0 to 7,
    // so reordering or inserting a text changes which right the tree edits.
    for (int t : {846, 669, 30, 204, 2173, 847, 1020, 849})
        m_pListRights->addItem(languageText(t));
    v->addWidget(m_pListRights);
    v->addWidget(new QLabel(languageText(845), this));
    m_pTreeGroup = new QTreeWidget(this);
    m_pTreeGroup->setHeaderHidden(true);
    m_pTreeGroup->setFocusPolicy(Qt::NoFocus);
    v->addWidget(m_pTreeGroup);

    // clicked is not emitted by setChecked(), so code that sets these boxes has to call OnChkRight
    // itself to bring the "all" box up to date.
    for (QCheckBox *c : pageRightBoxes())
        connect(c, &QCheckBox::clicked, this, &Widget_Account_Add::OnChkRight);
    connect(m_pChkAll, &QCheckBox::clicked, this, &Widget_Account_Add::OnChkAllClicked);
    connect(m_pBtnOk, &QPushButton::clicked, this, &Widget_Account_Add::OnBtnOk);
    connect(m_pBtnCopy, &QPushButton::clicked, this, &Widget_Account_Add::OnBtnCopy);
    connect(m_pBtnDefault, &QPushButton::clicked, this, &Widget_Account_Add::OnBtnDefault);
    connect(m_pEdtNewPwd, &ydLineEdit::pwdChanged, m_pWidgetCipherStrength,
            &Widget_CipherStrength::onPasswordEditTextChange);

    // Customer variations of the page-right boxes.
    m_pChkEmapOP->setVisible(!cfg().hideEmapTopologyScene);
    m_pChkAISceneOP->setVisible(!cfg().hideEmapTopologyScene);
    const YdCurUserRight *cur = LoginContext::instance().curUserRight();
    m_pChkTopologyOP->setVisible(!cfg().hideEmapTopologyScene && cfg().topologyAllowed && cur
                                 && cur->canManageTopology());
    m_pChkAttendanceOP->setVisible(cfg().attendance);
    const QString role = cfg().roleLabel734 ? languageText(734) : QString();

    const YdUser *current = LoginContext::instance().currentUser();
    if (m_addMode) {
        m_pBtnCopy->hide();
        m_pLabRoleRight->setText(role.isEmpty() ? languageText(688) : role);
        m_pEdtCurPwd->hide();
        m_pLabCurPwd->hide();
        m_pLabNewPwd->setText(languageText(174));
        OnChkAllClicked(true);
    } else {
        m_pBtnCopy->show();
        const QList<QCheckBox *> b = pageRightBoxes();
        const QList<bool YdUser::*> f = pageRightFlags();
        for (int i = 0; i < b.size(); ++i)
            b[i]->setChecked(m_user->*f[i]);
        OnChkRight();
        // The right to change passwords is read from the account being edited, not from the one
        // logged in; admin may edit regardless. The name field of an account whose Type is not 1
        // is disabled again further down, so that step has to come after this loop.
        const bool editable = m_user->ChangePwdOP || (current && current->Name == QLatin1String("admin"));
        for (ydLineEdit *e : {m_pEdtUserName, m_pEdtCurPwd, m_pEdtNewPwd, m_pEdtConfirm})
            e->setEnabled(editable);
        m_pEdtUserName->setText(m_user->Name);
        if (m_user->Type == 1) {
            m_pLabRoleRight->setText(role.isEmpty() ? languageText(688) : role);
            if (!current || current->Name != m_user->Name) {
                // Another account: its password is never shown; fields left
                // empty keep it, typed ones replace it.
                m_keepPassword = true;
                m_pEdtCurPwd->hide();
                m_pLabCurPwd->hide();
            }
        } else {
            m_pLabRoleRight->setText(role.isEmpty() ? languageText(647) : role);
            m_pEdtUserName->setEnabled(false);
        }
        // Nobody changes their own rights here. The two buttons are locked as well because their
        // code would set even disabled boxes and marks. The list of rights stays usable, so the
        // user can still look through what is granted.
        if (editsOwnAccount()) {
            m_pTreeGroup->setEnabled(false);
            m_pChkAll->setEnabled(false);
            for (QCheckBox *c : pageRightBoxes())
                c->setEnabled(false);
            m_pBtnCopy->setEnabled(false);
            m_pBtnDefault->setEnabled(false);
        }
    }

    // The channels under their devices, by the names the device tree shows,
    // so that a check mark says which camera it grants.
    if (const ydlogin::RightsEnvironment *env = LoginContext::instance().rightsEnvironment()) {
        QHash<qint64, QTreeWidgetItem *> devices;
        for (const ydlogin::RightsChannel &c : env->allChannels()) {
            // A reference into the hash: the first channel of a device finds null and creates the
            // device row through it, later channels of that device reuse the row. It must not be
            // kept past this pass, as the next insertion may move the entries.
            QTreeWidgetItem *&device = devices[c.deviceId];
            if (!device) {
                device = new QTreeWidgetItem(m_pTreeGroup);
                device->setText(0, c.deviceName.isEmpty() ? QString::number(c.deviceId) : c.deviceName);
                // Enabled but not checkable or selectable: a device row is a heading, and the
                // marks belong to its channels.
                device->setFlags(Qt::ItemIsEnabled);
            }
            auto *item = new QTreeWidgetItem(device);
            // Channel numbers count from 0, so an unnamed channel 0 is shown as "1".
            item->setText(0, c.channelName.isEmpty() ? QString::number(c.channelNo + 1) : c.channelName);
            item->setToolTip(0, item->text(0));
            item->setData(0, kChannelIdRole, c.groupChannelId);
            item->setCheckState(0, Qt::Checked);
        }
        m_pTreeGroup->setTextElideMode(Qt::ElideMiddle);
        m_pTreeGroup->expandAll();
    }
    // The row is set before the signal is connected. Otherwise OnListItemChanged could run while
    // m_rights is still empty and turn the provisional marks of the tree into records.
    m_pListRights->setCurrentRow(m_currentRightType);
    connect(m_pListRights, &QListWidget::currentItemChanged, this, &Widget_Account_Add::OnListItemChanged);

    if (!m_addMode) {
        YdChannelRightTable t;
        m_rights = t.selectRights(m_user);
    }
    // For a new account, or a stored one without rights rows, the map is empty here and this call
    // fills it with default records.
    showRights();

    // Hiding a box does not take it out of the save: validate() still writes its mark into the
    // record, so a hidden right keeps its loaded value unless the "all" box or the default button
    // changed it.
    m_pChkRecordOP->hide();
    if (!cfg().cloud) {
        m_pBtnCopy->hide();
        m_pChkUploudCloudOP->hide();
    }
    if (!cfg().namePatternOff)
        m_pEdtUserName->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")), m_pEdtUserName));
}

// After a successful add the model holds the same record pointer, so m_ownsUser is false and
// deleting it here would leave the model with a dangling row. The rights records belong to this
// widget in both modes.
Widget_Account_Add::~Widget_Account_Add()
{
    deleteRightMap(&m_rights);
    if (m_ownsUser)
        delete m_user;
}

QList<QCheckBox *> Widget_Account_Add::pageRightBoxes() const
{
    return {m_pChkAlarmConfig, m_pChkAISearchOP, m_pChkDataAnalyzeOP, m_pChkAIConfigOP, m_pChkChangePwdOP,
            m_pChkEmapOP,      m_pChkDevice,     m_pChkLogOP,         m_pChkRecordOP,   m_pChkTopologyOP,
            m_pChkAttendanceOP, m_pChkAISceneOP, m_pChkUploudCloudOP};
}

// Entry i is the record field of entry i in pageRightBoxes(), so both lists must change together:
// index 8, for example, pairs m_pChkRecordOP with LocalRecScheOP. A shift in one would store
// rights under the wrong names without any error.
QList<bool YdUser::*> Widget_Account_Add::pageRightFlags() const
{
    return {&YdUser::AlarmConfig, &YdUser::AISearchOP, &YdUser::DataAnalyzeOP, &YdUser::AIConfigOP,
            &YdUser::ChangePwdOP, &YdUser::EmapOP,     &YdUser::DeviceOP,      &YdUser::LogOP,
            &YdUser::LocalRecScheOP, &YdUser::TopologyOP, &YdUser::AttendanceOP, &YdUser::AISceneOP,
            &YdUser::UploadCloudOP};
}

// Add mode is excluded because a record not yet stored has no ID that could be compared.
bool Widget_Account_Add::editsOwnAccount() const
{
    const YdUser *current = LoginContext::instance().currentUser();
    return !m_addMode && current && current->ID == m_user->ID;
}

QList<QTreeWidgetItem *> Widget_Account_Add::channelItems() const
{
    QList<QTreeWidgetItem *> out;
    for (int i = 0; i < m_pTreeGroup->topLevelItemCount(); ++i) {
        QTreeWidgetItem *device = m_pTreeGroup->topLevelItem(i);
        for (int j = 0; j < device->childCount(); ++j)
            out << device->child(j);
    }
    return out;
}

// Null when the channel is not in the tree. setChannelChecked then does nothing, and the stored
// record of such a channel stays in m_rights and is saved unchanged.
QTreeWidgetItem *Widget_Account_Add::channelItem(qint64 id) const
{
    for (QTreeWidgetItem *it : channelItems())
        if (it->data(0, kChannelIdRole).toLongLong() == id)
            return it;
    return nullptr;
}

void Widget_Account_Add::setChannelChecked(qint64 id, bool on)
{
    if (QTreeWidgetItem *it = channelItem(id))
        it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

bool Widget_Account_Add::isChannelChecked(qint64 id) const
{
    const QTreeWidgetItem *it = channelItem(id);
    return it && it->checkState(0) == Qt::Checked;
}

// With records present, sets the marks from the flags of the current right; a channel without a
// record keeps the mark it has. With none, ticks every channel and creates a default record for
// each, which m_rights owns from then on.
void Widget_Account_Add::showRights()
{
    if (!m_rights.isEmpty()) {
        for (const YdChannelRight *r : qAsConst(m_rights))
            setChannelChecked(r->GroupChannelID, r->flag(m_currentRightType));
        return;
    }
    for (QTreeWidgetItem *it : channelItems()) {
        it->setCheckState(0, Qt::Checked);
        auto *r = new YdChannelRight;
        r->init(m_user->ID, it->data(0, kChannelIdRole).toLongLong());
        m_rights.insert(r->GroupChannelID, r);
    }
}

// Writes the marks into the flag of the current right type and leaves the other flags of a record
// alone. Afterwards every channel in the tree has a record.
void Widget_Account_Add::collectRights()
{
    for (QTreeWidgetItem *it : channelItems()) {
        const qint64 id = it->data(0, kChannelIdRole).toLongLong();
        YdChannelRight *r = m_rights.value(id);
        // A record under another user ID is replaced by a fresh one, which also drops its marks
        // for the rights not on show. The map's user IDs must therefore match m_user->ID before
        // this runs.
        if (!r || r->UserID != m_user->ID) {
            delete r;
            r = new YdChannelRight;
            r->init(m_user->ID, id);
            m_rights.insert(id, r);
        }
        r->setFlag(m_currentRightType, it->checkState(0) == Qt::Checked);
    }
}

// The marks still belong to the previous right, so they are collected before m_currentRightType
// changes. Going from row 0 to row 2 stores them as flag 0 and then shows flag 2; the other order
// would write them into flag 2. A null `cur` gives row -1, which is raised to 0.
void Widget_Account_Add::OnListItemChanged(QListWidgetItem *cur, QListWidgetItem *)
{
    collectRights();
    showRights();
    m_currentRightType = qMax(0, m_pListRights->row(cur));
    showRights();
}

// A click moves the tristate box from unchecked to partial or from partial to checked, and both
// arrive here as true. So a click on a partly ticked set ticks everything, and OnChkRight then
// replaces the interim partial state. Hidden boxes are set too.
void Widget_Account_Add::OnChkAllClicked(bool bCheck)
{
    for (QCheckBox *c : pageRightBoxes())
        c->setChecked(bCheck);
    OnChkRight();
}

// Sums up the boxes on offer: with 9 shown, 4 ticked gives partial and 9 gives checked. isHidden()
// is used because it also answers correctly before the window is on screen, when isVisible() would
// be false for every box and the constructor already calls this.
void Widget_Account_Add::OnChkRight(bool)
{
    int shown = 0, checked = 0;
    for (QCheckBox *c : pageRightBoxes())
        if (!c->isHidden()) {
            ++shown;
            if (c->isChecked())
                ++checked;
        }
    m_pChkAll->blockSignals(true);
    m_pChkAll->setCheckState(checked == 0 ? Qt::Unchecked : checked == shown ? Qt::Checked : Qt::PartiallyChecked);
    m_pChkAll->blockSignals(false);
}

// Resets the records for all right types, not just the one shown. The tree must be ticked as well,
// or the next collectRights() would write the old marks back over the reset flags. Nothing is
// stored until OK.
void Widget_Account_Add::OnBtnDefault()
{
    OnChkAllClicked(true);
    for (YdChannelRight *r : qAsConst(m_rights))
        r->init(r->UserID, r->GroupChannelID);
    for (QTreeWidgetItem *it : channelItems())
        it->setCheckState(0, Qt::Checked);
}

// Stops at the first failed check and shows its text. `edited` is written only after the last
// check has passed, so a refusal leaves it as it came in.
bool Widget_Account_Add::validate(YdUser *edited)
{
    const QString name = m_pEdtUserName->text();
    const QString pwd = m_pEdtNewPwd->text(), confirm = m_pEdtConfirm->text();
    const QString curPwd = m_pEdtCurPwd->text();
    // Both fields must be empty to keep the password. Text in just one of them ends that: with
    // only the confirmation typed, the new password has length 0 and fails the length check.
    const bool keep = m_keepPassword && pwd.isEmpty() && confirm.isEmpty();
    auto fail = [this](int text) {
        m_pLabTips->setText(languageText(text));
        return false;
    };
    if (!keep && pwd.size() < 8)
        return fail(1212);
    if (!keep && pwd != confirm)
        return fail(852);
    // Only a changed name is looked up, because an unchanged one would find the account's own row
    // and be refused as a duplicate.
    ydAccountTableModel *model = LoginContext::instance().accountModel();
    // A normal user's model lists only their own row, so the user table is
    // asked as well: a second account of one name could never log in.
    if (name != m_user->Name && ((model && model->nameExists(name)) || nameInUserTable(name)))
        return fail(2214);
    if (name.isEmpty())
        return fail(576);
    // Names keep to ASCII letters and digits unless the build allows more;
    // text pasted past the field's validator is refused here as well.
    if (!cfg().namePatternOff && !QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(name).hasMatch())
        return fail(576);
    // The field is hidden for a new account and for another Type 1 account, where no current
    // password is asked for.
    if (!m_pEdtCurPwd->isHidden() && !ydlogin::verifyAccountPassword(curPwd, m_user->Password))
        return fail(851);
    // With the current-password field hidden, curPwd is empty while pwd has at least 8 characters
    // by now, so the two cannot be equal for another account.
    if (!m_addMode && !keep && curPwd == pwd)
        return fail(2773);
    QString stored = m_user->Password;
    if (!keep) {
        // The length check above counts UTF-16 units, the stored form UTF-8 bytes: 20 letters of
        // two bytes each pass the first but make 40 bytes, over the limit of 32, and come back
        // empty. The costly derivation runs last, after the cheap checks.
        stored = ydlogin::hashAccountPassword(pwd);
        if (stored.isEmpty())
            return fail(1212); // longer than a stored password may be
    }
    m_pLabTips->clear();
    edited->Name = name;
    if (!keep) {
        edited->Password = stored;
        edited->PwdLength = pwd.size();
    }
    const QList<QCheckBox *> b = pageRightBoxes();
    const QList<bool YdUser::*> f = pageRightFlags();
    for (int i = 0; i < b.size(); ++i)
        edited->*f[i] = b[i]->isChecked();
    return true;
}

void Widget_Account_Add::OnBtnOk()
{
    // The changes go into a second copy, so a refused write leaves m_user, against which the next
    // try is validated, as it was.
    auto edited = std::make_unique<YdUser>(*m_user);
    if (!validate(edited.get()))
        return;
    ydAccountTableModel *model = LoginContext::instance().accountModel();
    YdChannelRightTable t;
    // A write the database refused is told, and the dialog stays open with
    // the form as typed: no rights rows and no log entry for an account
    // that was not stored, and the list still shows the account as stored.
    const auto refused = [] { LoginContext::instance().showMessage(languageText(kTextSaveFailed), false); };
    if (m_addMode) {
        // Ownership moves only on success: when refused, the unique_ptr frees the record on
        // return, so addUser must not have kept the pointer.
        if (!model || !model->addUser(edited.get()))
            return refused();
        delete m_user;
        m_user = edited.release();
        m_ownsUser = false; // the model keeps the record
        // The records were made under the blank record's ID. They need the stored account's ID
        // before collectRights(), which would otherwise take them for another user's and replace
        // them, losing the marks of every right except the one on show.
        for (YdChannelRight *r : qAsConst(m_rights))
            r->UserID = m_user->ID;
        collectRights();
        t.insertRights(m_rights);
        if (hooks().logAccountAdd)
            hooks().logAccountAdd(m_user->Name);
        model->resort();
    } else {
        // Unlike addUser, this gets a reference, and the edited copy stays with the editor, which
        // frees it in the destructor.
        if (!model || !model->updateUser(*edited))
            return refused();
        delete m_user;
        m_user = edited.release();
        // The marks of the right on show exist only in the tree until now; without this step,
        // changes made since the last switch of rights would not be saved.
        collectRights();
        t.updateRights(m_rights);
        if (hooks().logAccountCopy)
            hooks().logAccountCopy(m_user->Name);
    }
    emit doneRequest(0, nullptr);
}

// Gives each target the page rights as ticked now and a copy of every channel record. Name and
// password of the targets are not touched. The writes happen at once and stand even if the editor
// is then closed without OK.
void Widget_Account_Add::copyRightsTo(const QList<YdUser *> &targets)
{
    // The marks of the right shown in the tree are copied as they stand on
    // the screen, not as they were when that right was last switched to.
    collectRights();
    ydAccountTableModel *model = LoginContext::instance().accountModel();
    const QList<QCheckBox *> b = pageRightBoxes();
    const QList<bool YdUser::*> f = pageRightFlags();
    YdChannelRightTable t;
    for (YdUser *target : targets) {
        for (int i = 0; i < b.size(); ++i)
            target->*f[i] = b[i]->isChecked();
        if (model)
            model->updateUserByName(target);
        else {
            YdUserTable ut;
            ut.updateUser(target);
        }
        YdChannelRightMap copies;
        for (const YdChannelRight *r : qAsConst(m_rights)) {
            // The copy takes over the flags of all right types; only the user ID is changed, so
            // the row counts for the target while m_rights keeps its own records.
            auto *c = new YdChannelRight(*r);
            c->UserID = target->ID;
            copies.insert(c->GroupChannelID, c);
        }
        t.updateRights(copies);
        deleteRightMap(&copies);
        if (hooks().logAccountCopy)
            hooks().logAccountCopy(target->Name);
    }
}

void Widget_Account_Add::OnBtnCopy()
{
    ydAccountTableModel *model = LoginContext::instance().accountModel();
    if (!model || m_addMode)
        return;
    QList<YdUser *> candidates = model->normalUsersFromTable();
    auto *content = new Widget_Account_Copy(m_user);
    content->setUsers(candidates);
    Dialog_Base dlg(content, languageText(716), this);
    if (dlg.exec() == 0) {
        copyRightsTo(content->selected);
        LoginContext::instance().showMessage(languageText(690), true);
    }
    qDeleteAll(candidates);
}
