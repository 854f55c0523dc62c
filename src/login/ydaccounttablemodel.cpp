/*
 * Keeps the local accounts as rows copied from the user table, shows them with tick boxes, changes
 * and deletes them, and logs accounts in. The rows in m_users belong to the model, m_checkedUsers
 * points into them, and the current user's record lives apart in LoginContext. Both login and
 * loginRemembered check the account, then pass through enterAccount, which asks and records, to
 * finishLogin, which swaps the current user and rebuilds the list. Code that replaces or reorders
 * records does so inside a model reset, because indexes carry raw pointers to them.
 */
#include "ydaccounttablemodel.h"

#include "window_status.h"

#include "accountpassword.h"
#include "language_text.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "ydchannelright.h"
#include "ydusertable.h"

#include <QDebug>
#include <algorithm>

namespace {
const QString kAdminName = QStringLiteral("admin");

// Either mark is enough. Such a row is not editable, is left out of the header tick count and is
// skipped by deleteCheckedUsers.
bool isSuperRow(const YdUser *u) { return u->Name == kAdminName || u->ID == 1; }

const YdUser *currentUser() { return LoginContext::instance().currentUser(); }
} // namespace

ydAccountTableModel::ydAccountTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << languageText(154) << languageText(300) << languageText(834) << languageText(760)
              << QStringLiteral(" ");
}

ydAccountTableModel::~ydAccountTableModel()
{
    // Another model may have been registered meanwhile, so the context is cleared only when it
    // still points here.
    if (LoginContext::instance().accountModel() == this)
        LoginContext::instance().setAccountModel(nullptr);
    // Frees the ticked records too: m_checkedUsers holds the same pointers and must not be freed
    // separately.
    qDeleteAll(m_users);
}

int ydAccountTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_users.size(); }

int ydAccountTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A Type 1 user gets one column fewer: of the five headers, columns 0 to 3 remain and the tick
    // boxes in column 4 disappear.
    const YdUser *cur = currentUser();
    return cur && cur->Type == 1 ? m_headers.size() - 1 : m_headers.size();
}

QVariant ydAccountTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return m_headers.value(section);
}

Qt::ItemFlags ydAccountTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 4)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex ydAccountTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_users.size() || column < 0 || column >= columnCount())
        return {};
    // The index carries the record's address, which setData reads back. It goes stale once the
    // record is freed.
    return createIndex(row, column, m_users.at(row));
}

QVariant ydAccountTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_users.size())
        return {};
    const YdUser *u = m_users.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return index.row() + 1;
        case 1: return u->Name;
        case 2: return u->Type == 0 ? languageText(647) : u->Type == 1 ? languageText(688) : QString();
        default: return QString();
        }
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::CheckStateRole:
        if (index.column() == 4)
            return u->checkState == 2 ? Qt::Checked : Qt::Unchecked;
        return {};
    // Type 0 accounts and the current account can't be deleted; with nobody logged in, Type alone
    // decides. deleteRow asks this same role, so the rule is kept in one place.
    case deletableRole: {
        const YdUser *cur = currentUser();
        return !(u->Type == 0 || (cur && u->ID == cur->ID));
    }
    case editableRole: return !isSuperRow(u);
    default: return {};
    }
}

bool ydAccountTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid())
        return false;
    // A view on the proxy passes proxy indexes, whose internal pointer is not a YdUser. They are
    // mapped to this model first, and an index of any other model is turned away before the cast.
    QModelIndex src = index;
    if (m_sortProxy && index.model() == m_sortProxy)
        src = m_sortProxy->mapToSource(index);
    if (src.model() != this)
        return false;
    auto *u = static_cast<YdUser *>(src.internalPointer());
    if (!u)
        return false;
    // The values are Qt::Unchecked (0) and Qt::Checked (2). A 1 changes no state, yet the signals
    // still go out.
    const int v = value.toInt();
    if (v == 0) {
        u->checkState = 0;
        m_checkedUsers.removeOne(u);
    } else if (v == 2) {
        u->checkState = 2;
        m_checkedUsers.append(u);
    }
    emit dataChanged(src, src, {Qt::CheckStateRole});
    emitHeaderState();
    return true;
}

void ydAccountTableModel::emitHeaderState()
{
    int count = 0;
    for (const YdUser *u : qAsConst(m_users))
        if (u->checkState == 2 && !isSuperRow(u))
            ++count;
    // The super row is not counted, so the full count is one less than the rows. With 4 rows the
    // total is 3: 2 ticked gives PartiallyChecked, 3 gives Checked. The floor of 1 keeps a list of
    // one row from having a total of 0.
    const int total = m_users.size() >= 2 ? m_users.size() - 1 : 1;
    emit dataChangeToheader(count == 0 ? Qt::Unchecked : count >= total ? Qt::Checked : Qt::PartiallyChecked);
}

// Leaves m_checkedUsers empty as well, since its pointers would dangle. Callers must already be
// inside a model reset.
void ydAccountTableModel::clearRows()
{
    m_checkedUsers.clear();
    qDeleteAll(m_users);
    m_users.clear();
}

void ydAccountTableModel::publishRows()
{
    QList<qint64> ids;
    for (const YdUser *u : qAsConst(m_users))
        ids << u->ID;
    LoginContext::instance().setListedAccountIds(ids);
}

void ydAccountTableModel::sortRows()
{
    userSortColumn = m_sortColumn;
    // For two equal rows both inclusive tests hold, so the result is false either way round, as
    // std::sort requires.
    std::sort(m_users.begin(), m_users.end(), [this](const YdUser *a, const YdUser *b) {
        // A strict ordering for std::sort from the inclusive ones.
        return m_sortOrder == 0 ? userLessOrEqual(a, b) && !userLessOrEqual(b, a)
                                : userGreaterOrEqual(a, b) && !userGreaterOrEqual(b, a);
    });
}

// Rebuilds the list from the user table and picks the account to start with: the first name by
// last login, or the admin when no name is returned. If neither gives a record, the current user
// stays as it was.
void ydAccountTableModel::reload()
{
    beginResetModel();
    clearRows();
    YdUserTable t;
    YdUser *admin = t.getAdminUser();
    // The rows get copies because the table's records are freed here, while the chosen one goes to
    // the login context.
    if (admin)
        m_users << new YdUser(*admin);
    for (YdUser *u : t.getNormalUsers()) {
        m_users << new YdUser(*u);
        delete u;
    }
    YdUser *chosen = nullptr;
    const QStringList names = t.getUserNamesByLastLogin();
    if (!names.isEmpty())
        chosen = t.getUserByName(names.first());
    else if (admin)
        chosen = new YdUser(*admin);
    delete admin;
    if (chosen)
        LoginContext::instance().setCurrentUser(chosen);
    sortRows();
    endResetModel();
    publishRows();
}

// With nobody logged in the list is left untouched. Clearing the rows does not endanger `cur`,
// which is not one of them.
void ydAccountTableModel::reloadForCurrentUser()
{
    const YdUser *cur = currentUser();
    if (!cur)
        return;
    beginResetModel();
    clearRows();
    if (cur->Type == 1) {
        // A normal user sees only their own account (a copy: the current
        // record belongs to the login context).
        m_users << new YdUser(*cur);
    } else {
        YdUserTable t;
        if (YdUser *admin = t.getAdminUser()) {
            m_users << new YdUser(*admin);
            delete admin;
        }
        for (YdUser *u : t.getNormalUsers()) {
            m_users << new YdUser(*u);
            delete u;
        }
    }
    // In the order the header shows, as after any other change of the list.
    sortRows();
    endResetModel();
    publishRows();
}

// Reads the record afresh from the table. It is not a row of the model, so the caller has to free
// it.
YdUser *ydAccountTableModel::findSuperUser()
{
    YdUserTable t;
    return t.getAdminUser();
}

// On success the model keeps the pointer itself and frees it later; on false it still belongs to
// the caller. The new row goes to the end, whatever the sort order, until the list is next sorted.
bool ydAccountTableModel::addUser(YdUser *user)
{
    if (!user)
        return false;
    YdUserTable t;
    if (!t.insertUser(user))
        return false;
    beginInsertRows(QModelIndex(), m_users.size(), m_users.size());
    m_users << user;
    endInsertRows();
    publishRows();
    return true;
}

bool ydAccountTableModel::updateUser(const YdUser &user)
{
    YdUserTable t;
    // The table takes a non-const record, so it works on a copy and `user` stays as the caller
    // gave it.
    YdUser written(user);
    if (!t.updateUser(&written))
        return false;
    // The account's row is found by its ID: its place may have changed
    // since the editor opened (a rights copy re-sorts the list).
    beginResetModel();
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users[i]->ID != user.ID)
            continue;
        // The tick belongs to the row rather than to the edited data, so it is carried over. The
        // entry in m_checkedUsers is redirected before the old record is freed.
        auto *saved = new YdUser(user);
        saved->checkState = m_users[i]->checkState;
        const int checkedAt = m_checkedUsers.indexOf(m_users[i]);
        if (checkedAt >= 0)
            m_checkedUsers[checkedAt] = saved;
        delete m_users[i];
        m_users[i] = saved;
    }
    sortRows();
    endResetModel();
    emitHeaderState();
    return true;
}

void ydAccountTableModel::updateUserByName(YdUser *user)
{
    if (!user)
        return;
    YdUserTable t;
    t.updateUser(user);
    beginResetModel();
    // The caller may pass a row's own record. That one is skipped, since it would be freed and
    // then copied from.
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users[i]->Name == user->Name && m_users[i] != user) {
            m_checkedUsers.removeAll(m_users[i]);
            delete m_users[i];
            m_users[i] = new YdUser(*user);
        }
    sortRows();
    endResetModel();
    emitHeaderState();
}

void ydAccountTableModel::deleteAccountData(qint64 userId, const QString &name)
{
    YdChannelRightTable rt;
    rt.deleteRights(userId);
    forgetUserWindowStatus(userId);
    // The account's log rows are kept: the logs are the record of what was
    // done, and they must outlive the account that did it.
    if (LoginContext::instance().hooks().logAccountChange)
        LoginContext::instance().hooks().logAccountChange(name);
}

void ydAccountTableModel::deleteRow(int row)
{
    if (row < 0 || row >= m_users.size())
        return;
    YdUser *u = m_users.at(row);
    // Never the super user or the logged-in account, whoever asks.
    if (!data(index(row, 0), deletableRole).toBool())
        return;
    beginResetModel();
    YdUserTable t;
    t.deleteUserByName(u->Name);
    // Needs the ID and name held by the record, so it runs before the record is freed.
    deleteAccountData(u->ID, u->Name);
    m_checkedUsers.removeAll(u);
    delete m_users.takeAt(row);
    endResetModel();
    publishRows();
}

// Works in two passes: ticked rows are first taken out of memory, then their accounts are deleted
// from the table by name. The super row and the current account are passed over even when ticked.
// Returns false when nothing was left to delete.
bool ydAccountTableModel::deleteCheckedUsers()
{
    m_namesToDelete.clear();
    const YdUser *cur = currentUser();
    // Row numbers are shown in column 0, so the removal is announced as a
    // reset rather than as single removed rows.
    beginResetModel();
    QList<YdUser *> taken;
    bool refused = false;
    // The index moves on only past a row that stays, because takeAt shifts the next row into its
    // place. With rows 1 and 2 ticked, row 1 is taken, old row 2 becomes row 1 and is looked at
    // next.
    for (int i = 0; i < m_users.size();) {
        YdUser *u = m_users.at(i);
        if (u->checkState != 2 || isSuperRow(u) || (cur && u->ID == cur->ID)) {
            ++i;
            continue;
        }
        if (u->Type == 0) {
            refused = true;
            break;
        }
        m_namesToDelete << u->Name;
        m_checkedUsers.removeAll(u);
        taken << m_users.takeAt(i);
    }
    endResetModel();
    qDeleteAll(taken);
    if (refused) {
        // Rows already taken out stay out; nothing was deleted from the table.
        LoginContext::instance().showMessage(languageText(857), false);
        return false;
    }
    if (m_namesToDelete.isEmpty())
        return false;
    YdUserTable t;
    for (const QString &name : qAsConst(m_namesToDelete)) {
        // The row records are already freed, so the ID that the rights are stored under is read
        // again from the table.
        YdUser *u = t.getUserByName(name);
        if (u) {
            deleteAccountData(u->ID, name);
            delete u;
        }
        t.deleteUserByName(name);
    }
    publishRows();
    emitHeaderState();
    return true;
}

// Asks the same throttle as login, so while this is above 0 a login for the name returns
// LoginThrottled.
qint64 ydAccountTableModel::loginWaitMs(const QString &name) const
{
    return ydlogin::LoginThrottle::accounts().remainingMs(name);
}

int ydAccountTableModel::login(QString name, const QString &password, bool autoLogin, bool rememberPassword,
                               bool switching, const PasswordCheck &check)
{
    ydlogin::LoginThrottle &throttle = ydlogin::LoginThrottle::accounts();
    // Comes before the table is read and the password derived, so a try made too early costs
    // neither and does not count as another failure.
    if (throttle.remainingMs(name) > 0)
        return LoginThrottled;
    YdUserTable t;
    YdUser *stored = t.getUserByName(name);
    // An unknown name costs the same derivation as a known one, so the time
    // taken does not tell which names exist; the stand-in record takes no
    // derivation of its own to make, so a known name costs one alone.
    const QString held = stored ? stored->Password : ydlogin::unmatchableAccountPasswordHash();
    const std::optional<bool> matched = check ? check(password, held) : ydlogin::verifyAccountPassword(password, held);
    if (!matched) {
        delete stored;
        return LoginAbandoned;
    }
    // The match alone is not enough: without a stored record there is no account to enter, and the
    // code below reads `stored`.
    bool ok = *matched && stored;
    // An account taken over from an older database still holds the older,
    // reversible form: checked that way once, it is replaced by a digest.
    if (!ok && stored && ydlogin::verifyOlderStoredPassword(password, stored->Password)) {
        const QString digest = ydlogin::hashAccountPassword(password);
        const QString older = stored->Password;
        stored->Password = digest;
        // isAutoLoginValid compares these two fields. If they were equal before the conversion
        // they must stay equal, or the remembered login would stop working.
        if (stored->LastLoginPwd == older)
            stored->LastLoginPwd = digest;
        // The login goes on only if a digest was made and written to the table.
        ok = !digest.isEmpty() && t.updateUser(stored);
        if (!ok)
            qWarning() << "account password of" << name << "could not be converted";
    }
    if (!ok) {
        delete stored;
        throttle.recordFailure(name);
        return LoginWrong;
    }
    throttle.recordSuccess(name);
    // Copied out before the record is freed, as enterAccount passes it on to recordLogin.
    const QString storedPassword = stored->Password;
    delete stored;
    return enterAccount(name, storedPassword, autoLogin, rememberPassword, switching);
}

int ydAccountTableModel::loginRemembered(QString name, bool autoLogin, bool switching, bool rememberPassword)
{
    ydlogin::LoginThrottle &throttle = ydlogin::LoginThrottle::accounts();
    if (throttle.remainingMs(name) > 0)
        return LoginThrottled;
    YdUserTable t;
    YdUser *stored = t.getUserByName(name);
    // Valid only while the password of the last login is still the account's.
    // The automatic login at start-up needs only the account's Auto Login;
    // a login from the window needs its remembered password.
    const bool ok = stored && (stored->RememberPwd || (autoLogin && stored->AutoLogin)) && isAutoLoginValid(stored);
    if (!ok) {
        delete stored;
        throttle.recordFailure(name);
        return LoginWrong;
    }
    throttle.recordSuccess(name);
    const QString storedPassword = stored->Password;
    delete stored;
    return enterAccount(name, storedPassword, autoLogin, rememberPassword, switching);
}

int ydAccountTableModel::enterAccount(QString name, const QString &storedPassword, bool autoLogin,
                                      bool rememberPassword, bool switching)
{
    // A switch away from the account in use is asked before anything is
    // written: a switch the operator refuses leaves no login of the refused
    // account in the user table, so neither its auto login nor its newest
    // login time makes it the account of the next start.
    LoginContext &ctx = LoginContext::instance();
    LoginHooks &h = ctx.hooks();
    const YdUser *cur = ctx.currentUser();
    const QString oldName = cur ? cur->Name : QString();
    // True only when a switch was asked for, somebody is logged in and the names differ. Logging
    // in again as the same account therefore asks nothing and logs no logout.
    const bool switchesUser = switching && !oldName.isEmpty() && oldName != name;
    bool stopPreviews = false;
    if (switchesUser) {
        const int previewing = h.previewingChannelCount ? h.previewingChannelCount() : 0;
        if (previewing > 0) {
            // Without a confirm hook the answer counts as no, so running previews are not stopped
            // unasked.
            const bool okPressed = h.confirm ? h.confirm(languageText(1026), languageText(274)) : false;
            if (!okPressed)
                return LoginRefusedSwitch;
            stopPreviews = true;
        }
    }
    YdUserTable t;
    // A null result means the login was not recorded; the current user is then still the old one.
    YdUser *fresh = t.recordLogin(name, storedPassword, autoLogin, rememberPassword);
    if (!fresh)
        return LoginWrong;
    return finishLogin(fresh, name, switchesUser, stopPreviews);
}

int ydAccountTableModel::finishLogin(YdUser *fresh, QString name, bool switchesUser, bool stopPreviews)
{
    LoginContext &ctx = LoginContext::instance();
    LoginHooks &h = ctx.hooks();
    const YdUser *cur = ctx.currentUser();
    // The name is copied because the old record is replaced by setCurrentUser.
    const QString oldName = cur ? cur->Name : QString();
    // The order matters: the leaving hooks run while the old account is still current, the list is
    // rebuilt once the new one is, and the signal and the arrival hook come last, when both are in
    // place.
    if (switchesUser) {
        // The account leaving keeps its own views for its next login.
        if (h.userLeaving)
            h.userLeaving();
        if (stopPreviews && h.stopPreviewsForSwitch)
            h.stopPreviewsForSwitch();
        if (h.logLogout)
            h.logLogout(oldName);
        ctx.setCurrentUser(fresh);
        reloadForCurrentUser();
        if (h.logLogin)
            h.logLogin(name);
        emit curUserChangeSingal();
        if (h.userArrived)
            h.userArrived();
    } else {
        ctx.setCurrentUser(fresh);
        reloadForCurrentUser();
        if (h.logLogin)
            h.logLogin(name);
    }
    if (h.reapplyTreeForUser)
        h.reapplyTreeForUser();
    return LoginOk;
}

// An empty password never qualifies. A password changed since the last login makes the two fields
// differ, which ends the remembered login.
bool ydAccountTableModel::isAutoLoginValid(const YdUser *user)
{
    return user && !user->Password.isEmpty() && user->LastLoginPwd == user->Password;
}

// Searches the loaded rows, not the table; for a Type 1 user that is just their own account.
bool ydAccountTableModel::nameExists(const QString &name) const
{
    return std::any_of(m_users.cbegin(), m_users.cend(), [&](const YdUser *u) { return u->Name == name; });
}

void ydAccountTableModel::userNames(QStringList *names) const
{
    for (const YdUser *u : m_users)
        *names << u->Name;
}

// The record still belongs to the model. Don't keep the pointer across a reload, update or
// deletion, which may free it.
YdUser *ydAccountTableModel::userById(qint64 id) const
{
    for (YdUser *u : m_users)
        if (u->ID == id)
            return u;
    return nullptr;
}

// Independent of the rows shown. The records belong to the caller, who frees them as reload does.
QList<YdUser *> ydAccountTableModel::normalUsersFromTable()
{
    YdUserTable t;
    return t.getNormalUsers();
}

// Changes the row in memory only; nothing is written to the table and no signal is sent.
void ydAccountTableModel::setAutoLogin(const YdUser *user)
{
    if (!user)
        return;
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users[i]->ID == user->ID) {
            m_users[i]->AutoLogin = user->AutoLogin;
            return;
        }
}

// The super row is marked too, but the header count and deleteCheckedUsers leave it out.
void ydAccountTableModel::setAllChecked(int state)
{
    beginResetModel();
    m_checkedUsers.clear();
    for (YdUser *u : qAsConst(m_users)) {
        u->checkState = state;
        if (state == 2)
            m_checkedUsers << u;
    }
    endResetModel();
}

void ydAccountTableModel::refresh()
{
    beginResetModel();
    endResetModel();
    emitHeaderState();
}

void ydAccountTableModel::resort()
{
    beginResetModel();
    sortRows();
    endResetModel();
    emitHeaderState();
}

void ydAccountTableModel::sort(int column, Qt::SortOrder order)
{
    // Only the name and type columns can be sorted. Column 0 is the row's position, so it has no
    // order of its own.
    if ((column != 1 && column != 2) || !m_sortEnabled)
        return;
    m_sortColumn = column;
    m_sortOrder = order == Qt::AscendingOrder ? 0 : 1;
    beginResetModel();
    sortRows();
    endResetModel();
    emitHeaderState();
}

AccountSortProxy *ydAccountTableModel::createSortProxy()
{
    // The proxy's own sort just emits a signal, which is wired to sort() here. The rows are thus
    // reordered in the model, and the row numbers follow the shown order. The model is the proxy's
    // parent and frees it.
    m_sortProxy = new AccountSortProxy(this);
    m_sortProxy->setSourceModel(this);
    m_sortProxy->setDynamicSortFilter(true);
    connect(m_sortProxy, &AccountSortProxy::sendSortSig, this, [this](int c, Qt::SortOrder o) { sort(c, o); });
    return m_sortProxy;
}
