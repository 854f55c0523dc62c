#pragma once
// The face list of one device's face library, as the configuration page
// shows it until the full library page takes tab 0 over: the shared face
// list with its check boxes and row buttons, a delete button for the checked
// faces, and the database list of the recorders for backup and import. A
// row's edit button opens the add or modify face dialog, its delete button
// (or the delete button for the checked rows) the deletion on devices. The
// export button saves the checked members' pictures; the database bar's
// backup and import buttons run the one-device transfer dialog for the
// recorder chosen in the database list (the page's device when none is).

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
    QPushButton *exportButton() const { return m_export; }
    QPushButton *backupButton() const { return m_backupOne; }
    QPushButton *importButton() const { return m_importOne; }
    // The recorder the backup and import buttons work on.
    DeviceIteminfo *databaseDevice() const;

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
    // The checked members' pictures into a folder, named after each person.
    void exportChecked();
    // The one-device backup (1) or import (2) of databaseDevice().
    void openDatabaseDialog(int operateType);

private:
    void openDeletion(const QList<QJsonObject> &faces);

    QPointer<DeviceIteminfo> m_device;
    QTableView *m_view = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_backupOne = nullptr;
    QPushButton *m_importOne = nullptr;
    YdFaceConfigDelegate *m_delegate = nullptr;
    QComboBox *m_operation = nullptr;
    QTableView *m_dbView = nullptr;
    YdFaceConfigDateBaseModel *m_dbModel = nullptr;
    YdFaceConfigDataBaseDelegate *m_dbDelegate = nullptr;
};
