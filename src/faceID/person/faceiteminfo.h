#pragma once
// The person dialog of one recorder's face library. By its mode it shows a
// snapped face or object record (and the matched person when the face was
// recognised), adds the face of such a record as a new person to a group,
// or modifies a person with the person's main and extra face pictures.
//
// Requests go to the dialog's device over its web API, or through the
// device's AI hub over the SDK session; replies come back on the hub's
// FaceItemInfo_Req. Each dialog tags its message ids, so that of the
// dialogs open on one device (a details view with a modify dialog over it)
// each takes only the replies to its own requests.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class DeviceIteminfo;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class ydBaseLineEdit;
class YdComparePicWidget;
class YdFacePicWidget;
class YdXPComboBox;

class FaceItemInfo : public Widget_DialogBase {
    Q_OBJECT
public:
    // What the dialog does; fixed at construction.
    enum Mode {
        ModifyPerson = 0,
        AddPerson = 1,
        ShowLiveFace = 2,
        ShowPlateOrObject = 3,
        ShowFaceSearchHit = 4,
        ShowObjectSearchHit = 5,
    };
    // Request indexes of the dialog's web API requests.
    static constexpr int kRequestIndex = 109;
    static constexpr int kExtraFacesQueryIndex = 107;
    static constexpr int kTimeoutSeconds = 20;

    struct Form {
        QWidget *m_LeftWidget = nullptr;
        QWidget *m_RightWidget = nullptr;
        QLabel *m_pSnapInfoLab = nullptr;
        YdFacePicWidget *m_LabSnapPic = nullptr;
        YdFacePicWidget *m_LabBackPic = nullptr;
        QLabel *m_pSnapDevLab = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapDev = nullptr;
        QLabel *m_pSnapChLab = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapCh = nullptr;
        QLabel *m_pStartTimeLab = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapStartTime = nullptr;
        QLabel *m_pEndTimeLab = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapEndTime = nullptr;
        QLabel *m_LabId = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapId = nullptr;
        QLabel *m_LabScore = nullptr;
        ydBaseLineEdit *m_LeftEdtSnapScore = nullptr;
        QLabel *m_pCapType = nullptr;
        ydBaseLineEdit *m_LeftEdtCapType = nullptr;
        QLabel *m_pFaceId = nullptr;
        ydBaseLineEdit *m_LeftEdtFaceId = nullptr;
        QLabel *m_AlarmPolicyLab = nullptr;
        ydBaseLineEdit *m_LeftEdtAlarmPolicy = nullptr;
        QLabel *m_SimilarityLab = nullptr;
        ydBaseLineEdit *m_LeftEdtSimilarity = nullptr;
        QLabel *m_LabGender = nullptr;
        QLabel *m_LabSnapGender = nullptr;
        QLabel *m_LabAge = nullptr;
        QLabel *m_LabSnapAge = nullptr;
        QLabel *m_LabGlasses = nullptr;
        QLabel *m_LabSnapGlasses = nullptr;
        QLabel *m_LabMask = nullptr;
        QLabel *m_LabSnapMask = nullptr;
        QLabel *m_LabExpression = nullptr;
        QLabel *m_LabSnapExpression = nullptr;
        QPushButton *m_BtnAddTo = nullptr;
        QPushButton *m_BtnExitAdd = nullptr;
        QLabel *m_LabTitleTip = nullptr;
        QLabel *m_Labgrp = nullptr;
        ydBaseLineEdit *m_EdtGroup = nullptr;
        QLabel *m_pNameLab = nullptr;
        ydBaseLineEdit *m_EdtName = nullptr;
        QLabel *m_pSexLab = nullptr;
        YdXPComboBox *m_ComSex = nullptr;
        QLabel *m_pAgeLab = nullptr;
        ydBaseLineEdit *m_EdtAge = nullptr;
        QLabel *m_pCountryLab = nullptr;
        ydBaseLineEdit *m_EdtCountry = nullptr;
        QLabel *m_pNationLab = nullptr;
        ydBaseLineEdit *m_EdtNation = nullptr;
        QLabel *m_pNativeLab = nullptr;
        ydBaseLineEdit *m_EdtNativePlace = nullptr;
        QLabel *m_pPhoneLab = nullptr;
        ydBaseLineEdit *m_EdtPhoneNum = nullptr;
        QLabel *m_pEmailLab = nullptr;
        ydBaseLineEdit *m_EdtEmail = nullptr;
        QLabel *m_pIDCodeLab = nullptr;
        ydBaseLineEdit *m_EdtIdCode = nullptr;
        QLabel *m_pOccuLab = nullptr;
        ydBaseLineEdit *m_EdtOccupation = nullptr;
        QLabel *m_pDomiLab = nullptr;
        ydBaseLineEdit *m_EdtDomicile = nullptr;
        QLabel *m_pRemarkLab = nullptr;
        ydBaseLineEdit *m_EdtRemark = nullptr;
        YdFacePicWidget *m_LabMatchedPic = nullptr;
        QPushButton *m_BtnBroswer = nullptr;
        QLabel *m_AddImgLab = nullptr;
        QPushButton *m_BtnAddImg = nullptr;
        QScrollArea *scrollArea = nullptr;
        YdComparePicWidget *m_WidgetImage = nullptr;
        QPushButton *m_BtnRemove = nullptr;
        QPushButton *m_BtnOK = nullptr;
        QPushButton *m_BtnModify = nullptr;
        QPushButton *m_BtnExitModify = nullptr;
    };

    FaceItemInfo(int mode, DeviceIteminfo *device, const QJsonObject &record, QWidget *parent = nullptr);
    ~FaceItemInfo() override;

    // Set-up, called once by the opener right after construction.
    void setAddGroup(qint64 groupId);
    void setModifyMode();
    void showSnapInfo(bool matched);
    void hideEditWidgets();
    void setCapType(int type);

    // Requests.
    void getAddedFacesById(qint64 id);
    void getExtraFaces();

    // Picture choice: appends picture records ({"Id": -1, "Image1": ...} for
    // files) chosen by the user; shows browsed pictures as the main picture.
    void choosePictures(QList<QJsonObject> &pictures);
    void chooseLocalPictures(QList<QJsonObject> &pictures);
    void showBrowsedPicture(const QList<QJsonObject> &pictures);
    // The picture record of a chosen file; empty for a file that cannot be
    // the picture (`refusal` says why when given).
    static QJsonObject pictureFileRecord(const QString &path, QString *refusal = nullptr);

    int mode() const { return m_mode; }
    const Form &form() const { return *m_form; }
    const QJsonObject &record() const { return m_record; }
    const QList<QJsonObject> &extraFaces() const { return m_extraFaces; }
    const QList<QJsonObject> &personRecords() const { return m_personRecords; }
    const QList<QJsonObject> &browsedPictures() const { return m_browsedPictures; }
    // The suffix this dialog adds to its message ids.
    QString msgIdTag() const { return m_tag; }

public slots:
    void OnBtnBrowserClicked();
    void OnBtnAddImgClicked();
    void OnBtnRemoveClicked();
    void OnBtnAddToClicked();
    void OnBtnExitClicked();
    void OnBtnOKClicked();
    void OnBtnModifyClicked();
    void FaceItemInfoDialogSlot(QJsonObject obj, DeviceIteminfo *dev);

private:
    void buildForm();
    void setTexts();
    // True when the request went out.
    bool sendRequest(const QString &path, const QString &msgType, const QString &action, QJsonObject data,
                     int index = kRequestIndex);
    // A request of this dialog that the hub reports failed.
    void onRequestFailed(int index, const QString &msgId, DeviceIteminfo *dev);
    // The person's save is out: OK waits for its answer.
    void setSaving(bool saving);
    QString msgId(const QString &action) const;
    QJsonObject personFromForm() const;
    void onGetAddedFacesByIdRsp(const QJsonObject &data);
    void onGetExtraFacesRsp(const QList<QJsonObject> &faces);
    void onAddExtraFacesRsp(const QJsonObject &data);
    void onDeleteExtraFacesRsp(const QJsonObject &data);
    void updateRemoveButton();
    QString channelName(int channel) const;
    int runContent(Widget_DialogBase *content, const QString &title);

    Form *m_form = nullptr;
    QJsonObject m_record;
    QPointer<DeviceIteminfo> m_device;
    QList<QJsonObject> m_extraFaces;
    int m_mode = ModifyPerson;
    QList<QJsonObject> m_browsedPictures;
    QList<QJsonObject> m_pendingExtraPictures;
    QList<QJsonObject> m_picturesToRemove;
    QList<QJsonObject> m_personRecords;
    QString m_tag;
    // The add or modify request sent and not answered yet.
    bool m_saving = false;
    // The strip pictures of the removal request out, in its order.
    QList<QJsonObject> m_removingExtraFaces;
};
