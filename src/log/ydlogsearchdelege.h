#pragma once
// The check box of the device tree that marks channels for a log search. It
// lives in its own item data role, so the tree's other check marks stay apart.

#include <QStyledItemDelegate>

// Item data role of the log-search check state (0, 1 partly, 2 checked), or
// the text "UnShowCheckBox" for items without a check box.
constexpr int LogSearchCheckRole = 371;

class YdLogSearchDelege : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
