#pragma once
// The upgrade of the recorders and cameras on one switch's ports: the
// switch's port status names the ports in use, the topology says which
// device hangs on each, and each of them gets a sub-device session. The
// operator picks a firmware file, enters the devices' user and password,
// ticks rows and starts; every ticked session logs in and uploads on its
// own, its row showing how far it got. The versions come from the switch's
// broadcast report.
#include "switchreplytracker.h"
#include "widget_dialogbase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>

class FrameCloseGuard;
class DeviceIteminfo;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class YdDevUpgradeDelegate;
class YdDevUpgradeModel;
class YdEquipmentHeadView;
class YdNetTopology;

class YdDevUpgradeWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kStatusIndex = 161;
    static constexpr int kVersionIndex = 183;
    static constexpr int kRequestTimeoutS = 20;
    static constexpr int kRefreshReenableMs = 30;
    // The largest firmware file read into memory: a recorder's image stays
    // well below it, and a file beyond it is not an image for these devices.
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;

    explicit YdDevUpgradeWidget(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~YdDevUpgradeWidget() override;

    // How the dialog reaches the topology page; none installed means the
    // program has no main window (yet), and nothing is listed.
    static void setTopologyFinder(std::function<YdNetTopology *()> find);

    // "192.168.001.010" becomes "192.168.1.10"; other texts stay.
    static QString normalisedAddress(const QString &address);

    // Whether the dialog may close now: while a device logs in or takes its
    // firmware the operator is asked first.
    bool confirmClose();

    YdDevUpgradeModel *model() const { return m_model; }
    YdEquipmentHeadView *headerView() const { return m_header; }
    QTableView *table() const { return m_table; }
    QLineEdit *pathField() const { return m_path; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *upgradeButton() const { return m_upgrade; }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    // Seconds a version request waits for its reply (tests shorten it).
    void setRequestTimeout(int seconds) { m_timeout = seconds; }
    const QString &fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }
    const QByteArray &fileContent() const { return m_fileContent; }

public slots:
    // A reply of this dialog's own port status or version request.
    void AnalyseSubDevInfo(int index, const QJsonObject &obj, int res);
    // A numbered reply of a switch page: handed on when it answers one of
    // this dialog's requests on their way.
    void takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number);
    void UpgradeSelSubDev();
    void RefreshDevVersion();
    void SetUpgradPath();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void buildList(const QJsonObject &obj);
    void takeVersions(const QJsonObject &obj);
    bool askVersions();
    // Reads the chosen file whole; false (with its toast) when it cannot be
    // read, is empty, or is larger than a firmware image may be.
    bool readFile(const QString &path);

    QPointer<DeviceIteminfo> m_device;
    YdDevUpgradeModel *m_model = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdDevUpgradeDelegate *m_delegate = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_upgrade = nullptr;
    QLabel *m_hint = nullptr;
    bool m_listBuilt = false;
    // This dialog's requests on their way: the port status its list is
    // built from, and the version requests, which run side by side. Other
    // pages of the switch ask the same and hear each other's replies.
    yd::sw::SwitchReplyTracker m_replies{"sub-device upgrade"};
    int m_timeout = kRequestTimeoutS;
    FrameCloseGuard *m_closeGuard = nullptr;

    QString m_fileName;
    qint64 m_fileSize = 0;
    QByteArray m_fileContent;
};

namespace yd::sw {

// Runs the dialog for `device` modally in a dialog frame titled "Upgrade".
void runSwitchUpgradeDialog(DeviceIteminfo *device, QWidget *parent);
// Sets the topology node menu's upgrade entry, and how the dialog finds the
// topology page.
void installSwitchUpgradeDialog(std::function<YdNetTopology *()> findTopology);

} // namespace yd::sw
