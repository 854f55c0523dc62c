#include "ydremoteswitchsetting.h"

#include "devauthcontext.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "framecloseguard.h"
#include "httpobj.h"
#include "language_text.h"
#include "skin_paths.h"
#include "switchmodels.h"
#include "switchpagecommon.h"
#include "switchportrecord.h"
#include "switchtoast.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettingattriconfig.h"
#include "ydremoteswitchsettinginfo.h"
#include "ydremoteswitchsettinglog.h"
#include "ydremoteswitchsettingnetwork.h"
#include "ydremoteswitchsettingportflags.h"
#include "ydremoteswitchsettingsysmain.h"
#include "ydremoteswitchsettinguser.h"
#include "ydswitchbtn.h"
#include "ydverifypassword.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTextCodec>
#include <QVBoxLayout>

namespace {

using yd::sw::switchToast;

constexpr int kInfoText = 107, kSystemText = 1911, kNetworkText = 1910, kAttributeText = 1912,
              kLongDistanceText = 1913, kPoeText = 1914, kSettingsMirroringText = 2438, kIsolationText = 2439,
              kLogText = 1909, kUserText = 734, kAdvancedText = 2437, kConfigurationItemText = 761, kPortItemText = 708;
constexpr int kSettingsRefreshedText = 209, kSetText = 222, kResetDoneText = 1974, kNoPermissionText = 1972,
              kFarSwitchText = 1973, kNetworkChangedText = 1976, kSaveFailedText = 691, kNoAnswerText = 2405,
              kBadReplyText = 2384, kNotInBuildText = 3400, kStopUpgradeText = 2368, kExportFailedText = 1300,
              kNotWrittenText = 1854, kRequestFailedText = 226;
constexpr int kStatusOk = 200;
constexpr int kPasswordEntryTitle = 1664, kWrongPasswordText = 853;
// The upgrade token request carries the file's first bytes.
constexpr int kUpgradeHeadBytes = 1024;
constexpr int kUploadTimeout = 120;

struct CatalogueEntry {
    int index;
    const char *path;
};

constexpr CatalogueEntry kCatalogue[] = {
    {148, "/API/switch/SystemConfig/User/Get"},
    {149, "/API/switch/SystemConfig/User/Set"},
    {150, "/API/switch/SystemConfig/General/Get"},
    {151, "/API/switch/SystemConfig/General/Set"},
    {152, "/API/switch/portConfig/info/Get"},
    {153, "/API/switch/portConfig/info/Set"},
    {154, "/API/switch/Maintenance/Reset/Set"},
    {155, "/API/switch/Maintenance/DeviceReboot/Set"},
    {156, "/API/switch/Maintenance/SystemUpgrade/Token"},
    {157, "/API/switch/Maintenance/SystemUpgrade/Upgrade"},
    {158, "/API/switch/Maintenance/Log/Search"},
    {159, "/API/switch/NetworkConfig/NetBase/Get"},
    {160, "/API/switch/NetworkConfig/NetBase/Set"},
    {162, "/API/switch/Maintenance/Log/Token"},
    {163, "/API/switch/Maintenance/Log/Download"},
    {169, "/API/AccountRules/Get"},
    {181, "/API/Maintenance/TransKey/Get"},
    {241, "/API/switch/advancedConfig/Get"},
    {242, "/API/switch/advancedConfig/Set"},
};

// The switch's error codes that have a text of their own.
struct ErrorText {
    const char *code;
    int text;
};
constexpr ErrorText kErrorTexts[] = {
    {"no_permission", kNoPermissionText},
    {"farswitch_is_open", kFarSwitchText},
    {"Vlan_mutex_Isolate", 2467},
    {"LinkAggregation_mutex_PortMirror", 2468},
    {"PortMirror_mutex_LinkAggregation", 2469},
    {"Link_mutex_Fluidics", 2568},
    {"Link_mutex_Vlan", 2567},
    {"Link_mutex_Speed", 2569},
};

int portsOf(const DeviceIteminfo *device)
{
    using yd::sw::SwitchModel;
    switch (yd::sw::switchModelOf(quint64(device->m_devTypeCode))) {
    case SwitchModel::Ports4: return 5;
    case SwitchModel::Ports8: return 9;
    case SwitchModel::Ports16: return 18;
    case SwitchModel::Other: break;
    }
    return int(device->m_channelNum);
}

QJsonObject firstKeyOf(const QJsonArray &list, const QString &type)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value(QLatin1String("type")).toString() == type)
            return v.toObject();
    return QJsonObject();
}

} // namespace

ydRemoteSwitchSetting::ydRemoteSwitchSetting(DeviceIteminfo *device, QWidget *parent)
    : Widget_DialogBase(parent), m_device(device)
{
    // An upgrade under way is not cut off by closing the frame unasked.
    m_closeGuard = new FrameCloseGuard(this, [this] { return confirmClose(); });
    buildForm();
    connectPages();
    connectSystemPages();
    requestPageData(1);
}

ydRemoteSwitchSetting::~ydRemoteSwitchSetting() = default;

QString ydRemoteSwitchSetting::pathOf(int index)
{
    for (const CatalogueEntry &e : kCatalogue)
        if (e.index == index)
            return QLatin1String(e.path);
    return QString();
}

int ydRemoteSwitchSetting::readBackOf(int setIndex)
{
    switch (setIndex) {
    case UserSet: return UserGet;
    case GeneralSet: return GeneralGet;
    case PortSet: return PortGet;
    case NetworkSet: return NetworkGet;
    case AdvancedSet: return AdvancedGet;
    default: return 0;
    }
}

QString ydRemoteSwitchSetting::logFileName(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".txt");
    return info.dir().filePath(name);
}

ydSwitchBtn *ydRemoteSwitchSetting::makeTab(const char *name, int text)
{
    auto *b = new ydSwitchBtn(this);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(75, 25);
    b->setName(languageText(text));
    m_tabs << b;
    return b;
}

ydSwitchBtn *ydRemoteSwitchSetting::tab(const QString &objectName) const
{
    for (ydSwitchBtn *b : m_tabs)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

QWidget *ydRemoteSwitchSetting::unbuiltPage(int titleText)
{
    auto *l = new QLabel(languageText(kNotInBuildText).arg(languageText(titleText)));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

namespace {

QWidget *tabbedPage(const QList<ydSwitchBtn *> &tabs, QWidget *content)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    for (ydSwitchBtn *b : tabs)
        row->addWidget(b);
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(content, 1);
    return page;
}

} // namespace

void ydRemoteSwitchSetting::buildForm()
{
    setMinimumSize(960, 750);
    m_grid = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("m_pListWidget"));
    m_list->setFixedWidth(260);
    m_list->setIconSize(QSize(40, 40));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_grid->addWidget(m_list, 0, 0);
    m_mainStack = new QStackedWidget(this);
    m_grid->addWidget(m_mainStack, 0, 1);

    // Pages of other functions take their place here as they are built.
    m_deviceStack = new QStackedWidget;
    m_info = new ydRemoteSwitchSettingInfo;
    m_sysMain = new ydRemoteSwitchSettingSysMain;
    m_deviceStack->addWidget(m_info);
    m_deviceStack->addWidget(m_sysMain);
    ydSwitchBtn *info = makeTab("tabInformation", kInfoText);
    ydSwitchBtn *system = makeTab("tabSystem", kSystemText);
    m_mainStack->addWidget(tabbedPage({info, system}, m_deviceStack));
    ydSwitchBtn *network = makeTab("tabNetwork", kNetworkText);
    m_network = new ydRemoteSwitchSettingNetWork;
    m_mainStack->addWidget(tabbedPage({network}, m_network));

    m_portStack = new QStackedWidget;
    m_attri = new ydRemoteSwitchSettingAttriConfig;
    m_longDist = new ydRemoteSwitchSettingLongDistance;
    m_poe = new ydRemoteSwitchSettingPOEportConfig;
    m_mirror = new ydRemoteSwitchSettingPortMirroring;
    m_isolation = new ydRemoteSwitchSettingPortIsolation;
    for (QWidget *w : {static_cast<QWidget *>(m_attri), static_cast<QWidget *>(m_longDist),
                       static_cast<QWidget *>(m_poe), static_cast<QWidget *>(m_mirror),
                       static_cast<QWidget *>(m_isolation)})
        m_portStack->addWidget(w);
    m_portTabs = {makeTab("tabAttribute", kAttributeText), makeTab("tabLongDistance", kLongDistanceText),
                  makeTab("tabPoe", kPoeText), makeTab("tabMirroring", kSettingsMirroringText),
                  makeTab("tabIsolation", kIsolationText)};
    m_mainStack->addWidget(tabbedPage(m_portTabs, m_portStack));
    ydSwitchBtn *log = makeTab("tabLog", kLogText);
    m_log = new ydRemoteSwitchSettingLog;
    if (m_device)
        m_log->setPorts(quint64(m_device->m_devTypeCode));
    m_mainStack->addWidget(tabbedPage({log}, m_log));
    ydSwitchBtn *user = makeTab("tabUser", kUserText);
    m_user = new ydRemoteSwitchSettingUser;
    m_mainStack->addWidget(tabbedPage({user}, m_user));
    ydSwitchBtn *advanced = makeTab("tabAdvanced", kAdvancedText);
    m_advanced = new ydRemoteSwitchSettingAdvancedConfig;
    connect(m_advanced, &ydRemoteSwitchSettingAdvancedConfig::SaveAdvanceConfigInfo, this,
            &ydRemoteSwitchSetting::SaveAdvanceConfig);
    connect(m_advanced, &ydRemoteSwitchSettingAdvancedConfig::refreshAdvanceConfig, this, [this] { send(AdvancedGet); });
    m_mainStack->addWidget(tabbedPage({advanced}, m_advanced));
    m_mainStack->setCurrentIndex(0);
    m_deviceStack->setCurrentIndex(0);
    m_portStack->setCurrentIndex(0);
    if (m_device) {
        m_sysMain->setPassword(m_device->m_password);
        m_user->setPassword(m_device->m_password);
        m_network->setDevice(m_device);
    }

    const bool advancedModel =
        m_device && yd::sw::switchModelOf(quint64(m_device->m_devTypeCode)) == yd::sw::SwitchModel::Ports16;
    addPageItem(QStringLiteral("Switch/remoteConfig"), languageText(kConfigurationItemText), DeviceItem);
    addPageItem(QStringLiteral("Switch/remoteNet"), languageText(kNetworkText), NetworkItem);
    addPageItem(QStringLiteral("Switch/remotePort"), languageText(kPortItemText), PortItem);
    addPageItem(QStringLiteral("Switch/remoteLog"), languageText(kLogText), LogItem);
    addPageItem(QStringLiteral("Switch/remoteUser"), languageText(kUserText), UserItem);
    if (advancedModel) {
        addPageItem(QStringLiteral("Switch/remoteAdance"), languageText(kAdvancedText), AdvancedItem);
    } else {
        m_portTabs[3]->hide();
        m_portTabs[4]->hide();
    }
    for (ydSwitchBtn *b : m_tabs)
        if (b != m_portTabs[4])
            b->setHoverColourMode(1);
    // Every tab starts in the unselected look but the information tab.
    for (ydSwitchBtn *b : m_tabs)
        b->setSelected(b == info, true);
}

void ydRemoteSwitchSetting::addPageItem(const QString &icon, const QString &text, int type)
{
    auto *item = new QListWidgetItem(QIcon(imagePath(icon, true)), text, m_list, type);
    item->setSizeHint(QSize(250, 66));
    if (type == DeviceItem)
        m_list->setCurrentItem(item);
}

void ydRemoteSwitchSetting::connectPages()
{
    if (m_device) {
        connect(m_device, &DeviceIteminfo::sendSwitchPollReply, this, &ydRemoteSwitchSetting::takeNumberedReply);
    }
    connect(m_attri, &ydRemoteSwitchSettingAttriConfig::SaveAttriConfigInfo, this, &ydRemoteSwitchSetting::SavePortInfoRes);
    connect(m_longDist, &ydRemoteSwitchSettingLongDistance::SaveLongDisInfo, this, &ydRemoteSwitchSetting::SavePortInfoRes);
    connect(m_poe, &ydRemoteSwitchSettingPOEportConfig::SavePOEportInfo, this, &ydRemoteSwitchSetting::SavePortInfoRes);
    connect(m_mirror, &ydRemoteSwitchSettingPortMirroring::SavePortMirroringInfo, this, &ydRemoteSwitchSetting::SavePortInfoRes);
    connect(m_isolation, &ydRemoteSwitchSettingPortIsolation::SavePortIsolationInfo, this, &ydRemoteSwitchSetting::SavePortInfoRes);
    const auto readPorts = [this] { send(PortGet); };
    connect(m_attri, &ydRemoteSwitchSettingAttriConfig::refreshAttriConfig, this, readPorts);
    connect(m_longDist, &ydRemoteSwitchSettingLongDistance::refreshLongDistance, this, readPorts);
    connect(m_poe, &ydRemoteSwitchSettingPOEportConfig::refreshPOEPort, this, readPorts);
    connect(m_mirror, &ydRemoteSwitchSettingPortMirroring::refreshPortMirroring, this, readPorts);
    connect(m_isolation, &ydRemoteSwitchSettingPortIsolation::refreshPortIsolation, this, readPorts);
    connect(m_list, &QListWidget::itemPressed, this, &ydRemoteSwitchSetting::CurItemWidget);
    connect(m_log, &ydRemoteSwitchSettingLog::SearchSwitchLogReq, this, [this] { send(LogSearch, m_log->buildSearchRequest()); });

    ydSwitchBtn *info = tab(QStringLiteral("tabInformation")), *system = tab(QStringLiteral("tabSystem"));
    connect(info, &ydSwitchBtn::btnClicked, this, [this, info, system] {
        m_deviceStack->setCurrentIndex(0);
        m_info->refreshPending = true;
        requestPageData(1);
        info->setSelected(true);
        system->setSelected(false);
    });
    connect(system, &ydSwitchBtn::btnClicked, this, [this, info, system] {
        m_deviceStack->setCurrentIndex(1);
        system->setSelected(true);
        info->setSelected(false);
    });
    connect(tab(QStringLiteral("tabNetwork")), &ydSwitchBtn::btnClicked, this, [this] {
        m_mainStack->setCurrentIndex(1);
        requestPageData(5);
    });
    for (int i = 0; i < m_portTabs.size(); ++i)
        connect(m_portTabs[i], &ydSwitchBtn::btnClicked, this, [this, i] {
            selectPortTab(i);
            send(PortGet);
        });
    connect(tab(QStringLiteral("tabLog")), &ydSwitchBtn::btnClicked, this, [this] { m_mainStack->setCurrentIndex(3); });
    connect(tab(QStringLiteral("tabUser")), &ydSwitchBtn::btnClicked, this, [this] {
        m_mainStack->setCurrentIndex(4);
        m_user->refreshPending = true;
        requestPageData(2);
    });
}

void ydRemoteSwitchSetting::selectPortTab(int page)
{
    m_portStack->setCurrentIndex(page);
    for (int i = 0; i < m_portTabs.size(); ++i)
        m_portTabs[i]->setSelected(i == page);
}

bool ydRemoteSwitchSetting::send(int index, const QJsonObject &body)
{
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    const QString path = pathOf(index);
    if (!http || path.isEmpty())
        return false;
    const qint64 number = yd::sw::nextRequestNumber();
    if (!http->postJsonWithParam(path, body, index, number, m_timeout, -1))
        return false;
    m_replies.sent(index, number);
    return true;
}

bool ydRemoteSwitchSetting::isRead(int index)
{
    switch (index) {
    case UserGet: case GeneralGet: case PortGet: case LogSearch: case NetworkGet: case PasswordRules:
    case AdvancedGet:
        return true;
    default:
        return false;
    }
}

void ydRemoteSwitchSetting::takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number)
{
    // An older read answered after a later one was shown would put an older
    // state of the switch back, or say the page is not fresh when it is.
    if (m_replies.take(index, number, isRead(index) && yd::sw::replyShowsState(obj, res))
        != yd::sw::SwitchReplyTracker::Answer::Taken)
        return;
    AnalyseSwitchInfo(index, obj, res);
}

void ydRemoteSwitchSetting::requestPageData(int code)
{
    if (code == 1)
        send(GeneralGet);
    if (code == 2)
        send(UserGet);
    if (code == 5)
        send(NetworkGet);
    if (code == 1 || (code >= 6 && code <= 10))
        send(PortGet);
    if (code == 11)
        send(AdvancedGet);
}

void ydRemoteSwitchSetting::CurItemWidget(QListWidgetItem *item)
{
    if (!item)
        return;
    switch (item->type()) {
    case DeviceItem:
        m_mainStack->setCurrentIndex(0);
        requestPageData(1);
        break;
    case NetworkItem:
        m_mainStack->setCurrentIndex(1);
        tab(QStringLiteral("tabNetwork"))->setSelected(true);
        requestPageData(5);
        break;
    case PortItem: {
        m_mainStack->setCurrentIndex(2);
        bool any = false;
        for (ydSwitchBtn *b : m_portTabs)
            any = any || b->isSelected();
        if (!any)
            selectPortTab(0);
        send(PortGet);
        break;
    }
    case LogItem:
        m_mainStack->setCurrentIndex(3);
        tab(QStringLiteral("tabLog"))->setSelected(true);
        break;
    case UserItem:
        m_mainStack->setCurrentIndex(4);
        tab(QStringLiteral("tabUser"))->setSelected(true);
        if (m_device)
            m_user->setPassword(m_device->m_password);
        requestPageData(2);
        break;
    case AdvancedItem:
        m_mainStack->setCurrentIndex(5);
        tab(QStringLiteral("tabAdvanced"))->setSelected(true);
        requestPageData(11);
        break;
    default: break;
    }
}

void ydRemoteSwitchSetting::SavePortInfoRes()
{
    QObject *from = sender();
    QJsonObject body;
    if (from == m_attri)
        body = m_attri->portInfoJson();
    else if (from == m_longDist)
        body = m_longDist->portInfoJson();
    else if (from == m_poe)
        body = m_poe->portInfoJson();
    else if (from == m_mirror)
        body = m_mirror->portInfoJson();
    else
        body = m_isolation->portInfoJson();
    // The switch keeps no VLANs beside isolated ports.
    if (from == m_isolation) {
        const QJsonArray ports = body.value(QLatin1String("data")).toObject().value(QLatin1String("port")).toArray();
        for (const QJsonValue &p : ports)
            if (p.toObject().value(QLatin1String("port_isolate_switch")).toBool()) {
                m_advanced->enableVlan(false);
                break;
            }
    }
    send(PortSet, body);
}

void ydRemoteSwitchSetting::SaveAdvanceConfig(const QJsonObject &obj) { send(AdvancedSet, obj); }

void ydRemoteSwitchSetting::showPortRecord(const QJsonObject &obj)
{
    const QString problem = yd::sw::portRecordProblem(obj);
    if (!problem.isEmpty()) {
        qWarning() << "switch port record refused:" << problem;
        switchToast(languageText(kBadReplyText), false);
        return;
    }
    m_info->setPortInfo(obj);
    m_attri->setPortInfo(obj);
    m_longDist->setPortInfo(obj);
    m_poe->setPortInfo(obj);
    m_mirror->setPortInfo(obj);
    m_isolation->setPortInfo(obj);
}

void ydRemoteSwitchSetting::AnalyseSwitchInfo(int index, const QJsonObject &obj, int res)
{
    qDebug() << "switch settings reply" << index << "result" << res;
    const int status = obj.value(QLatin1String("htt_status")).toInt();
    if (status != kStatusOk) {
        handleError(index, obj, res);
        return;
    }
    // A reply that was not JSON carries nothing a page could show; a Set
    // answered so is not known to have been taken.
    if (res == httpObj::ResultNotJson || res == httpObj::ResultFailed) {
        qWarning() << "switch reply" << index << "is not valid JSON";
        // The reboot was taken at least as far as an answer: the switch
        // restarts, and the maintenance page counts down and logs in again.
        if (index == RebootSet) {
            emit protectedOperationDone(RebootSet, true);
            return;
        }
        switchToast(languageText(kBadReplyText), false);
        // The operation waiting on this reply has ended: it failed.
        if (index == ResetSet || index == RebootSet || index == UserSet)
            emit protectedOperationDone(index, false);
        if (index == TransKey) {
            m_proofPassword.clear();
            emit protectedOperationDone(m_pending, false);
        }
        if (const int get = readBackOf(index))
            send(get);
        upgradeCheck(index);
        return;
    }
    switch (index) {
    case PortGet: showPortRecord(obj); break;
    case LogSearch: m_log->AnalysisSwitchLog(obj); break;
    case UserGet:
        m_user->setUserInfo(obj);
        send(PasswordRules, QJsonObject{{"version", "1.0"}});
        break;
    case PasswordRules: m_user->setPasswordRules(obj); break;
    case GeneralGet: m_info->setDeviceBasInfo(obj); break;
    case NetworkGet: m_network->setNetworkInfo(obj); break;
    case UserSet:
        passwordChanged();
        emit protectedOperationDone(UserSet, true);
        break;
    case GeneralSet:
    case PortSet:
    case AdvancedSet: switchToast(languageText(kSetText), true); break;
    case ResetSet:
        switchToast(languageText(kResetDoneText), true);
        emit protectedOperationDone(ResetSet, true);
        break;
    case RebootSet: emit protectedOperationDone(RebootSet, true); break;
    case UpgradeToken: AnalyseSwitchUpgrade(obj); break;
    case UpgradeUpload:
        emit protectedOperationDone(UpgradeToken, true);
        emit upgradeFinished();
        break;
    case NetworkSet: networkChanged(); break;
    case LogToken: GetBoardEndLog(obj); break;
    case LogDownload: {
        const QString chosen = m_chooseLogFile ? m_chooseLogFile(this)
                                               : QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral(".txt"));
        if (chosen.isEmpty())
            break;
        QFile f(logFileName(chosen));
        const QByteArray text = obj.value(QLatin1String("download text")).toString().toUtf8();
        // The switch's log is gone once this reply is: a file that did not
        // take it is said so, not left to be found empty.
        const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
                             && f.write(text) == text.size() && f.flush();
        f.close();
        if (!written) {
            qWarning() << "switch log not written:" << f.fileName() << f.errorString();
            switchToast(languageText(kNotWrittenText), false);
        } else if (Model_MsgHelper::instance()) {
            Model_MsgHelper::instance()->showMessage(f.fileName(), true, 3, false, 3000, true);
        }
        break;
    }
    case TransKey: AnalyseMainTransKey(obj); break;
    case AdvancedGet: {
        const bool quiet = m_advancedReRead;
        m_advancedReRead = false;
        const QString problem = yd::sw::advancedRecordProblem(obj, m_device ? portsOf(m_device) : 0);
        if (!problem.isEmpty()) {
            qWarning() << "switch advanced record refused:" << problem;
            switchToast(languageText(kBadReplyText), false);
            break;
        }
        m_advanced->setAdvanceConfig(obj);
        if (!quiet && !obj.isEmpty())
            switchToast(languageText(kSettingsRefreshedText), true);
        break;
    }
    default: break;
    }
}

void ydRemoteSwitchSetting::handleError(int index, const QJsonObject &obj, int res)
{
    const QString code = obj.value(QLatin1String("error_code")).toString();
    const bool timedOut = !obj.contains(QLatin1String("htt_status"));
    bool shown = false;
    if (code == QLatin1String("param_changed")) {
        if (index == ResetSet) {
            switchToast(languageText(kResetDoneText), true);
            emit protectedOperationDone(ResetSet, true);
            return;
        }
        if (index == UserSet) {
            passwordChanged();
            emit protectedOperationDone(UserSet, true);
            return;
        }
        // The switch ends its session to restart: the maintenance page counts
        // down and logs in again, as it does after a plain answer (it would
        // otherwise wait on for an outcome that never comes).
        if (index == RebootSet) {
            emit protectedOperationDone(RebootSet, true);
            return;
        }
        // A key request answered so brought no key: it goes on as any other
        // refusal, which ends the operation.
        if (index != TransKey) {
            upgradeCheck(index);
            return;
        }
    }
    // A switch often restarts before it answers a reboot: the connection
    // drops or the answer never comes. Only a refusal in the switch's own
    // words says it stays up; otherwise the page counts down and logs in
    // again, as after an answer.
    if (index == RebootSet && code.isEmpty()) {
        qWarning() << "switch reboot" << (timedOut ? "not answered" : "answered without a code") << "result" << res
                   << ": counted as restarting";
        emit protectedOperationDone(RebootSet, true);
        return;
    }
    for (const ErrorText &e : kErrorTexts) {
        if (code == QLatin1String(e.code)) {
            switchToast(languageText(e.text), false);
            shown = true;
            // The re-read itself answered so is not read again: that
            // would ask the switch without end.
            if (code == QLatin1String("Link_mutex_Vlan") && index != AdvancedGet) {
                m_advancedReRead = true;
                send(AdvancedGet);
            }
            break;
        }
    }
    if (!shown && index == NetworkSet) {
        if (code == QLatin1String("network_changed")) {
            switchToast(languageText(kNetworkChangedText), false);
            shown = true;
        }
    } else if (!shown && !code.isEmpty()) {
        switchToast(code, false);
        shown = true;
    }
    // A Set or a protected operation that was refused or never answered is
    // reported as failed, and the page shows the switch's state again.
    const bool operation = readBackOf(index) != 0 || index == ResetSet || index == RebootSet ||
                           index == UpgradeToken || index == UpgradeUpload || index == TransKey;
    if (operation && !shown) {
        qWarning() << "switch request" << index << (timedOut ? "timed out" : "refused") << "result" << res;
        switchToast(languageText(timedOut ? kNoAnswerText : kSaveFailedText), false);
    } else if ((index == LogToken || index == LogDownload) && !shown) {
        // The operator asked for the log: a download that ends here failed.
        qWarning() << "switch log download" << index << (timedOut ? "timed out" : "refused") << "result" << res;
        switchToast(languageText(timedOut ? kNoAnswerText : kExportFailedText), false);
    } else if (!shown) {
        // A read that failed leaves its page as it was; the operator is
        // told, so that what the page shows is not taken for fresh.
        qWarning() << "switch read" << index << (timedOut ? "timed out" : "refused") << "result" << res;
        switchToast(languageText(timedOut ? kNoAnswerText : kRequestFailedText), false);
    }
    if (index == ResetSet || index == RebootSet || index == UserSet)
        emit protectedOperationDone(index, false);
    if (index == TransKey) {
        // No key, no proof: the typed password is not kept for a later reply.
        m_proofPassword.clear();
        emit protectedOperationDone(m_pending, false);
    }
    if (const int get = readBackOf(index)) {
        // The read-back after a failure says nothing of its own; one
        // already on its way (after "Link_mutex_Vlan") is not sent twice.
        if (get != AdvancedGet || !m_advancedReRead) {
            if (get == AdvancedGet)
                m_advancedReRead = true;
            send(get);
        }
    }
    upgradeCheck(index);
}

void ydRemoteSwitchSetting::upgradeCheck(int index)
{
    if (index == UpgradeToken || index == UpgradeUpload) {
        emit protectedOperationDone(UpgradeToken, false);
        emit upgradeFailed();
    }
}

void ydRemoteSwitchSetting::sendChangePassword(const QJsonObject &obj) { send(UserSet, obj); }
void ydRemoteSwitchSetting::restoreSlot(const QJsonObject &obj) { send(ResetSet, obj); }
void ydRemoteSwitchSetting::rebootSlot(const QJsonObject &obj) { send(RebootSet, obj); }
void ydRemoteSwitchSetting::upgradeSlot(const QJsonObject &obj) { send(UpgradeToken, obj); }

void ydRemoteSwitchSetting::setUpgradeFile(const QString &name, const QByteArray &content)
{
    m_upgradeName = name;
    m_upgradeFile = content;
}

void ydRemoteSwitchSetting::AnalyseSwitchUpgrade(const QJsonObject &obj)
{
    const QString token = obj.value(QLatin1String("data")).toObject().value(QLatin1String("upgrade_token")).toString();
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    if (token.isEmpty() || !http) {
        upgradeCheck(UpgradeToken);
        return;
    }
    const qint64 number = yd::sw::nextRequestNumber();
    if (!http->postUpgrade(pathOf(UpgradeUpload), m_upgradeFile, token, UpgradeUpload, kUploadTimeout, number)) {
        upgradeCheck(UpgradeUpload);
        return;
    }
    m_replies.sent(UpgradeUpload, number);
}

void ydRemoteSwitchSetting::DownLoadLogSlot() { send(LogToken); }

void ydRemoteSwitchSetting::GetBoardEndLog(const QJsonObject &obj)
{
    const QString token = obj.value(QLatin1String("x-download-token")).toString();
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    if (token.isEmpty()) {
        // Without its token the switch sends no log.
        qWarning() << "switch log token reply carries no token";
        switchToast(languageText(kBadReplyText), false);
        return;
    }
    if (!http)
        return;
    QTextCodec *local = QTextCodec::codecForLocale();
    const QString text = QStringLiteral("x-download-token:") + token;
    const qint64 number = yd::sw::nextRequestNumber();
    if (http->postData(pathOf(LogDownload), local ? local->fromUnicode(text) : text.toLocal8Bit(), LogDownload,
                       m_timeout, number))
        m_replies.sent(LogDownload, number);
}

void ydRemoteSwitchSetting::setVisitTree(bool b)
{
    tab(QStringLiteral("tabInformation"))->setEnabled(!b);
    tab(QStringLiteral("tabSystem"))->setEnabled(!b);
}

void ydRemoteSwitchSetting::loginCurDevice()
{
    if (!m_device)
        return;
    connect(m_device, &DeviceIteminfo::loginSuccess, this, &ydRemoteSwitchSetting::loginStatusSuccess,
            Qt::UniqueConnection);
    m_device->ResetLoginCurDev(true, true, true);
}

void ydRemoteSwitchSetting::loginStatusSuccess() { emit loginStatusCleared(); }

QString ydRemoteSwitchSetting::askPassword()
{
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    entry->setPassword(m_device->m_password);
    const QPointer<ydVerifyPassWord> alive(entry);
    Dialog_Base frame(entry, languageText(kPasswordEntryTitle), this);
    frame.exec();
    return alive && entry->confirmed() ? entry->password() : QString();
}

void ydRemoteSwitchSetting::getencryption(int Type)
{
    // An offline switch: the page that asked is told the operation ended.
    if (!m_device || !m_device->httpClient()) {
        emit protectedOperationDone(Type, false);
        return;
    }
    // Without a stored password there is nothing to check the entry with:
    // the operation does not start.
    if (m_device->m_password.isEmpty()) {
        qWarning() << "switch operation" << Type << "refused: no stored password";
        emit protectedOperationDone(Type, false);
        return;
    }
    const QPointer<ydRemoteSwitchSetting> self(this);
    const QString typed = askPassword();
    if (!self)
        return;
    if (typed.isEmpty()) {
        // A password change left unconfirmed is said so; the maintenance
        // operations end silently.
        if (Type == UserSet)
            switchToast(languageText(kWrongPasswordText), false);
        emit protectedOperationDone(Type, false);
        return;
    }
    m_pending = Type;
    m_proofPassword = typed;
    const QJsonArray types = Type == UserSet ? QJsonArray{"base_salt", "base_x_public"} : QJsonArray{"base_salt"};
    if (!send(TransKey, QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", types}}}})) {
        m_proofPassword.clear();
        emit protectedOperationDone(Type, false);
    }
}

void ydRemoteSwitchSetting::AnalyseMainTransKey(const QJsonObject &obj)
{
    const QString password = m_proofPassword;
    m_proofPassword.clear();
    if (!m_device || password.isEmpty())
        return;
    const QJsonArray keys = obj.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
    const QJsonObject salt = firstKeyOf(keys, QStringLiteral("base_salt"));
    const QJsonObject pub = firstKeyOf(keys, QStringLiteral("base_x_public"));
    const bool complete = !salt.value(QLatin1String("key")).toString().isEmpty() &&
                          (m_pending != UserSet || !pub.value(QLatin1String("key")).toString().isEmpty());
    if (!complete) {
        qWarning() << "switch key reply without" << (m_pending == UserSet ? "salt and public key" : "salt");
        switchToast(languageText(kBadReplyText), false);
        emit protectedOperationDone(m_pending, false);
        return;
    }
    if (m_pending == UserSet) {
        emit userSetKeysReady(obj, password);
        return;
    }
    DevAuthContext ctx;
    const int seq = salt.value(QLatin1String("seq")).toInt();
    ctx.setSalt(salt.value(QLatin1String("key")).toString().toLatin1(), seq, salt.value(QLatin1String("iter")).toInt(),
                true);
    const QByteArray cipher = ctx.enc_salt(password.toUtf8(), true);
    if (cipher.isEmpty()) {
        // A salt too short or without iterations makes no proof.
        qWarning() << "switch salt refused";
        switchToast(languageText(kBadReplyText), false);
        emit protectedOperationDone(m_pending, false);
        return;
    }
    QJsonObject data{{"base_secondary_authentication", QJsonObject{{"seq", seq}, {"cipher", QString::fromLatin1(cipher)}}}};
    switch (m_pending) {
    case ResetSet: send(ResetSet, QJsonObject{{"data", data}}); break;
    case RebootSet: send(RebootSet, QJsonObject{{"data", data}}); break;
    case UpgradeToken: {
        QJsonArray head;
        for (int i = 0; i < kUpgradeHeadBytes; ++i)
            head.append(i < m_upgradeFile.size() ? int(quint8(m_upgradeFile.at(i))) : 0);
        data.insert("file_name", m_upgradeName);
        data.insert("file_size", qint64(m_upgradeFile.size()));
        data.insert("upgrade_head", head);
        send(UpgradeToken, QJsonObject{{"data", data}});
        break;
    }
    default: break;
    }
}

void ydRemoteSwitchSetting::SaveDevInfoRes() { send(GeneralSet, m_info->deviceInfoJson()); }

void ydRemoteSwitchSetting::SaveNetWorkInfoRes(const QJsonObject &obj) { send(NetworkSet, obj); }

void ydRemoteSwitchSetting::connectSystemPages()
{
    connect(m_info, &ydRemoteSwitchSettingInfo::SaveDevInfoSig, this, &ydRemoteSwitchSetting::SaveDevInfoRes);
    connect(m_info, &ydRemoteSwitchSettingInfo::refreshDeviceInfo, this, [this] { requestPageData(1); });
    connect(m_network, &ydRemoteSwitchSettingNetWork::SaveNetworkInfo, this, &ydRemoteSwitchSetting::SaveNetWorkInfoRes);
    connect(m_network, &ydRemoteSwitchSettingNetWork::refreshNetwork, this, [this] { send(NetworkGet); });
    connect(m_user, &ydRemoteSwitchSettingUser::refreshUser, this, [this] { send(UserGet); });
    connect(m_user, &ydRemoteSwitchSettingUser::UserSettingOperateSig, this, &ydRemoteSwitchSetting::getencryption);
    connect(this, &ydRemoteSwitchSetting::userSetKeysReady, this, [this](const QJsonObject &reply, const QString &typed) {
        const QJsonObject body = m_user->buildUserSetRequest(reply, typed);
        if (body.isEmpty()) {
            qWarning() << "switch user change: the key reply makes no Set body";
            switchToast(languageText(kBadReplyText), false);
            emit protectedOperationDone(UserSet, false);
            return;
        }
        sendChangePassword(body);
    });
    connect(m_sysMain, &ydRemoteSwitchSettingSysMain::DownLoadLogSig, this, &ydRemoteSwitchSetting::DownLoadLogSlot);
    connect(m_sysMain, &ydRemoteSwitchSettingSysMain::disablebtn, this, &ydRemoteSwitchSetting::setVisitTree);
    connect(m_sysMain, &ydRemoteSwitchSettingSysMain::loginDevice, this, &ydRemoteSwitchSetting::loginCurDevice);
    connect(m_sysMain, &ydRemoteSwitchSettingSysMain::UserOperatesig, this, [this](int type) {
        if (type == UpgradeToken)
            setUpgradeFile(m_sysMain->upgradeFileName, m_sysMain->upgradeFileData);
        getencryption(type);
    });
    connect(this, &ydRemoteSwitchSetting::protectedOperationDone, m_sysMain, &ydRemoteSwitchSettingSysMain::operationDone);
    connect(this, &ydRemoteSwitchSetting::upgradeFinished, m_sysMain, &ydRemoteSwitchSettingSysMain::upgradeFinished);
    connect(this, &ydRemoteSwitchSetting::upgradeFailed, m_sysMain, &ydRemoteSwitchSettingSysMain::upgradeFailed);
    connect(this, &ydRemoteSwitchSetting::loginStatusCleared, m_sysMain, [this] { m_sysMain->setStatusText(QString()); });
}

void ydRemoteSwitchSetting::storeDevice()
{
    if (!m_device)
        return;
    if (m_storeDevice) {
        m_storeDevice(m_device);
        return;
    }
    YdDeviceRecord row = YdEquipmentModel::recordOf(m_device);
    if (!YdEquipmentTable().updateDevice(&row))
        qWarning() << "switch device row not written:" << m_device->m_id;
}

void ydRemoteSwitchSetting::networkChanged()
{
    switchToast(languageText(kSetText), true);
    if (!m_device)
        return;
    const QJsonObject wan = m_network->lastWan();
    // Under DHCP the switch takes an address from the network: the one in
    // the field is its old one, not where it will be found.
    const QString address = wan.value(QLatin1String("ip_address")).toString();
    if (!wan.value(QLatin1String("dhcp")).toBool() && !address.isEmpty() && address != m_device->m_address) {
        m_device->m_address = address;
        m_device->m_realIp.clear();
    }
    loginCurDevice();
    storeDevice();
}

void ydRemoteSwitchSetting::passwordChanged()
{
    switchToast(languageText(kSetText), true);
    if (!m_device)
        return;
    const QString typed = m_user->newPassword();
    if (!typed.isEmpty() && typed != m_device->m_password) {
        m_device->m_password = typed;
        m_user->setPassword(typed);
        m_sysMain->setPassword(typed);
        loginCurDevice();
    }
    storeDevice();
}

bool ydRemoteSwitchSetting::confirmClose()
{
    if (!m_sysMain->upgrading())
        return true;
    return askConfirm(languageText(kStopUpgradeText), languageText(kSystemText), this, Qt::ApplicationModal);
}

void ydRemoteSwitchSetting::showEvent(QShowEvent *e)
{
    Widget_DialogBase::showEvent(e);
    m_closeGuard->attach();
}

