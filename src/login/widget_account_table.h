/*
 * Declares an account table whose header check box and row buttons are handled by a header view
 * and a cell delegate through paint and mouse overrides, not by child widgets in the cells. Both
 * report back through signals that carry a check state or a row number, and the view and the page
 * declare slots taking the same arguments. The view and the page keep separate pointers to the
 * account model, so they agree on the rows as long as both hold the same one.
 */
#pragma once
// The account management page: the account list with a header check box,
// per-row edit and delete buttons, and the add and batch-delete buttons.

#include "widget_dialogbase.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

#include "ydviews.h"

class QPushButton;
class YdUser;
class ydAccountTableModel;

class AccountCheckBoxHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit AccountCheckBoxHeaderView(QWidget *parent = nullptr);
    int boxState() const { return m_boxState; }
    void setBoxState(int s);
    QRect boxRect() const;

signals:
    void checkStateChange(Qt::CheckState state);
    void checkState(Qt::CheckState state);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QCheckBox *m_styleBox;
    int m_boxState = 0;
    int m_checkColumn = 4;
};

class ydAccountTableBtnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The check column is fixed at construction and has no setter, so a different column layout
    // needs a new delegate.
    explicit ydAccountTableBtnDelegate(int checkColumn, QObject *parent = nullptr);
    // The edit (0) and delete (1) button rectangles of a cell.
    QRect buttonRect(const QRect &cell, int which) const;

signals:
    void delChnRow(int row);
    void modifyRow(int row);

protected:
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Qt passes the mouse events of a cell through here before any editor opens, which lets
    // painted buttons react without a widget in every row.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_checkColumn;
    int m_buttonWidth = 20, m_buttonHeight = 20, m_buttonCount = 2, m_buttonSpacing = 3;
    int m_pressState = -1;
    QPoint m_mousePos;
};

class AccountCheckBoxTableView : public YdTableView {
    Q_OBJECT
public:
    explicit AccountCheckBoxTableView(QWidget *parent = nullptr);
    void setUp(ydAccountTableModel *model);
    AccountCheckBoxHeaderView *header() const { return m_header; }
    // Returns null until the delegate exists, because the member starts as nullptr; connect to its
    // signals after that.
    ydAccountTableBtnDelegate *buttons() const { return m_delegate; }

signals:
    void changePwdToReboot();

public slots:
    void checkStateChange(Qt::CheckState state);
    void headerCheckBoxChange(Qt::CheckState state);
    void sortByColumnRes(int col);
    void ShowCurrentChannel();

private:
    AccountCheckBoxHeaderView *m_header;
    ydAccountTableBtnDelegate *m_delegate = nullptr;
    ydAccountTableModel *m_model = nullptr;
};

class Widget_Account_Table : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Account_Table(QWidget *parent = nullptr);

    QPushButton *m_pBtnAdd, *m_pBtnDel;
    AccountCheckBoxTableView *tableView;
    // Runs the account editor modally (adding: no record, row -1); returns
    // the dialog result. A modal dialog unless a test replaces it.
    std::function<int(bool add, YdUser *user, int row)> runEditor;

public slots:
    void OnAddBtnClicked();
    void CheckUserRights();
    void deleteOneRow(int row);
    void deleteChecked();
    void modifyOneRow(int row);

signals:
    void StartWaitForDialgRequest(int x, int y);
    void rebootduechangepwd();

private:
    bool confirm(int text, int title);
    ydAccountTableModel *m_model;
};
