#pragma once
// Deletes the same faces on several recorders: the devices that support
// face configuration are listed (the face list's device chosen first), and
// OK sends the deletion to every chosen online device, each row showing its
// progress and result.
//
// Face ids are a device's own: the faces to delete were reported by the
// current device, so another device first reports which of these ids it
// holds, and only the ids that name the same person there (name and ID
// code) are deleted on it.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>

#include "deviceiteminfo.h"
class FaceOperateObj;
class QCheckBox;
class QPushButton;
class QTableView;
class YdApplyToDeviceDelegate;
struct YdApplyToDeviceEntry;
class YdApplyToDeviceModel;

class YdFaceConfigDeviceDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    // Request index and message ids of the deletion and of the id check.
    static constexpr int kRequestIndex = 106;
    static constexpr int kTimeoutSeconds = 20;
    static constexpr int kBusySeconds = 35;
    static const char kDeleteMsgId[];
    static const char kCheckMsgId[];
    // The result code of a device that took only some of the faces.
    static constexpr int kSomeRefused = -12;

    YdFaceConfigDeviceDialog(QWidget *parent, DeviceIteminfo *currentDevice);
    ~YdFaceConfigDeviceDialog() override;

    void setFaceList(const QList<QJsonObject> &faces) { m_faces = faces; }
    // The online chosen rows' devices, each once.
    QList<DeviceIteminfo *> chosenDevices() const;
    // Devices whose request is out and not yet answered.
    QList<DeviceIteminfo *> pendingDevices() const;

    QTableView *view() const { return m_view; }
    QPushButton *okButton() const { return m_ok; }
    QCheckBox *headerCheckBox() const { return m_headerBox; }

signals:
    void headerViewStateChange(int state);

public slots:
    void OnBtnOkClick();
    void OnDeleteFaceFinish(int code, DeviceIteminfo *device);
    void tableItemChangedRsp(int state);
    void headerCheckBoxRsp();
    void OnFaceConfigFaceReq(QJsonObject reply, QObject *device);

private slots:
    void onRequestFailed(int index);

private:
    bool send(DeviceIteminfo *device, FaceOperateObj *hub, const QString &path, const QJsonObject &body);
    bool sendDeletion(DeviceIteminfo *device, const QList<QJsonObject> &faces);
    void onIdCheckReply(DeviceIteminfo *device, const QJsonObject &data);
    // Ends `device`'s turn with `text` in its rows (while they still show the
    // running text).
    void finish(DeviceIteminfo *device, const QString &text);
    void setRowTexts(DeviceIteminfo *device, const QString &text, bool onlyRunning);
    void repaint();

    QList<QJsonObject> m_faces;
    QTableView *m_view = nullptr;
    QPushButton *m_ok = nullptr;
    QCheckBox *m_headerBox = nullptr;
    QPointer<DeviceIteminfo> m_currentDevice;
    QList<QPointer<DeviceIteminfo>> m_pending;
    // The faces each device was asked about in its id check.
    QMap<DeviceIteminfo *, QList<QJsonObject>> m_checking;
    QList<QPointer<FaceOperateObj>> m_hubs;
    YdApplyToDeviceModel *m_model = nullptr;
    YdApplyToDeviceDelegate *m_delegate = nullptr;
    bool m_busyShown = false;
};
