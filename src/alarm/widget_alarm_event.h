#pragma once
// The alarm event page: the live alarm list filtered by category, level and
// text, a check column for batch handling, and a details pane with the
// selected alarm's picture, its clip and its handling records; handling
// comments, e-mail of one alarm, the picture viewer and the clip in the main
// window's video window. Docked as the strip along the bottom of the main
// window or maximised in its own tab.

#include <QModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class alarm_modelitem;
class alarm_tablemodel;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class ydBaseLineEdit;
class YdAlarmEventDelegate;
class YdAlarmEventModel;
class YdAlarmEventProxy;
class YdAlarmPlayBackWidget;
class YdAlarmProcess;
class YdEquipmentHeadView;
class YdFacePicWidget;
class YdProcessListWidget;

// What the page needs of the main window and the logged-in device.
struct AlarmEventPageHooks {
    // Opens a recording in the main window's video window.
    std::function<void(const QString &path)> openVideoFile;
    // The parent of the picture viewer's dialog.
    std::function<QWidget *()> mainWindow;
    // Device-login mode: what the page shows of the logged-in device.
    std::function<bool()> deviceHasAlarmInput;
    std::function<bool()> deviceShowsVideoException; // not an IPC and no low-type group
};

// Customer build options of the page's type boxes.
struct AlarmEventPageOptions {
    bool hideVideoAndIntelligent = false; // also hides PIR and IO, person box by model
    bool personBoxForDevice = false;      // the logged-in recorder's model shows the person box
    bool hidePirAndIoForDevice = false;   // ... and hides PIR and IO
    bool hideIoVideoThermal = false;
    bool hidePirThermal = false;
};

class Widget_Alarm_Event : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureMs = 500;

    // `list`: the live alarm list (null: the program's one).
    explicit Widget_Alarm_Event(QWidget *parent = nullptr, alarm_tablemodel *list = nullptr,
                                const AlarmEventPageHooks &hooks = AlarmEventPageHooks(),
                                const AlarmEventPageOptions &options = AlarmEventPageOptions());
    ~Widget_Alarm_Event() override;

    void setMaximized(bool maximised);
    bool isMaximized() const { return m_maximised; }

    alarm_modelitem *currentAlarm() const { return m_current; }
    QTableView *tableView() const { return m_tableView; }
    YdAlarmEventProxy *proxy() const { return m_proxy; }
    YdAlarmEventDelegate *delegate() const { return m_delegate; }
    YdEquipmentHeadView *headerView() const { return m_header; }
    YdAlarmProcess *processPopupWidget() const { return m_process; }
    YdAlarmPlayBackWidget *clipPlayer() const { return m_video; }
    YdFacePicWidget *pictureWidget() const { return m_picture; }
    YdProcessListWidget *recordList() const { return m_listWidget; }
    QTimer *pictureTimer() { return &m_pictureTimer; }
    bool mailPending() const { return m_mailPending; }
    bool detailsHidden() const { return m_detailsHidden; }
    // The picture viewer opened last (null when none or closed).
    QWidget *pictureViewer() const { return m_viewer; }

public slots:
    void stateChanged(int state);
    void SetHideIoAlarm();
    void SetHidePirAlarm();
    void hideOrShowDetails();
    void SearchFilter(QString text);
    void clicked(QModelIndex index);
    void addAlarmRsp(alarm_modelitem *item, alarm_modelitem *delitem);
    void processPopup();
    void updateDetails(alarm_modelitem *item = nullptr);
    void processRecords(QString text);
    void openPicture(QString path);
    void openVideo(QString path);
    void delayshowPic();
    void processRecordsByPopup(quint64 id);
    void sendEmail();
    void onEmailRsp(int code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void applyCustomerOptions();
    void applyDeviceLoginLayout();
    void select(alarm_modelitem *item);
    void fillRecords(alarm_modelitem *item);
    void connectMail();

    alarm_tablemodel *m_list = nullptr;
    AlarmEventPageHooks m_hooks;
    AlarmEventPageOptions m_options;

    // form
    QFrame *m_pAllChkBar = nullptr;
    QLabel *m_labAlarmType = nullptr;
    QCheckBox *m_chkMotion = nullptr;
    QCheckBox *m_chkVideoEx = nullptr;
    QCheckBox *m_chkPIR = nullptr;
    QCheckBox *m_chkIO = nullptr;
    QCheckBox *m_chkIntel = nullptr;
    QCheckBox *m_chkThermal = nullptr;
    QCheckBox *m_chkPerson = nullptr;
    QLabel *m_labLevel = nullptr;
    QCheckBox *m_chkUrgent = nullptr;
    QCheckBox *m_chkMajor = nullptr;
    QCheckBox *m_chkNormal = nullptr;
    QCheckBox *m_chkUnknown = nullptr;
    QFrame *m_pSearchBar = nullptr;
    QPushButton *m_btnBatch = nullptr;
    QCheckBox *m_chkAutoChoose = nullptr;
    ydBaseLineEdit *m_filterEdit = nullptr;
    QTableView *m_tableView = nullptr;
    QFrame *m_pAllDetails = nullptr;
    QFrame *m_pDetailsTitle = nullptr;
    QLabel *m_labDetails = nullptr;
    QLabel *m_labSrcName = nullptr;
    QLabel *m_labAlarmName = nullptr;
    QPushButton *m_btnSendEmail = nullptr;
    QPushButton *m_btnProcess = nullptr;
    QLabel *m_labHideOrShow = nullptr;
    QToolButton *m_btnHideOrShow = nullptr;
    QFrame *m_pDetailsFrame = nullptr;
    QStackedWidget *m_stackWidgetPic = nullptr;
    QStackedWidget *m_stackWidgetVideo = nullptr;
    QStackedWidget *m_stackWidgetRec = nullptr;
    YdFacePicWidget *m_picture = nullptr;
    YdAlarmPlayBackWidget *m_video = nullptr;
    YdProcessListWidget *m_listWidget = nullptr;

    QAction *m_searchAction = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdAlarmEventModel *m_model = nullptr;
    YdAlarmEventDelegate *m_delegate = nullptr;
    YdAlarmEventProxy *m_proxy = nullptr;
    bool m_detailsHidden = false;
    bool m_maximised = false;
    alarm_modelitem *m_current = nullptr;
    YdAlarmProcess *m_process = nullptr;
    bool m_batch = false;
    QTimer m_pictureTimer;
    bool m_mailPending = false;
    QPointer<QWidget> m_viewer;
};
