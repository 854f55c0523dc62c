#include "ydupdatewidget.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "ydtreeenv.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Request indexes of the device's HTTP upgrade replies.
constexpr int kUpgradeStart = 172, kUpgradeStartAlt = 236, kUpgradeProgress = 234, kUpgradeResult = 243;
// "UpgradeStatus" of the SDK's progress report and its text.
int sdkStatusText(int status)
{
    switch (status) {
    case 0: return 508;
    case 1: return 932;
    case 2: return 507;
    case 3: return 506;
    default: return -1;
    }
}
} // namespace

YdDeviceUpdateWidget::YdDeviceUpdateWidget(bool ftpMode, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_ftpMode(ftpMode)
{
    resize(284, 286);
    auto *outer = new QVBoxLayout(this);
    stackedWidget = new QStackedWidget(this);
    outer->addWidget(stackedWidget);
    auto button = [](const QString &text, QWidget *parent) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumWidth(80);
        return b;
    };
    // Page 0: the prompt.
    auto *prompt = new QWidget(stackedWidget);
    prompt->setObjectName(QStringLiteral("page"));
    auto *pl = new QVBoxLayout(prompt);
    m_LabDevType = new QLabel(prompt);
    m_LabOldVer = new QLabel(prompt);
    m_LabNewVer = new QLabel(prompt);
    scrollArea = new QScrollArea(prompt);
    scrollArea->setWidgetResizable(true);
    m_LabNote = new QLabel;
    m_LabNote->setWordWrap(true);
    scrollArea->setWidget(m_LabNote);
    m_BtnYes = button(languageText(312), prompt);
    m_BtnNo = button(languageText(148), prompt);
    for (QWidget *w : std::initializer_list<QWidget *>{m_LabDevType, m_LabOldVer, m_LabNewVer, scrollArea})
        pl->addWidget(w);
    auto *row = new QHBoxLayout;
    row->addWidget(m_BtnYes);
    row->addWidget(m_BtnNo);
    pl->addLayout(row);
    // Page 1: a message.
    auto *message = new QWidget(stackedWidget);
    message->setObjectName(QStringLiteral("page_3"));
    auto *ml = new QVBoxLayout(message);
    m_LabLatest = new QLabel(message);
    m_LabLatest->setWordWrap(true);
    m_BtnLatestOK = button(languageText(715), message);
    ml->addWidget(m_LabLatest);
    ml->addWidget(m_BtnLatestOK);
    // Page 2: the upgrade's state.
    auto *progress = new QWidget(stackedWidget);
    progress->setObjectName(QStringLiteral("page_2"));
    auto *gl = new QVBoxLayout(progress);
    m_LabTip = new QLabel(progress);
    m_LabTip->setWordWrap(true);
    m_progressBar = new QProgressBar(progress);
    m_progressBar->hide();
    m_BtnOK = button(languageText(715), progress);
    m_BtnOK->hide();
    gl->addWidget(m_LabTip);
    gl->addWidget(m_progressBar);
    gl->addWidget(m_BtnOK);
    stackedWidget->addWidget(prompt);
    stackedWidget->addWidget(message);
    stackedWidget->addWidget(progress);
    stackedWidget->setCurrentIndex(0);

    connect(m_BtnYes, &QPushButton::clicked, this, &YdDeviceUpdateWidget::OnBtnYesClicked);
    connect(m_BtnNo, &QPushButton::clicked, this, &YdDeviceUpdateWidget::OnBtnNoClicked);
    connect(m_BtnOK, &QPushButton::clicked, this, &YdDeviceUpdateWidget::OnBtnOKClicked);
    connect(m_BtnLatestOK, &QPushButton::clicked, this, &YdDeviceUpdateWidget::OnBtnOKClicked);
    if (DeviceIteminfo *login = YdTreeEnv::instance()->deviceLoginItem()) {
        connect(login, &DeviceIteminfo::updateProcessBar, this, &YdDeviceUpdateWidget::upgradeStatusResp);
        connect(login, &DeviceIteminfo::sendftpUpgradeInfo, this, &YdDeviceUpdateWidget::upgradeApiFtpStatusRes);
        connect(this, &YdDeviceUpdateWidget::StopGetPercent, login, &DeviceIteminfo::stopftpTimer);
    }
}

YdDeviceUpdateWidget::~YdDeviceUpdateWidget()
{
    emit StopGetPercent();
}

void YdDeviceUpdateWidget::setVersionInfo(const QString &devType, const QString &oldVersion,
                                          const QString &newVersion, const QString &notes)
{
    const QList<QPair<QLabel *, QString>> labels{
        {m_LabDevType, devType}, {m_LabOldVer, oldVersion}, {m_LabNewVer, newVersion}, {m_LabNote, notes}};
    for (const auto &l : labels) {
        l.first->setText(l.second);
        l.first->setVisible(!l.second.isEmpty());
    }
    scrollArea->setVisible(!notes.isEmpty());
}

void YdDeviceUpdateWidget::showLatestPage(const QString &text)
{
    stackedWidget->setCurrentIndex(1);
    m_LabLatest->setText(text);
}

void YdDeviceUpdateWidget::OnBtnYesClicked()
{
    DeviceIteminfo *login = YdTreeEnv::instance()->deviceLoginItem();
    if (DeviceLoginMode != 0 && login)
        login->startUpgrade(m_ftpMode);
    else
        emit postUpgradeToDev(m_ftpMode);
    stackedWidget->setCurrentIndex(2);
    m_LabTip->setText(languageText(505));
}

void YdDeviceUpdateWidget::OnBtnNoClicked()
{
    emit doneRequest(-1, nullptr);
}

void YdDeviceUpdateWidget::OnBtnOKClicked()
{
    emit doneRequest(0, nullptr);
}

void YdDeviceUpdateWidget::upgradeStatusResp(QJsonObject obj)
{
    const int text = sdkStatusText(obj.value(QStringLiteral("UpgradeStatus")).toInt(-1));
    if (text < 0)
        return;
    m_LabTip->setText(languageText(text));
    if (text == 508)
        m_BtnOK->show();
}

void YdDeviceUpdateWidget::failed(const QString &reason)
{
    m_LabTip->setText(languageText(506));
    if (!reason.isEmpty())
        YdTreeEnv::instance()->showToast(reason, false);
}

void YdDeviceUpdateWidget::upgradeApiFtpStatusRes(int index, QJsonObject obj, int res)
{
    const bool success = obj.value(QStringLiteral("result")).toString() == QLatin1String("success");
    switch (index) {
    case kUpgradeStart:
    case kUpgradeStartAlt:
        if (res == 0 && obj.value(QStringLiteral("htt_status")).toInt() == 200)
            m_LabTip->setText(languageText(505));
        else
            failed(obj.value(QStringLiteral("reason")).toString());
        break;
    case kUpgradeProgress: {
        if (!success) {
            failed(obj.value(QStringLiteral("error_code")).toString());
            break;
        }
        const int percent = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("upgrade_percent")).toInt();
        if (percent == 100) {
            m_LabTip->setText(languageText(508));
            m_BtnOK->show();
            emit StopGetPercent();
        } else {
            m_LabTip->setText(QStringLiteral("%1%2: %3%").arg(languageText(505), languageText(1663)).arg(percent));
        }
        break;
    }
    case kUpgradeResult:
        if (res == 0 && success)
            m_LabTip->setText(languageText(508));
        else
            failed(obj.value(QStringLiteral("error_code")).toString());
        break;
    default:
        break;
    }
}

int YdDeviceUpdateWidget::run(DeviceIteminfo *device, const UpgradeDialogSpec &spec, QWidget *parent)
{
    auto *w = new YdDeviceUpdateWidget(spec.layout == 1);
    if (spec.progressPage)
        w->showLatestPage(spec.progressText);
    else
        w->setVersionInfo(spec.model, spec.oldVersion, spec.newVersion, spec.message);
    if (device) {
        connect(w, &YdDeviceUpdateWidget::postUpgradeToDev, device, &DeviceIteminfo::startUpgrade);
        connect(device, &DeviceIteminfo::upgradeOnline, w, &YdDeviceUpdateWidget::OnBtnOKClicked);
        connect(device, &DeviceIteminfo::updateProcessBar, w, &YdDeviceUpdateWidget::upgradeStatusResp);
        if (spec.followsHttpUpgrade) {
            connect(device, &DeviceIteminfo::sendftpUpgradeInfo, w, &YdDeviceUpdateWidget::upgradeApiFtpStatusRes);
            connect(w, &YdDeviceUpdateWidget::StopGetPercent, device, &DeviceIteminfo::stopftpTimer);
        }
    }
    Dialog_Base dlg(w, languageText(552), parent);
    return dlg.exec();
}
