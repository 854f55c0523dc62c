#pragma once
// The cameras' activation password of a batch activation: the recorders
// that take one are listed, and the operator gives one password for their
// IP cameras or lets each recorder give them its own new password
// (synchronise). Ticking synchronise asks for confirmation first.

#include "widget_dialogbase.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class YdEquipment;
class ydLineEdit;

// The listed recorders: number, name, address, MAC, version, manufacture.
class ydSyncIPCPasswordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ydSyncIPCPasswordModel(QObject *parent = nullptr);

    void setDeviceList(const QList<YdEquipment *> &devices);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The page may clear its table while the dialog is open: a row it freed
    // shows empty, it is never read.
    QList<QPointer<YdEquipment>> m_rows;
    QStringList m_headers;
};

class widget_syncIpc_password : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit widget_syncIpc_password(QWidget *parent = nullptr);

    void setDeviceList(const QList<YdEquipment *> &devices);
    bool isSyncChecked() const;
    // The cameras' password; empty when synchronising (and when none typed).
    QString activationPassword() const;
    QString ipcPassword() const { return activationPassword(); }

    ydSyncIPCPasswordModel *model() const { return m_model; }
    QTableView *table() const { return m_ptableView; }
    QCheckBox *syncBox() const { return m_pChkActivation; }
    ydLineEdit *passwordEdit() const { return m_pLineActivationPwd; }
    QLabel *passwordLabel() const { return m_pLabActivationPwd; }
    QPushButton *okButton() const { return m_pBtnOK; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

    // The warning of a ticked synchronise box (a dialog titled UI text 309);
    // true when the operator confirmed. Tests and other dialogs with such a
    // box use the same.
    static bool confirmSync(QWidget *parent);
    // What a synchronise box does when ticked or cleared: clears and
    // disables the password and its label while ticked, and unticks the box
    // again when the warning is not confirmed.
    static void applySyncState(QCheckBox *box, QWidget *label, QLineEdit *password, int state, QWidget *parent);

public slots:
    void onOKclicked();
    void onCancelClicked();
    void setStateChanged(int state);

private:
    QLabel *m_pLabActivationPwd = nullptr;
    ydLineEdit *m_pLineActivationPwd = nullptr;
    QCheckBox *m_pChkActivation = nullptr;
    QTableView *m_ptableView = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    ydSyncIPCPasswordModel *m_model = nullptr;
};

// "The IP cameras will take the device's new password": OK 1, Cancel -1.
class widget_syncipc_warning : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit widget_syncipc_warning(QWidget *parent = nullptr);
    QPushButton *okButton() const { return m_pBtnOK; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void onOKclicked();
    void onCancelClicked();

private:
    QLabel *m_pLabInfo = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
