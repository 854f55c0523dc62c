#pragma once
// The interactive cells of the device list: the status icon (column 7), the
// P2P button (column 11), the row of operation buttons (column 12) and the
// two check boxes (columns 0 and 8). Everything it shows comes from the
// device list model's roles; clicks become signals carrying the model row of
// the device, which the device-management page carries out.

#include <QIcon>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

class QPushButton;
class QSortFilterProxyModel;
class SSPushButton;

class YdEquipmentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The buttons of column 12, in their order of appearance.
    enum RowButton { Edit = 0, Remote, LoginOut, Delete, ExportParams, Upgrade, Recover };
    static constexpr int kButtonSize = 25;
    static constexpr int kSpacing = 5;

    explicit YdEquipmentDelegate(QObject *parent = nullptr);
    ~YdEquipmentDelegate() override;

    void setProxy(QSortFilterProxyModel *proxy) { m_proxy = proxy; }

    // The buttons a row shows and where, for a cell rectangle (painting and
    // events use the same list).
    struct Button {
        RowButton kind;
        QRect rect;
    };
    static QVector<Button> rowButtons(const QModelIndex &index, const QRect &cell);
    // The 25 x 25 square centred in a cell (status icon, P2P button).
    static QRect centredSquare(const QRect &cell);
    // The tool tip of the status icon for the row's state.
    static QString statusTip(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void ModifyInfo(int row);
    void deleteInfo(int row);
    void RemoteInfo(int row);
    void getP2PID(int row);
    void upgradeDev(int row);
    void GetPasswordRuleSig(int row);
    void reconnectSig(int row);
    void recoverPwd(int row);
    void setRecoverWay(int row);
    void LoginOrOutDev(int row, bool online);
    void exportParameters(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int modelRow(const QModelIndex &index) const;
    // Buttons 1 (remote setting) and 5 (upgrade) need a logged-in device of
    // the maker's SDK or ONVIF.
    static bool remoteCapable(const QModelIndex &index);
    bool buttonIgnored(const QModelIndex &index, RowButton b) const;
    bool rowButtonsEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);
    bool p2pEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);
    bool statusEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);
    void showTip(const QPoint &global, const QString &text) const;
    QWidget *styleSourceOf(RowButton b, const QModelIndex &index) const;

    QPushButton *m_p2pButton;
    QPoint m_mousePos;
    SSPushButton *m_editButton;
    SSPushButton *m_remoteButton;
    SSPushButton *m_loginButton;
    SSPushButton *m_logoutButton; // the login button's strip of a logged-in device
    SSPushButton *m_deleteButton;
    QPushButton *m_statusButton;
    SSPushButton *m_upgradeButton;
    SSPushButton *m_upgradeOnButton; // the upgrade strip when newer firmware is offered
    SSPushButton *m_recoverButton;
    SSPushButton *m_exportButton;
    QIcon m_offline, m_online, m_firstLogin, m_block, m_upgradeOk, m_upgradeFail;
    QStringList m_tips;
    int m_pointerState = -1; // -1 none, 0 hover, 1 pressed
    bool m_result = false;
    bool m_pressed = false;
    QSortFilterProxyModel *m_proxy = nullptr;
};
