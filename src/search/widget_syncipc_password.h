#pragma once
// Lists the recorders of an activation that can also give their IP cameras
// the new password, and asks whether they should, with which password.

#include "widget_dialogbase.h"

#include <QList>

class QCheckBox;
class QListWidget;
class QPushButton;
class YdEquipment;
class ydLineEdit;

class widget_syncIpc_password : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit widget_syncIpc_password(QWidget *parent = nullptr);

    void setDeviceList(const QList<YdEquipment *> &devices);
    bool isSyncChecked() const;
    QString ipcPassword() const;

    QListWidget *list() const { return m_list; }
    QCheckBox *syncBox() const { return m_sync; }
    ydLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }

private:
    QListWidget *m_list = nullptr;
    QCheckBox *m_sync = nullptr;
    ydLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
};
