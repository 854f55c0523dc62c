#pragma once
// The list of local accounts kept in memory: shown by the account page,
// changed through the account editor, and used by the login window to check
// a name and password.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>
#include <optional>

class YdUser;

// Forwards sort requests of the view to the model and keeps the model's row
// order, so proxy and model rows match one to one.
class AccountSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void sort(int column, Qt::SortOrder order) override { emit sendSortSig(column, order); }
signals:
    void sendSortSig(int column, Qt::SortOrder order);
};

class ydAccountTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { deletableRole = Qt::UserRole + 1, editableRole = Qt::UserRole + 2 };
    // Results of login().
    // LoginAbandoned: the check's answer was no longer wanted (its window
    // closed meanwhile); nothing was recorded, no try counted.
    enum LoginResult { LoginOk = 0, LoginWrong = -1, LoginRefusedSwitch = 1, LoginThrottled = -2, LoginAbandoned = 2 };
    // Checks a typed password against an account's stored form: true when
    // it matches, false when not, nothing when the answer is abandoned.
    using PasswordCheck = std::function<std::optional<bool>(const QString &password, const QString &stored)>;

    explicit ydAccountTableModel(QObject *parent = nullptr);
    ~ydAccountTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void reload();
    void reloadForCurrentUser();
    YdUser *findSuperUser();
    bool addUser(YdUser *user);
    // Writes the account and then shows it in its row (the row of the same
    // ID). False when the row could not be written: the list is left as it
    // was, showing what is stored.
    bool updateUser(const YdUser &user);
    void updateUserByName(YdUser *user);
    void deleteRow(int row);
    bool deleteCheckedUsers();

    // Checks the password against the account's stored form (with a growing
    // delay after repeated failures) and makes the account current.
    // `check` stands in for the derivation (the login window runs it off its
    // own thread); empty: it runs here.
    int login(QString name, const QString &password, bool autoLogin, bool rememberPassword, bool switching,
              const PasswordCheck &check = {});
    // Login with the password remembered at the last login (no typed text).
    // `name` is taken by value: callers pass the current user's own name,
    // and that record is replaced during the login. `rememberPassword` false
    // (the operator unticked the box) makes this the last login that uses it.
    int loginRemembered(QString name, bool autoLogin, bool switching, bool rememberPassword = true);
    // Milliseconds before the next login attempt for `name` is accepted.
    qint64 loginWaitMs(const QString &name) const;

    static bool isAutoLoginValid(const YdUser *user);
    bool nameExists(const QString &name) const;
    void userNames(QStringList *names) const;
    YdUser *userById(qint64 id) const;
    QList<YdUser *> normalUsersFromTable();
    void setAutoLogin(const YdUser *user);
    void setAllChecked(int state);
    void refresh();
    void resort();
    AccountSortProxy *createSortProxy();
    AccountSortProxy *sortProxy() const { return m_sortProxy; }

    const QList<YdUser *> &rows() const { return m_users; }
    const QList<YdUser *> &checkedUsers() const { return m_checkedUsers; }
    void setSortEnabled(bool on) { m_sortEnabled = on; }
    int sortColumn() const { return m_sortColumn; }
    int sortOrderValue() const { return m_sortOrder; }

signals:
    void dataChangeToheader(Qt::CheckState state);
    void curUserChangeSingal();

private:
    // Records the login of an account whose password was checked and makes
    // it current, asking first when it switches away from the current one.
    int enterAccount(QString name, const QString &storedPassword, bool autoLogin, bool rememberPassword,
                     bool switching);
    int finishLogin(YdUser *fresh, QString name, bool switchesUser, bool stopPreviews);
    void clearRows();
    void publishRows();
    void sortRows();
    void emitHeaderState();
    void deleteAccountData(qint64 userId, const QString &name);

    AccountSortProxy *m_sortProxy = nullptr;
    QList<YdUser *> m_checkedUsers;
    QStringList m_headers;
    QList<YdUser *> m_users;
    int m_sortColumn = 1;
    int m_sortOrder = 0;
    bool m_sortEnabled = true;
    QStringList m_namesToDelete;
};
