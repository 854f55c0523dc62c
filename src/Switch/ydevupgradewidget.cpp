#include "ydevupgradewidget.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "framecloseguard.h"
#include "httpobj.h"
#include "language_text.h"
#include "switchpagecommon.h"
#include "switchportstatus.h"
#include "switchreplycheck.h"
#include "switchtoast.h"
#include "ydequipmentheadview.h"
#include "ydevupgrademodel.h"
#include "ydfiledialog.h"
#include "ydgraphicsview.h"
#include "ydlineedit.h"
#include "ydnettopology.h"
#include "ydrectitem.h"
#include "ydsubdevinfo.h"
#include "ydswitchlistdelegates.h"
#include "ydtoporecords.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kFileText = 1858, kOpenText = 1857, kUpgradeUserText = 728, kPasswordText = 174, kUpgradeRefreshText = 1231,
              kUpgradeText = 1661, kHintText = 1856;
constexpr int kNoDeviceText = 1847, kNoFileText = 1833, kNoUserText = 576, kNoPasswordText = 1671,
              kNotChosenText = 1665, kUpgradeRefreshedText = 209, kTooLargeText = 2394, kUpgradeBadReplyText = 2384,
              kUpgradeStopUpgradeText = 2368, kUpgradeNoAnswerText = 2405, kUpgradeReadFailedText = 1397;
constexpr int kColumnWidths[] = {20, 30, 200, 110, 100, 250, 100};

std::function<YdNetTopology *()> &upgradeTopologyFinder()
{
    static std::function<YdNetTopology *()> find;
    return find;
}

QPushButton *makeTableButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumSize(100, 35);
    return b;
}

QString dashedMac(QString mac)
{
    return mac.replace(QLatin1Char(':'), QLatin1Char('-'));
}

} // namespace

YdDevUpgradeWidget::YdDevUpgradeWidget(DeviceIteminfo *device, QWidget *parent)
    : Widget_DialogBase(parent), m_device(device)
{
    // Closing the frame destroys every session: it asks first while one is under way.
    m_closeGuard = new FrameCloseGuard(this, [this] { return confirmClose(); });
    m_model = new YdDevUpgradeModel(this);
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, this);
    m_delegate = new YdDevUpgradeDelegate(this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshReenableMs);
    buildForm();

    if (device)
        connect(device, &DeviceIteminfo::sendSwitchPollReply, this, &YdDevUpgradeWidget::takeNumberedReply);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdDevUpgradeModel::onCheckStateChange);
    connect(m_model, &YdDevUpgradeModel::checkStateToHeaderView, m_header,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_upgrade, &QPushButton::clicked, this, &YdDevUpgradeWidget::UpgradeSelSubDev);
    connect(m_refresh, &QPushButton::clicked, this, &YdDevUpgradeWidget::RefreshDevVersion);
    connect(m_open, &QPushButton::clicked, this, &YdDevUpgradeWidget::SetUpgradPath);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { m_refresh->setEnabled(true); });

    const qint64 number = yd::sw::nextRequestNumber();
    if (device && device->m_httpObj
        && device->m_httpObj->postJsonWithParam(QStringLiteral("/API/switch/portConfig/status/Get"), QJsonObject(),
                                                kStatusIndex, number, kRequestTimeoutS, -1))
        m_replies.sent(kStatusIndex, number);
}

YdDevUpgradeWidget::~YdDevUpgradeWidget() = default;

void YdDevUpgradeWidget::setTopologyFinder(std::function<YdNetTopology *()> find)
{
    upgradeTopologyFinder() = std::move(find);
}

void YdDevUpgradeWidget::buildForm()
{
    resize(1400, 600);
    setMinimumSize(1400, 600);
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(languageText(kFileText), this));
    m_path = new ydBaseLineEdit(this);
    m_path->setObjectName(QStringLiteral("m_pLinePath"));
    m_path->setReadOnly(true);
    m_path->setMinimumSize(600, 35);
    top->addWidget(m_path);
    m_open = makeTableButton(languageText(kOpenText), this);
    top->addWidget(m_open);
    top->addWidget(new QLabel(languageText(kUpgradeUserText), this));
    m_user = new ydBaseLineEdit(this);
    m_user->setObjectName(QStringLiteral("m_pLineUser"));
    m_user->setMinimumHeight(35);
    top->addWidget(m_user);
    top->addWidget(new QLabel(languageText(kPasswordText), this));
    m_password = new ydBaseLineEdit(this);
    m_password->setObjectName(QStringLiteral("m_pLinePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(35);
    top->addWidget(m_password);
    top->addStretch();
    m_refresh = makeTableButton(languageText(kUpgradeRefreshText), this);
    m_upgrade = makeTableButton(languageText(kUpgradeText), this);
    top->addWidget(m_refresh);
    top->addWidget(m_upgrade);
    column->addLayout(top);

    m_table = new QTableView(this);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->verticalHeader()->hide();
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    m_header->setStretchLastSection(true);
    for (int c = 0; c < int(sizeof kColumnWidths / sizeof kColumnWidths[0]); ++c)
        m_table->setColumnWidth(c, kColumnWidths[c]);
    column->addWidget(m_table, 1);

    m_hint = new QLabel(languageText(kHintText), this);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
}

QString YdDevUpgradeWidget::normalisedAddress(const QString &address)
{
    // \z, not $: "$" also matches before a closing line end, and a text
    // with one is no address.
    static const QRegularExpression ipv4(QStringLiteral(
        "\\A\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b\\z"));
    if (!ipv4.match(address).hasMatch())
        return address;
    QStringList parts = address.split(QLatin1Char('.'));
    for (QString &p : parts)
        p = QString::number(p.toInt());
    return parts.join(QLatin1Char('.'));
}

void YdDevUpgradeWidget::takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number)
{
    // Versions answered after later ones were shown would put older ones back.
    if (m_replies.take(index, number, yd::sw::replyShowsState(obj, res)) != yd::sw::SwitchReplyTracker::Answer::Taken)
        return;
    AnalyseSubDevInfo(index, obj, res);
}

void YdDevUpgradeWidget::AnalyseSubDevInfo(int index, const QJsonObject &obj, int res)
{
    if (index != kStatusIndex && index != kVersionIndex)
        return;
    if (index == kVersionIndex) {
        m_refreshTimer->stop();
        m_refresh->setEnabled(true);
    }
    if (obj.value(QLatin1String("htt_status")).toInt() != 200) {
        // Refused or not answered: the list or the versions stay as they
        // were, and the operator is told why nothing changed.
        if (index == kVersionIndex || !m_listBuilt) {
            const bool timedOut = !obj.contains(QLatin1String("htt_status"));
            yd::sw::switchToast(languageText(timedOut ? kUpgradeNoAnswerText : kUpgradeReadFailedText), false);
        }
        return;
    }
    // An answer that is no JSON is no list and no report: saying nothing
    // would look like an empty switch, saying "refreshed" like success.
    if (res != httpObj::ResultOk) {
        if (index == kVersionIndex || !m_listBuilt)
            yd::sw::switchToast(languageText(kUpgradeBadReplyText), false);
        return;
    }
    if (index == kStatusIndex)
        buildList(obj);
    else
        takeVersions(obj);
}

void YdDevUpgradeWidget::buildList(const QJsonObject &obj)
{
    // The list is built once, from the reply to this dialog's own request:
    // other pages of the same switch poll the port status too, and a later
    // reply must not replace sessions that may be uploading.
    if (m_listBuilt)
        return;
    const auto &find = upgradeTopologyFinder();
    if (!find || !m_device)
        return;
    const QString problem = yd::sw::statusReplyProblem(obj);
    if (!problem.isEmpty()) {
        qWarning() << "sub-device upgrade: port status refused:" << problem;
        yd::sw::switchToast(languageText(kUpgradeBadReplyText), false);
        return;
    }
    m_listBuilt = true;
    YdNetTopology *topology = find();
    const QMap<int, YdTopoPortDevice> attached =
        topology ? topology->portDevices(m_device->m_mac, int(m_device->m_channelNum)) : QMap<int, YdTopoPortDevice>();
    QList<YdSubDevInfo *> sessions;
    const QJsonArray ports = obj.value(QLatin1String("data")).toObject().value(QLatin1String("port_info")).toArray();
    for (const QJsonValue &v : ports) {
        const int p = v.toObject().value(QLatin1String("index")).toInt();
        const auto it = attached.constFind(p);
        if (it == attached.constEnd())
            continue;
        const YdTopoPortDevice &rec = it.value();
        if (rec.kind == SwitchNodeSwitch || rec.kind == SwitchNodeJunction || rec.kind == SwitchNodeUnknown)
            continue;
        auto *s = new YdSubDevInfo;
        s->m_name = rec.name;
        s->m_address = normalisedAddress(rec.ip);
        s->m_port = rec.port == 0 ? 80 : rec.port;
        s->m_secondPort = s->m_port;
        s->m_activation = rec.activation;
        s->m_kind = rec.kind;
        s->m_version = rec.version;
        s->m_mac = rec.mac;
        s->m_switchPort = p;
        s->httpCheck();
        connect(s, &YdSubDevInfo::sendUpdateModel, m_model, &YdDevUpgradeModel::updateUpgradeModel,
                Qt::UniqueConnection);
        sessions << s;
    }
    m_model->setSessions(sessions);
    askVersions();
}

bool YdDevUpgradeWidget::askVersions()
{
    if (!m_device || !m_device->m_httpObj)
        return false;
    const qint64 number = yd::sw::nextRequestNumber();
    if (!m_device->m_httpObj->postJsonWithParam(QStringLiteral("/API/switch/broadcast/Get"),
                                                QJsonObject{{"version", "1.0"}}, kVersionIndex, number, m_timeout, -1))
        return false;
    m_replies.sent(kVersionIndex, number);
    m_refresh->setEnabled(false);
    m_refreshTimer->start();
    return true;
}

void YdDevUpgradeWidget::takeVersions(const QJsonObject &obj)
{
    if (!upgradeTopologyFinder())
        return;
    const QJsonValue dataValue = obj.value(QLatin1String("data"));
    const QJsonObject data = dataValue.toObject();
    const QString wrong = !dataValue.isUndefined() && !dataValue.isObject()
                              ? QStringLiteral("data")
                              : yd::sw::wrongMember(data, {{"other_dev", QJsonValue::Array}, {"port_dev", QJsonValue::Array}});
    if (!wrong.isEmpty() || !yd::sw::objectsOnly(data.value(QLatin1String("other_dev")).toArray())
        || !yd::sw::objectsOnly(data.value(QLatin1String("port_dev")).toArray())) {
        qWarning() << "sub-device upgrade: broadcast report refused:" << wrong;
        yd::sw::switchToast(languageText(kUpgradeBadReplyText), false);
        return;
    }
    QMap<QString, QString> versions;
    for (const char *list : {"other_dev", "port_dev"})
        for (const QJsonValue &v : data.value(QLatin1String(list)).toArray()) {
            const QJsonObject e = v.toObject();
            const QString mac = dashedMac(e.value(QLatin1String("dev_mac")).toString());
            if (!mac.isEmpty())
                versions.insert(mac, e.value(QLatin1String("dev_ver")).toString());
        }
    for (YdSubDevInfo *s : m_model->sessions()) {
        const auto it = versions.constFind(s->m_mac);
        if (it != versions.constEnd())
            s->m_version = it.value();
    }
    m_model->updateUpgradeModel();
    yd::sw::switchToast(languageText(kUpgradeRefreshedText), true);
}

void YdDevUpgradeWidget::RefreshDevVersion()
{
    askVersions();
}

void YdDevUpgradeWidget::SetUpgradPath()
{
    YdFileDialog d(this);
    d.fileMode = QFileDialog::ExistingFiles;
    d.directory = lastUsedFolder();
    d.nameFilter = QStringLiteral("*.sw *.bin *.img");
    d.exec();
    const QString path = d.selectedFiles.value(0);
    if (path.isEmpty()) {
        yd::sw::switchToast(languageText(kNotChosenText), false);
        return;
    }
    lastUsedFolder() = QFileInfo(path).absolutePath();
    m_path->setText(path);
}

bool YdDevUpgradeWidget::readFile(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    m_fileName = parts.isEmpty() ? QString() : parts.last();
    m_fileSize = 0;
    m_fileContent.clear();
    QByteArray data;
    switch (yd::sw::readFirmwareFile(path, kMaxFileBytes, data, "sub-device upgrade file")) {
    case yd::sw::FirmwareRead::TooLarge:
        yd::sw::switchToast(languageText(kTooLargeText), false);
        return false;
    case yd::sw::FirmwareRead::Ok:
        if (!data.isEmpty())
            break;
        [[fallthrough]];
    default:
        yd::sw::switchToast(languageText(kNoFileText), false);
        return false;
    }
    m_fileSize = data.size();
    m_fileContent = data;
    return true;
}

void YdDevUpgradeWidget::UpgradeSelSubDev()
{
    const QList<YdSubDevInfo *> chosen = m_model->checkedSessions();
    if (chosen.isEmpty()) {
        yd::sw::switchToast(languageText(kNoDeviceText), false);
        return;
    }
    const QString path = m_path->text();
    if (path.isEmpty()) {
        yd::sw::switchToast(languageText(kNoFileText), false);
        return;
    }
    if (m_user->text().isEmpty()) {
        yd::sw::switchToast(languageText(kNoUserText), false);
        return;
    }
    if (m_password->text().isEmpty()) {
        yd::sw::switchToast(languageText(kNoPasswordText), false);
        return;
    }
    // Read on every click: the file may have been rebuilt or replaced since
    // it was chosen, and the devices must get what is there now.
    if (!readFile(path))
        return;
    for (YdSubDevInfo *s : chosen)
        s->startUpgrade(m_user->text(), m_password->text(), path, m_fileName, m_fileContent, m_fileSize);
}

bool YdDevUpgradeWidget::confirmClose()
{
    if (!m_model->upgradeUnderWay())
        return true;
    return askConfirm(languageText(kUpgradeStopUpgradeText), languageText(kUpgradeText), this, Qt::ApplicationModal);
}

void YdDevUpgradeWidget::showEvent(QShowEvent *e)
{
    Widget_DialogBase::showEvent(e);
    m_closeGuard->attach();
}


namespace yd::sw {

void runSwitchUpgradeDialog(DeviceIteminfo *device, QWidget *parent)
{
    if (!device)
        return;
    Dialog_Base frame(new YdDevUpgradeWidget(device), languageText(kUpgradeText), parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

void installSwitchUpgradeDialog(std::function<YdNetTopology *()> findTopology)
{
    YdDevUpgradeWidget::setTopologyFinder(std::move(findTopology));
    TopologyHooks::get().upgradeDialog = [](QWidget *parent, ydRectItem *node) {
        if (node && node->device())
            runSwitchUpgradeDialog(node->device(), parent);
    };
}

} // namespace yd::sw
