#pragma once
// Row delegate of the playback pages' channel trees. Every page keeps its own
// channel selection in its own check role of the shared tree model; the
// delegate draws and toggles the check box of a channel row in that role
// only, and on a device row under the mouse draws a log-in or log-out button
// and logs the device in or out when it is clicked.

#include <QRect>
#include <QStyledItemDelegate>

class QSortFilterProxyModel;
class SSPushButton;

class YdPlayBackModelDelege : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Pages by mode: 0 image, 1 basic remote (and the custom-group source
    // tree), 2 tag, 3 smart, 4 event, 5 record backup.
    static int checkRoleOfMode(int mode);
    // Published by the tree view for the device row under the mouse:
    // 1 logged out, another value logged in, -1 on every other row.
    static constexpr int LoginStateRole = 393;
    static constexpr int kButtonSide = 30;

    YdPlayBackModelDelege(int mode, QObject *parent = nullptr);
    ~YdPlayBackModelDelege() override;

    int mode() const { return m_mode; }
    int checkRole() const { return checkRoleOfMode(m_mode); }
    // The filter proxy between the view and the tree model; without one no
    // log-in button is drawn or served.
    void setProxyModel(QSortFilterProxyModel *proxy) { m_proxy = proxy; }

    static QRect loginButtonRect(const QStyleOptionViewItem &option);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // The device-list key of a device row of the tree model, 0 for any other row.
    virtual quint64 deviceKeyOfRow(const QModelIndex &sourceIndex) const;
    // Logs the device of `key` in (login) or out; nothing for an unknown key.
    virtual void loginOrLogout(quint64 key, bool login);

private:
    int m_mode;
    SSPushButton *m_loginLook;
    SSPushButton *m_logoutLook;
    QSortFilterProxyModel *m_proxy = nullptr;
};
