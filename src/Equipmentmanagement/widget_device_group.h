#pragma once
// The group page of the device-management page: the device tree (groups
// and devices) with a search box on the left, and on the right the channels
// under the row the operator clicked.

#include <QWidget>

class CheckBoxTableView;
class ydBaseLineEdit;
class ydDevTreeView;
class ydTreeModelProxy;

class widget_device_group : public QWidget {
    Q_OBJECT
public:
    explicit widget_device_group(QWidget *parent = nullptr);

    ydBaseLineEdit *m_SearchOrg = nullptr;
    ydDevTreeView *m_pTreeView = nullptr;
    CheckBoxTableView *m_chTableView = nullptr;
    ydTreeModelProxy *proxy() const { return m_proxy; }

signals:
    void updatachnTable(const QModelIndex &index);

public slots:
    void SearchOrg();

private:
    ydTreeModelProxy *m_proxy = nullptr;
};
