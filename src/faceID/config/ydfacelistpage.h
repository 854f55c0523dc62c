#pragma once
// The face list of one device's face library, as the configuration page
// shows it until the full library page takes tab 0 over: the shared face
// list with its check boxes and row buttons, a delete button for the checked
// faces, and the database list of the recorders for backup and import. A
// row's edit button opens the add or modify face dialog, its delete button
// (or the delete button for the checked rows) the deletion on devices.

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "deviceiteminfo.h"
class QComboBox;
class QPushButton;
class QTableView;
class YdFaceConfigDataBaseDelegate;
class YdFaceConfigDateBaseModel;
class YdFaceConfigDelegate;

class YdFaceListPage : public QWidget {
    Q_OBJECT
public:
    explicit YdFaceListPage(QWidget *parent = nullptr);

    // The device whose faces the list shows; it is chosen first in the
    // deletion dialog.
    void setCurrentDevice(DeviceIteminfo *device) { m_device = device; }
    DeviceIteminfo *currentDevice() const { return m_device; }

    QTableView *faceView() const { return m_view; }
    QPushButton *deleteButton() const { return m_delete; }
    YdFaceConfigDelegate *delegate() const { return m_delegate; }
    QTableView *databaseView() const { return m_dbView; }
    QComboBox *operationBox() const { return m_operation; }
    YdFaceConfigDateBaseModel *databaseModel() const { return m_dbModel; }

signals:
    // After a dialog changed the device's faces: the face list is to be read
    // again.
    void reloadRequested();

public slots:
    void deleteChecked();
    void deleteRow(int row);
    void editRow(int row);
    // The operation button of a database row: the device password first.
    void startDatabaseRow(int row);

private:
    void openDeletion(const QList<QJsonObject> &faces);

    QPointer<DeviceIteminfo> m_device;
    QTableView *m_view = nullptr;
    QPushButton *m_delete = nullptr;
    YdFaceConfigDelegate *m_delegate = nullptr;
    QComboBox *m_operation = nullptr;
    QTableView *m_dbView = nullptr;
    YdFaceConfigDateBaseModel *m_dbModel = nullptr;
    YdFaceConfigDataBaseDelegate *m_dbDelegate = nullptr;
};
