#pragma once
// Adds a user (name, password, permissions) to several recorders at once,
// or deletes one, through each device's HTTP JSON API; one result row per
// device. Each device runs its own chain: user list, keys, password (and,
// when adding, permissions). Every change proves the device password with
// the salted proof, and the new password travels only sealed for the
// device's key: a device that offers no key is refused.

#include "widget_dialogbase.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class DeviceIteminfo;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class ydBaseLineEdit;
class ydLineEdit;

class widget_device_setuser : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kSlots = 30;
    static constexpr int kPermissions = 16;

    explicit widget_device_setuser(QWidget *parent = nullptr);

    void setDeviceList(const QList<DeviceIteminfo *> &devices);

    // The add tab's local password check: empty when it passes, else the
    // message shown.
    static QString passwordProblem(const QString &password, const QString &confirm, const QString &user);
    // The delete tab's local check: an empty name and the administrator
    // are refused before any device is asked.
    static QString deleteProblem(const QString &user);

    QTabWidget *tabs() const { return m_tabWidget; }
    ydBaseLineEdit *userEdit() const { return m_pEdtUsername; }
    ydLineEdit *passwordEdit() const { return m_pEdtNewPassword; }
    ydLineEdit *confirmEdit() const { return m_pEdtConfirmPwd; }
    ydBaseLineEdit *deleteUserEdit() const { return m_pEdtDelUsername; }
    QCheckBox *selectAllBox() const { return m_pChkSelectALL; }
    QCheckBox *permissionBox(int i) const { return m_boxes.value(i); }
    QTableWidget *resultTable() const { return m_pResultWidget; }
    QPushButton *okButton() const { return m_pBtnOK; }
    QString tip() const;
    // The result and detail texts of a device row.
    QString result(int row) const;
    QString detail(int row) const;

public slots:
    void recHttpResp(DeviceIteminfo *dev, int index, QJsonObject obj, int res);
    void OnChkAllClicked(bool checked);
    void OnChkRight(bool checked);
    void OnBtnOKClicked();
    void on_m_tabWidget_currentChanged(int index);

private:
    struct Work {
        int row = -1;
        QString slot;
        int loginNum = 0;
        QJsonObject keyExchange;
        QJsonObject secondAuth;
    };
    bool adding() const;
    void post(DeviceIteminfo *dev, const QString &path, const QJsonObject &data, int index);
    void rowDone(DeviceIteminfo *dev, bool ok, const QString &detail);
    void finishRow(int row, bool ok, const QString &detail);
    void clearResults();
    void userList(DeviceIteminfo *dev, const QJsonObject &obj);
    void keys(DeviceIteminfo *dev, const QJsonObject &obj);
    void setResult(DeviceIteminfo *dev, int index, const QJsonObject &obj);
    void recompute();
    QJsonObject permissions(DeviceIteminfo *dev) const;

    QList<QPointer<DeviceIteminfo>> m_devices;
    QHash<DeviceIteminfo *, Work> m_work;
    int m_expected = 0;
    int m_finished = 0;
    QTabWidget *m_tabWidget = nullptr;
    QWidget *m_PolicyWidget = nullptr;
    ydBaseLineEdit *m_pEdtUsername = nullptr;
    ydLineEdit *m_pEdtNewPassword = nullptr;
    ydLineEdit *m_pEdtConfirmPwd = nullptr;
    ydBaseLineEdit *m_pEdtDelUsername = nullptr;
    QLabel *m_pLabTip = nullptr;
    QCheckBox *m_pChkSelectALL = nullptr;
    QList<QCheckBox *> m_boxes;
    QTableWidget *m_pResultWidget = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
