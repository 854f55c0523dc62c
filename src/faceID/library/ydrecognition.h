#pragma once
// The recognition library page (first tab of the face configuration page):
// one AI recorder's model switches per channel, its face groups, its plate
// groups and the database file tabs. Every request goes to the device chosen
// in the list on the left; every reply comes back through the device's
// sendHttpObjSigCognition.

#include "deviceiteminfo.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class Widget_DialogBase;
class YdAlarmConfigBtn;
class YdFaceGroupsConfigModel;
class YdFaceGroupsDelegate;
class YdFaceLpdDataBaseWidget;
class YdFaceModelConfiguration;
class ydFaceConfigurationDelegate;
struct ModelConfigRow;

class ydRecognition : public QWidget {
    Q_OBJECT
public:
    enum Page { ModelPage = 0, FaceGroupPage = 1, DataBasePage = 2, PlateGroupPage = 3 };
    enum Request {
        ModelGet = 78, ModelSet = 79, FaceGroupGet = 85, FaceGroupAdd = 86, FaceGroupModify = 87,
        FaceGroupRemove = 88, PlateGroupGet = 190, PlateGroupAdd = 191, PlateGroupModify = 192,
        PlateGroupRemove = 193, StopSnapSearch = 105
    };
    static constexpr int kTimeoutSeconds = 20;
    static constexpr int kBusySeconds = 35;

    explicit ydRecognition(QWidget *parent = nullptr);
    ~ydRecognition() override;

    // The devices the list is made from (ascending id); unset: the program's.
    static std::function<QList<DeviceIteminfo *>()> &deviceSource();

    // Shows stack page `page` as its page button does.
    void switchPage(int page);
    // The model load (refresh button, page switch, device choice).
    void GetModelInfo();

    DeviceIteminfo *currentDevice() const { return m_device.data(); }
    bool silentReload() const { return m_silentReload; }
    int plateSaveStart() const { return m_plateSaveStart; }
    QStackedWidget *stack() const { return m_stack; }
    QListWidget *deviceList() const { return m_pListGroup; }
    QTableView *faceView() const { return m_pFaceView; }
    QTableView *plateView() const { return m_LPView; }
    QTableView *modelView() const { return m_pModelView; }
    YdFaceGroupsConfigModel *faceModel() const { return m_faceModel; }
    YdFaceGroupsConfigModel *plateModel() const { return m_plateModel; }
    YdFaceModelConfiguration *modelTable() const { return m_modelTable; }
    YdFaceGroupsDelegate *faceDelegate() const { return m_faceDelegate; }
    YdFaceGroupsDelegate *plateDelegate() const { return m_plateDelegate; }
    ydFaceConfigurationDelegate *modelDelegate() const { return m_modelDelegate; }
    YdAlarmConfigBtn *autoSelectSwitch() const { return m_pBtnAutoSelect; }
    QLabel *autoSelectLabel() const { return m_plabAutoSelect; }
    QTabWidget *dataBaseTabs() const { return m_dbTabs; }
    // The page's buttons by object name ("m_pBtnAdd", "m_saveLPBtn" ...).
    QPushButton *button(const char *name) const;
    // The name the next face (plate) group add asks for, by the page's rules.
    static QString nextFaceGroupName(const QList<QJsonObject> &groups, const QString &base);
    static QString nextPlateGroupName(const QList<QJsonObject> &groups, const QString &base);

public slots:
    void updataDevLogin(quint64 id);
    void updataDevLogin();
    void OnBtnModelRefreshClick();
    void OnBtnLPRefreshClick();
    void OnBtnSaveClick();
    void OnSingleClicked(QListWidgetItem *item);
    void recHttpResp(int index, QJsonObject obj, int res);
    void AddFaceGroupforDev();
    void SaveFaceGroupInfo();
    void GetFaceGroupsInfo();
    void DeleteFaceGroupInfo(int GroupID);
    void AddLPGroupforDev();
    void SaveLPGroupInfo();
    void DeleteLPGroupInfo(int GroupID);
    void openGroupEditor(int id, QString name);

private:
    void setupUi();
    // Shows stack page `page` with its button and device list, loading nothing.
    bool selectPage(int page);
    void buildDataBaseTabs();
    void connectAll();
    bool listed(DeviceIteminfo *d) const;
    bool deviceReady() const;
    bool post(const QString &path, const QJsonObject &body, int index, bool busy = true);
    void showBusy();
    void hideBusy();
    void clearModelRows();
    void forgetModelSwitches();
    void openEditors(QTableView *view, int column, int rows);
    void loadPlateGroups(bool fromButton);
    void loadFaceGroups(bool fromButton);
    void openPlateList(int id, const QString &name);
    void postPlateChunk();
    void onModelGet(const QJsonObject &obj);
    void onModelSet(const QJsonObject &obj);
    void onGroupGet(const QJsonObject &obj, bool plate);
    void onGroupAdd(const QJsonObject &obj, bool plate);
    void enableGroupSave(bool plate);
    void onFaceGroupModify(const QJsonObject &obj);
    void onPlateGroupModify(const QJsonObject &obj);
    void onGroupRemove(const QJsonObject &obj, bool plate);
    void addGroup(bool plate);
    void saveGroups(bool plate);
    void deleteGroup(int id, bool plate);
    void onModelSwitch(YdAlarmConfigBtn *btn);

    QPointer<DeviceIteminfo> m_device;
    // The bars' table buttons by their member names (their object name is
    // the style sheet's "tablebtn").
    QMap<QString, QPushButton *> m_buttons;
    YdFaceGroupsConfigModel *m_faceModel = nullptr;
    YdFaceGroupsConfigModel *m_plateModel = nullptr;
    YdFaceModelConfiguration *m_modelTable = nullptr; // the program's, not owned
    YdFaceGroupsDelegate *m_faceDelegate = nullptr;
    YdFaceGroupsDelegate *m_plateDelegate = nullptr;
    ydFaceConfigurationDelegate *m_modelDelegate = nullptr;
    QList<ModelConfigRow *> m_modelRows; // the table's rows
    int m_plateSaveStart = 0;
    bool m_silentReload = false;
    // A plate group load of this page is out on m_device: an HTTP failure,
    // which carries no "MsgId", is its answer.
    bool m_plateLoadOut = false;

    QPushButton *m_pBtnModelPage = nullptr;
    QPushButton *m_pBtnGroupPage = nullptr;
    QPushButton *m_pBtnUploadPage = nullptr;
    QPushButton *m_pBtnLPPage = nullptr;
    QListWidget *m_pListGroup = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_pBtnModelSave = nullptr;
    QPushButton *m_pBtnModelRefresh = nullptr;
    QTableView *m_pModelView = nullptr;
    QLabel *m_plabAutoSelect = nullptr;
    YdAlarmConfigBtn *m_pBtnAutoSelect = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnSaveGroupInfo = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QTableView *m_pFaceView = nullptr;
    QWidget *m_pageBar = nullptr;
    QTabWidget *m_dbTabs = nullptr;
    QPushButton *m_addLPBtn = nullptr;
    QPushButton *m_saveLPBtn = nullptr;
    QPushButton *m_refreshLPBtn = nullptr;
    QTableView *m_LPView = nullptr;
};
