#pragma once
// The device face-picture picker: collects face pictures stored on an
// AI-capable recorder, either faces its cameras snapped in a time window on
// chosen channels or the enrolled faces of one of its face groups, chosen in
// a tree of devices. Found faces show 28 a page in the paged picture grid;
// every checked picture is copied into the selected-pictures strip at the
// bottom, and the strip's checked records are what the picker hands back.
// Runs as the content of a Dialog_Base frame; the opener sets facePickFlag
// to 1 around it.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QVariant>

class DeviceIteminfo;
class FaceOperateObj;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SelChannelWidget;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdItemDelegate;
class YdSearchPicWidget;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydItemData;
class ydPicSelwidget;
class ydTreeModelProxy;

class SelDevFacePicDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kPageSize = 28;
    static constexpr int kRequestIndex = 103;
    static constexpr int kRequestTimeoutSecs = 20;
    static constexpr int kBusySecs = 35;

    SelDevFacePicDialog(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~SelDevFacePicDialog() override;

    // Appends the records of the strip's checked pictures.
    void getSelectedPics(QList<QJsonObject> &out) const;

    // The widgets, for the tests and the opener.
    struct Form {
        YdTreeView *faceTree = nullptr;
        QStackedWidget *m_pRightStack = nullptr;
        QWidget *m_pGrpFacePage = nullptr;
        QWidget *m_pCaptureFacePage = nullptr;
        QLabel *m_pLabName = nullptr;
        ydBaseLineEdit *m_pEditName = nullptr;
        QLabel *m_pLabStartTime = nullptr;
        YdDateTimeEdit *m_pDateStart = nullptr;
        QLabel *m_pLabEndTime = nullptr;
        YdDateTimeEdit *m_pDateEnd = nullptr;
        QPushButton *m_pBtnSearch = nullptr;
        YdClientSvgPushBtn *m_pBtnPrevDay = nullptr;
        YdXPComboBox *m_pComDay = nullptr;
        YdClientSvgPushBtn *m_pBtnNextDay = nullptr;
        QPushButton *m_pBtnChannels = nullptr;
        QScrollArea *scrollArea_2 = nullptr;
        YdSearchPicWidget *m_pSearchPic = nullptr;
        QFrame *m_pPageBtnFrame = nullptr;
        QCheckBox *m_pChkAll = nullptr;
        QCheckBox *m_pChkAllEx = nullptr;
        YdClientSvgPushBtn *m_pBtnFirst = nullptr;
        YdClientSvgPushBtn *m_pBtnPrev = nullptr;
        ydBaseLineEdit *m_pEditPage = nullptr;
        QLabel *m_pLabPage = nullptr;
        YdClientSvgPushBtn *m_pBtnNext = nullptr;
        YdClientSvgPushBtn *m_pBtnLast = nullptr;
        QFrame *m_pFrameBottom = nullptr;
        QLabel *m_pLabSelPic = nullptr;
        QCheckBox *m_pChkSelAll = nullptr;
        QPushButton *m_pBtnCancel = nullptr;
        QPushButton *m_pBtnOK = nullptr;
        QScrollArea *scrollArea = nullptr;
        ydPicSelwidget *facePicWidget = nullptr;
    };
    const Form &form() const { return *ui; }
    SelChannelWidget *channels() const { return channelPicker; }
    ydTreeModelProxy *proxy() const { return treeProxy; }
    DeviceIteminfo *currentDevice() const { return device; }
    ydItemData *current() const { return currentItem; }
    int pages() const { return pageCount; }
    int page() const { return currentPage; }
    int pending() const { return pendingById; }
    QList<QVariant> foundUuids() const { return snapUuids; }
    QList<qint64> groupFaceIds() const { return addedFaceIds; }

public slots:
    void OnSearchBtnClick();
    void updatePageCountRsp(int total);
    void updatePicForPageRsp();
    void OnPageBtnClick();
    void setSelAllChkBoxStatus(int state);
    void updateGrpFacePicForPageRsp();
    void OnPrevDayBtnClick();
    void OnNextDayBtnClick();
    void OnNameEditTextChange(QString text);
    void doTreeItemClicked(QModelIndex index);
    void selPicObjSlot(int checked, QJsonObject record);
    void On_Req_Failed_Slot(int index);
    void On_SelDevPicDialog_Req_Slot(QJsonObject reply);
    void parseObj_SearchSnapedFaces(QJsonObject data);
    void parseObj_GetSnapedFaces(QJsonObject data);
    void parseObj_GetSnapedFacesById(QJsonObject data);
    void parseObj_SearchAddedFaces(QJsonObject data);
    void parseObj_GetAddedFaces(QJsonObject data);
    void parseObj_GetAddedFacesById(QJsonObject data);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void initDialog();
    void initConnections();
    void selectInitialItem();
    void sendSearchSnapedFacesReq();
    void sendSearchAddedFacesReq(qint64 groupId);
    void sendGetSnapedFacesReq(int count);
    void sendGetAddedFacesReq(int count);
    bool sendGetAddedFacesByIdReq(int start);
    bool sendGetSnapedFacesByIdReq(DeviceIteminfo *dev, int start);
    bool requestPage(int start);
    void updatePageButtons();
    bool send(const QString &kind, const QString &path, const QString &msgId, QJsonObject fields);
    bool fromAskedDevice() const;
    void bindDevice(DeviceIteminfo *dev);
    void showBusy();
    void hideBusy();
    void toast(int text) const;
    void shiftWindow(bool forward);
    void forgetPageDetails();

    QList<qint64> addedFaceIds;
    QList<QVariant> snapUuids;
    QList<QJsonObject> snapPageFaces;
    QList<QJsonObject> addedPageFaces;
    Form *ui = nullptr;
    DeviceIteminfo *device = nullptr;
    SelChannelWidget *channelPicker = nullptr;
    ydTreeModelProxy *treeProxy = nullptr;
    YdItemDelegate *rowDelegate = nullptr;
    int pageCount = 0;
    int currentPage = 0;
    int checkedCount = 0;
    ydItemData *currentItem = nullptr;
    int pendingById = 0;
    // The hub whose replies the dialog takes, and the identifiers of the
    // page's detail requests still out: a late answer of an earlier page
    // neither lands on this page nor counts for it.
    QPointer<FaceOperateObj> m_hub;
    QList<QVariant> m_pageUuids;
    QList<QString> m_pendingUuids;
    // Set from asking a page's details until that page shows or its last
    // request failed; a new search or page clears it.
    bool m_awaitingDetails = false;
    // The face group asked last (-1: none, the snapped faces are on show)
    // and the members its page asked for: answers name their group and
    // members, so a late one of a group chosen before is dropped.
    qint64 m_askedGroup = -1;
    QList<qint64> m_askedMembers;
};
