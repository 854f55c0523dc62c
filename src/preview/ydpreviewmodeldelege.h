#pragma once
// Row delegate of the live page's device tree over the shared tree model:
// the state icon in place of the decoration, the drop line of a drag inside
// the tree, and (with buttons on) the hover buttons of a row: rename on a
// channel or channel-name sync on a device, and log in or out on a device.
// The same delegate without buttons serves the tour task dialog's tree.

#include <QRect>
#include <QStyledItemDelegate>

class SSPushButton;

class YdPreviewModelDelege : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Model roles of the shared tree that the delegate reads.
    enum Role {
        StateIconRole = 360,
        DropLineRole = 381,
        EditButtonRole = 382,
        NameLengthRole = 384,
        SyncButtonRole = 389,
        LoginButtonRole = 393,
    };
    static constexpr int kButtonSide = 30;

    explicit YdPreviewModelDelege(int showButtons, QObject *parent = nullptr);
    ~YdPreviewModelDelege() override;

    // The row buttons' places in a row: the right one and the one left of
    // it (the tree's hit test uses the same).
    static QRect rightButtonRect(const QRect &row);
    static QRect secondButtonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintButton(QPainter *painter, const QRect &rect, SSPushButton *look) const;

    bool m_showButtons;
    SSPushButton *m_edit;
    SSPushButton *m_sync;
    SSPushButton *m_login;
    SSPushButton *m_logout;
};
