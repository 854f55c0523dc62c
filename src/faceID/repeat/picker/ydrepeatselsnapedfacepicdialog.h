#pragma once
// The snapped-face picker of the face-library screens: the operator searches
// the faces one recorder snapped over a time range on chosen channels above
// a similarity, optionally against query faces (the head strip), sees them
// 28 a page and checks the pictures to take. Checked result pictures become
// further query faces: the next search first stores them on the recorder as
// compare faces. Every request carries a message id starting with
// "RepeatDialog_", so the repeat-visitor page on the same recorder never
// takes these replies, and this dialog takes no other.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

class DeviceIteminfo;
class FaceOperateObj;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class SelChannelWidget;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdSearchPicWidget;
class YdXPComboBox;
class ydBaseLineEdit;
class ydPicSelwidget;

class YdRepeatSelSnapedFacePicDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kPageSize = 28;
    static constexpr int kRequestIndex = 101;
    static constexpr int kTimeoutSecs = 20;
    static constexpr int kBusySecs = 35;

    explicit YdRepeatSelSnapedFacePicDialog(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~YdRepeatSelSnapedFacePicDialog() override;

    // 1: one picture is picked; any other value: several (set by the opener).
    int selectMode = 0;

    // The face entry whose pictures are being added: its picture becomes the
    // first query face.
    void setHeadPic(const QJsonObject &record);
    void setTipVisible(bool visible);
    // New copies of the checked result pictures' records; the caller owns them.
    void getCheckedPics(QList<QJsonObject *> &out) const;

    struct Form {
        QLabel *m_pLabStartTime = nullptr;
        YdDateTimeEdit *m_pDateStart = nullptr;
        QLabel *m_pLabEndTime = nullptr;
        YdDateTimeEdit *m_pDateEnd = nullptr;
        YdClientSvgPushBtn *m_pBtnPrevDay = nullptr;
        YdXPComboBox *m_pComBoxDaySearch = nullptr;
        YdClientSvgPushBtn *m_pBtnNextDay = nullptr;
        QPushButton *m_pBtnChannels = nullptr;
        QPushButton *m_pBtnSearch = nullptr;
        ydPicSelwidget *m_pHeadPic = nullptr;
        QCheckBox *m_pChkSelectAllHeadPic = nullptr;
        QPushButton *m_pBtnDelete = nullptr;
        QLabel *m_pLabSimilarity = nullptr;
        ydBaseLineEdit *m_pLineSimilarity = nullptr;
        QLabel *m_pLabPersent = nullptr;
        QScrollArea *scrollArea = nullptr;
        QWidget *scrollAreaWidgetContents = nullptr;
        YdSearchPicWidget *m_pWidSelPic = nullptr;
        QCheckBox *m_pChkSelectAll = nullptr;
        YdClientSvgPushBtn *m_pBtnFirst = nullptr;
        YdClientSvgPushBtn *m_pBtnPrev = nullptr;
        ydBaseLineEdit *m_pLinePage = nullptr;
        QLabel *m_pLabPage = nullptr;
        YdClientSvgPushBtn *m_pBtnNext = nullptr;
        YdClientSvgPushBtn *m_pBtnLast = nullptr;
        QPushButton *m_pBtnOk = nullptr;
        QPushButton *m_pBtnCancel = nullptr;
    };
    const Form &form() const { return *ui; }
    SelChannelWidget *channels() const { return channelPicker; }

    // What the tests read.
    int total() const { return totalCount; }
    const QStringList &uuids() const { return uuidList; }
    int pendingReplies() const { return pendingByIdReplies; }
    QList<QJsonObject> shownRecords() const;
    QList<QJsonObject> queryFaces() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void On_Req_Failed_Slot(int index);
    void RepeatVisitor_rspSlot(QJsonObject obj);
    void OnPageBtnClick();
    void OnDeleteBtnClick();
    void OnSearchBtnClick();
    void OnPrevDayBtnClick();
    void OnNextDayBtnClick();
    void OnPicClickReq(QVariant id);
    void setSelAllChkBoxStatus(int);

private:
    void buildForm();
    void startSearch();
    void sendSearchRequest(const QList<QJsonObject> &queries);
    void sendAddCompareFacesRequest(const QList<QJsonObject> &checked);
    void sendGetSnapedFacesRequest();
    void sendGetByIdRequests(const QStringList &ids);
    void showPage();
    void onSearchReply(const QJsonObject &d);
    void onAddCompareFacesReply(const QJsonObject &d);
    void onGetSnapedFacesReply(const QJsonObject &d);
    void onSnapedFacesByIdReply(const QJsonObject &d);
    bool send(const QString &path, const QJsonObject &request);
    bool tunnel() const;
    int dayStep() const;
    int pageTotal() const;
    void showBusy();
    void hideBusy();
    void toast(int text) const;
    QList<QJsonObject> gridChecked() const;
    static void freeAll(QList<QJsonObject *> &list);

    QJsonObject headPicRecord;
    int totalCount = 0;
    int pageSize = kPageSize;
    QJsonObject clickedRecord;
    QStringList uuidList;
    QList<QJsonObject *> pageRecords;
    QList<QJsonObject *> compareFaces;
    // The device record may go while the dialog is open (a deleted device):
    // then nothing more is sent.
    QPointer<DeviceIteminfo> device;
    SelChannelWidget *channelPicker = nullptr;
    int pendingByIdReplies = 0;
    // The snapshots the page on show was asked for; a record of another
    // snapshot is left out.
    QSet<QString> askedPageIds;
    // The message id the page on show asked its pictures under (empty when
    // none is asked): the recorder answers with it, so an answer of a page
    // or search left since, empty ones included, is told from the page's.
    QString pageMsgId;
    quint32 pageSerial = 0;
    void dropQueuedPictures();
    Form *ui = nullptr;
    QPointer<FaceOperateObj> m_hub;
    bool m_busyShown = false;
};
