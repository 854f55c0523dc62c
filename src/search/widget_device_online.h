#pragma once
// The LAN search page: one search runs the multicast search of the maker's
// devices and the SDK search of the chosen protocol side by side, and lists
// every device that answers in one table (merging repeated answers), which
// the operator filters by an address range and sorts.

#include "dev_info.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class YdEquipment;
class YdEquipmentHeadView;
class YdOnlineDevicesDelegate;
class YdTableView;
class YdXPComboBox;
class ydDevSearch;
class ydMulticastSearch;
struct X25519Context;
namespace multicast {
class DecReply_SearchDevice;
}

class Widget_Device_Online : public QWidget {
    Q_OBJECT
public:
    // How long each half of a search may take. Tests shorten them.
    struct Timing {
        int dotsMs = 500;
        int windowMs = 5000;       // multicast answers after one request
        int sdkMs = 10000;         // SDK search
        int onvifSdkMs = 30000;    // WS-Discovery search
        int researchMs = 8000;     // delayed refresh
    };
    static void setTiming(const Timing &t);
    static Timing timing();
    // Ends the device list's own background online search before ours
    // starts (none installed: nothing to end).
    static void setStopOnlineCheck(std::function<void()> stop);

    explicit Widget_Device_Online(QWidget *parent = nullptr);
    ~Widget_Device_Online() override;

    // The address written back without leading zeros ("010.0.0.05" -> "10.0.0.5").
    static QString normalizeIp(const QString &ip);
    // Device type code of a multicast-found device.
    static quint64 deviceTypeCode(int category, quint32 channels, quint32 analog);
    bool passesIpFilter(const QString &ip) const;
    // Accepts a found device (true: a new row) or merges it into its row.
    bool createDevInfoList(DEV_INFO_S *record, bool fromMulticast);
    void analysis_devInfo(const QByteArray &multiId, const multicast::DecReply_SearchDevice &body,
                          const QByteArray &devicePublicKey);
    void sendSearchRequest();
    void clearFoundDevices();
    void showSearchEnd();
    void searchFinish();

    const std::vector<DEV_INFO_S *> &foundDevices() const { return m_foundDevices; }
    bool searching() const { return m_searching; }
    bool ipFilterOn() const { return m_ipFilterOn; }
    int protocolType() const { return m_protocolType; }
    // The key the devices seal their answers to.
    QByteArray publicKey() const { return m_publicKey; }

    YdXPComboBox *protocolBox() const { return m_pComDevType; }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    QPushButton *filterButton() const { return m_pBtnFlilterSearch; }
    QPushButton *batchActivateButton() const { return m_pBtnBatchActivate; }
    QPushButton *addDeviceButton() const { return m_pBtnAddDevice; }
    QLabel *searchingLabel() const { return m_searchingLabel; }
    QLabel *totalLabel() const { return m_pTotalNumLab; }
    QLabel *selectedLabel() const { return m_pSelectNumLab; }
    YdTableView *table() const { return m_table; }

signals:
    void closeModifyDevdlg();
    void AddOnlineDeviceRequest();
    bool sendTimeout();
    void searchEnded();

public slots:
    void refresh(bool bdelay);
    void refresh();
    void recv_search(QByteArray data);
    void SearchTimeout();
    void timeOut();
    void SearchOnlineDev();

private slots:
    void select() {}
    void OnBtnFilterSearchClicked();
    void sortByColumnRes(int column);

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void onWindowTimeout();
    void onDotsTimeout();
    void resetTable();

    X25519Context *m_x25519 = nullptr;
    QByteArray m_publicKey;
    std::vector<DEV_INFO_S *> m_foundDevices;
    QList<DEV_INFO_S *> m_windowDevices;
    QSet<QByteArray> m_pendingIds;
    int m_protocolType = 0;
    int m_oemTypeIndex = 0;
    QStringList m_oemTypes;
    bool m_multicastDone = false;
    bool m_sdkDone = false;
    bool m_searching = false;
    bool m_ipFilterOn = false;
    QStringList m_filterStart, m_filterEnd;
    int m_dots = 0;
    ydDevSearch *m_sdkSearch = nullptr;
    ydMulticastSearch *m_transport = nullptr;

    QTimer *m_dotsTimer = nullptr;
    QTimer *m_windowTimer = nullptr;
    QTimer *m_sdkSearchTimer = nullptr;
    QTimer *m_researchTimer = nullptr;
    QTimer *m_requestTimer = nullptr;

    QLabel *m_pLabProtocol = nullptr;
    YdXPComboBox *m_pComDevType = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QPushButton *m_pBtnFlilterSearch = nullptr;
    QPushButton *m_pBtnBatchActivate = nullptr;
    QLabel *m_pTotalLab = nullptr;
    QLabel *m_pTotalNumLab = nullptr;
    QLabel *m_pSelectLab = nullptr;
    QLabel *m_pSelectNumLab = nullptr;
    YdTableView *m_table = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdOnlineDevicesDelegate *m_delegate = nullptr;
    QLabel *m_searchingLabel = nullptr;
    QPushButton *m_pBtnAddDevice = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
