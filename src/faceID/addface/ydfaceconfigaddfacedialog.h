#pragma once
// The add or modify person dialog of a recorder's face library: the person's
// fields, a head picture, the extra face pictures (modify), the face group
// by name, and the recorders the person is saved to ("Sync to Device"). A
// recorder lacking a group of the chosen name gets the group first, then the
// person in it.

#include "recorderpersonlookup.h"
#include "widget_dialogbase.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <functional>

class DeviceIteminfo;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class YdApplyToDeviceDelegate;
class YdApplyToDeviceModel;
class YdFacePicWidget;
class YdXPComboBox;
class ydBaseLineEdit;
class ydPicSelwidget;
struct YdApplyToDeviceEntry;

class YdFaceConfigAddFaceDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    YdFaceConfigAddFaceDialog(QWidget *parent, DeviceIteminfo *device);
    ~YdFaceConfigAddFaceDialog() override;

    void setFaceInfo(QJsonObject person);
    void setSingleDeviceMode();
    QJsonObject lastFaceInfo() const { return m_lastFaceInfo; }

    // 0 add a person; any other value modifies one (set by the opener).
    int m_mode = -1;

    // The device choice list the face dialogs share (the program's own when
    // installed, else one of this process made on first use).
    static YdApplyToDeviceModel *&deviceModel();
    // The snapped-face picker (one face, mode 1, tip hidden) for the device:
    // appends its checked records, true when accepted. Installed where that
    // picker lives; without it the snapshot choice takes nothing.
    using SnapPicker = std::function<bool(DeviceIteminfo *device, QWidget *parent, QList<QJsonObject> &records)>;
    static SnapPicker &snapPicker();

    struct Form {
        QLabel *m_pLabAddGroup = nullptr;
        YdXPComboBox *m_pComboxGroup = nullptr;
        QWidget *m_EditPageWidget = nullptr;
        QLabel *m_pLabNameEditPage = nullptr, *m_pLabSexEditPage = nullptr, *m_pLabAgeEditPage = nullptr,
               *m_pLabCountryEditPage = nullptr, *m_pLabNationalityEditPage = nullptr,
               *m_pLabNativePlaceEditPage = nullptr, *m_pLabIdCodeEditPage = nullptr,
               *m_pLabOccupationEditPage = nullptr, *m_pLabPhoneNumEditPage = nullptr,
               *m_pLabEmailEditPage = nullptr, *m_pLabResidenceEditPage = nullptr, *m_pLabRemarkEditPage = nullptr,
               *m_pLabAdditionalEditPage = nullptr, *m_pLabApply = nullptr;
        ydBaseLineEdit *m_pLineNameEditPage = nullptr, *m_pLineAgeEditPage = nullptr,
                       *m_pLineCountryEditPage = nullptr, *m_pLineNationalityEditPage = nullptr,
                       *m_pLineNativePlaceEditPage = nullptr, *m_pLineIdCodeEditPage = nullptr,
                       *m_pLineOccupationEditPage = nullptr, *m_pLinePhoneNumEditPage = nullptr,
                       *m_pLineEmailEditPage = nullptr, *m_pLineResidenceEditPage = nullptr,
                       *m_pLineRemarkEditPage = nullptr;
        YdXPComboBox *m_pComboSexEditPage = nullptr;
        QWidget *m_EditHeadPic = nullptr;
        YdFacePicWidget *m_PicWidEditPage = nullptr;
        QPushButton *m_pBtnChangeHead = nullptr;
        ydPicSelwidget *m_pAddPicEditPage = nullptr;
        QTableView *m_pTableDev = nullptr;
        QPushButton *m_pBtnSaveEditPage = nullptr;
    };
    const Form &form() const { return ui; }
    QCheckBox *headerCheckBox() const { return m_pHeaderCheckBox; }
    QList<QJsonObject> extraFaces() const { return m_extraFaceList; }
    QJsonObject newFaceInfo() const { return m_newFaceInfo; }
    QJsonObject curFaceInfo() const { return m_curFaceInfo; }

signals:
    void headerViewStateChange(int state);

public slots:
    void OnBtnSaveClick();
    void OnBtnChangeHeadClick();
    void headerCheckBoxRsp();
    void tableItemChangedRsp(int state);
    void OnAddPinFinish();
    void OnDelPicFinish();
    void OngetExtraFinish(QJsonObject data);
    void OnAddGroupFinish(QJsonObject subObj, DeviceIteminfo *curDev);
    void OnFaceConfigFaceReq(QJsonObject rootObj, QObject *object);
    void FaceConfigAddFaceDialogSlot(QJsonObject obj, DeviceIteminfo *dev);
    void OnSearchFail(int index);

private:
    // Row status texts: the same in every language.
    static constexpr char kStatusAdding[] = "Adding face";
    static constexpr char kStatusEditing[] = "Editing face";
    static constexpr char kStatusAddFailed[] = "Failed to add";
    static constexpr char kStatusEditFailed[] = "Failed to Edit";
    static constexpr char kStatusUnsupported[] = "Device unsupport";

    // A modify saved to another recorder changes the person there, found by
    // the identity the recorders share; it is added there only when that
    // recorder does not hold the person.
    RecorderPersonLookup makeLookup();
    bool startPersonLookup(DeviceIteminfo *device);
    // The person's id on `device` is known (or undefined: not there): saves.
    bool saveTo(DeviceIteminfo *device, const QJsonValue &personId);

    void setupForm();
    void requestExtraFaces();
    bool sendFaces(DeviceIteminfo *device, qint64 groupId);
    bool addGroup(DeviceIteminfo *device);
    qint64 groupIdByName(const QMap<qint64, QJsonObject> &groups) const;
    QList<DeviceIteminfo *> selectedDevices() const;
    bool chooseLocalPicture(QList<QJsonObject> &out);
    bool chooseSnapedPicture(QList<QJsonObject> &out);
    bool send(DeviceIteminfo *device, const QString &path, const QJsonObject &body);
    void connectHub(DeviceIteminfo *device);
    void repaintTable();

    bool m_bSingleDevice = false;
    QJsonObject m_lastFaceInfo;
    QCheckBox *m_pHeaderCheckBox = nullptr;
    QJsonObject m_curFaceInfo;
    QJsonObject m_newFaceInfo;
    DeviceIteminfo *m_pDev = nullptr;
    DeviceIteminfo *m_pGroupDev = nullptr;
    QList<QJsonObject> m_extraFaceList;
    YdApplyToDeviceModel *m_pDevModel = nullptr;
    YdApplyToDeviceDelegate *m_pDevDelegate = nullptr;
    Form ui;
    // The lookups running, and by device id the person's id found on each
    // other recorder of the save (undefined where it is not there).
    RecorderPersonLookup m_lookup{makeLookup()};
    QHash<qint64, QJsonValue> m_syncIds;
};
