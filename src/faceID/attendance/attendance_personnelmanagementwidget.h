#pragma once
// The personnel page of the attendance settings: the persons a recorder
// recognises by face, read from the recorder (face ids, then the faces) into
// the program's person model, which mirrors them into the personnel table.
// One person can be edited or removed on the recorder, given corrections,
// and the checked persons exported to a workbook.

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "deviceiteminfo.h"
class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class YdPersonManagementModel;
class YdPersonnelManagementDelegate;
class YdXPComboBox;

class Attendance_PersonnelManagementWidget : public QWidget {
    Q_OBJECT
public:
    // The corrections dialog of one person (by personnel row ID); set by the
    // program where that dialog lives.
    static std::function<void(int personId, QWidget *parent)> &fillCheckOpener();
    // Whether the program's first automatic person load is done (cleared by
    // the attendance board when it changes device).
    static bool &autoLoadDone();

    explicit Attendance_PersonnelManagementWidget(QWidget *parent = nullptr, YdPersonManagementModel *model = nullptr);
    ~Attendance_PersonnelManagementWidget() override;

    void openForDevice(DeviceIteminfo *device);
    DeviceIteminfo *currentDevice() const { return m_device; }

    YdXPComboBox *deviceChooser() const { return comDevList; }
    QPushButton *obtainButton() const { return btnObtain; }
    QPushButton *exportButton() const { return btnExport; }
    QTableView *table() const { return PersonTable; }
    YdEquipmentHeadView *header() const { return m_header; }
    YdPersonnelManagementDelegate *delegate() const { return m_delegate; }

public slots:
    void ModifyInfo(int row);
    void deleteInfo(int row);
    void FillCheckSetting(int row);
    void RecvDevFaceInfo();
    void Personnel_rspSlot(QJsonObject reply);
    void ParsePersonnelObj_GetAddedFaceById(QJsonObject data);
    void ParsePersonnelObj_GetAddedFacesById(QJsonObject data);
    void ParsePersonnelObj_RemoveFace(QJsonObject data);
    void updataDevLogin(quint64 id);
    void updataDevLogin();
    void exportFaceInfo();
    void OnSwitchDevslot(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fillChooser();
    void bindDevice(DeviceIteminfo *device);
    bool send(const QString &path, const QJsonObject &body);
    bool requestIds();
    void busy();
    void idle();
    // A refused or broken answer to a request of this page (the request hub
    // has shown the failure): the wait for it ends.
    void requestFailed(int index, const QString &msgId, DeviceIteminfo *device);
    void toast(int text);

    YdPersonManagementModel *m_model = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdPersonnelManagementDelegate *m_delegate = nullptr;
    QJsonArray m_faceIds;
    QPointer<DeviceIteminfo> m_device;
    quint64 m_chosenId = 0;
    bool m_waiting = false; // the busy indicator is up for a request of this page
    YdXPComboBox *comDevList = nullptr;
    QPushButton *btnObtain = nullptr;
    QPushButton *btnExport = nullptr;
    QTableView *PersonTable = nullptr;
};
