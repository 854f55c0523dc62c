#include "ydremoteswitchsettingsysmain.h"

#include "switchpagecommon.h"

#include "dialog_base.h"
#include "language_text.h"
#include "switchaccent.h"
#include "switchtoast.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydverifypassword.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSysMainTitleText = 1659, kRestoreText = 358, kRebootText = 356, kDownloadText = 2003, kUpgradeTitleText = 357,
              kSysMainFileText = 1660, kProgressText = 1663, kSysMainUpgradeText = 1661, kRestartingText = 1662,
              kPasswordTitleText = 1664, kSysMainNoFileText = 1665, kFirmwareTakenText = 2004, kSysMainTooLargeText = 2394,
              kBadFileText = 2377;
constexpr int kResetSet = 154, kRebootSet = 155, kUpgradeToken = 156;

QPushButton *sysMainPageButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumSize(100, 24);
    return b;
}

} // namespace

ydRemoteSwitchSettingSysMain::ydRemoteSwitchSettingSysMain(QWidget *parent) : QWidget(parent)
{
    resize(559, 530);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(languageText(kSysMainTitleText), this), 0, 0, 1, -1);
    grid->addWidget(yd::sw::sectionLine(this), 1, 0, 1, -1);
    auto *column = new QVBoxLayout;
    m_restore = sysMainPageButton(languageText(kRestoreText), this);
    m_reboot = sysMainPageButton(languageText(kRebootText), this);
    m_downloadLog = sysMainPageButton(languageText(kDownloadText), this);
    m_downloadLog->hide();
    column->addWidget(m_restore, 0, Qt::AlignLeft);
    column->addWidget(m_reboot, 0, Qt::AlignLeft);
    column->addWidget(m_downloadLog, 0, Qt::AlignLeft);
    grid->addLayout(column, 2, 0, 1, -1);
    grid->addWidget(new QLabel(languageText(kUpgradeTitleText), this), 3, 0, 1, -1);
    grid->addWidget(yd::sw::sectionLine(this), 4, 0, 1, -1);

    auto *fileLabel = new QLabel(languageText(kSysMainFileText), this);
    fileLabel->setObjectName(QStringLiteral("m_pLabUpgradeFile"));
    m_path = new ydBaseLineEdit(this);
    m_path->setObjectName(QStringLiteral("m_pLinePath"));
    m_path->setReadOnly(true);
    m_path->setMinimumSize(280, 35);
    m_openFile = sysMainPageButton(QStringLiteral("..."), this);
    grid->addWidget(fileLabel, 5, 0);
    grid->addWidget(m_path, 5, 1);
    grid->addWidget(m_openFile, 5, 2);
    auto *progressLabel = new QLabel(languageText(kProgressText), this);
    progressLabel->setObjectName(QStringLiteral("m_pLabUpgrade"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("m_pPgBar"));
    m_bar->setTextVisible(false);
    m_bar->setRange(1, 100);
    m_bar->setValue(1);
    m_bar->setStyleSheet(yd::sw::switchStyleFlags().dark
                             ? QStringLiteral("border:1px solid #dddddd;background: #282828;")
                             : QStringLiteral("border:1px solid #808080;background: #f5f7f8;"));
    m_upgrade = sysMainPageButton(languageText(kSysMainUpgradeText), this);
    grid->addWidget(progressLabel, 6, 0);
    grid->addWidget(m_bar, 6, 1);
    grid->addWidget(m_upgrade, 6, 2);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("m_pLabRestart"));
    m_status->setWordWrap(true);
    grid->addWidget(m_status, 7, 0, 1, -1);
    auto *count = new QHBoxLayout;
    m_countdownLabel = new QLabel(this);
    m_countdownLabel->setObjectName(QStringLiteral("m_pLabCountdown"));
    m_countdownLabel->setMinimumSize(100, 100);
    m_countdownLabel->setAlignment(Qt::AlignCenter);
    m_countdownLabel->setStyleSheet(QStringLiteral("font-size: 50px;"));
    count->addStretch(1);
    count->addWidget(m_countdownLabel);
    count->addStretch(1);
    grid->addLayout(count, 8, 0, 1, -1);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(1, 1);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(500);
    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(1000);
    connect(m_progressTimer, &QTimer::timeout, this, &ydRemoteSwitchSettingSysMain::progressTick);
    connect(m_countdownTimer, &QTimer::timeout, this, &ydRemoteSwitchSettingSysMain::countdownTick);
    connect(m_restore, &QPushButton::clicked, this, &ydRemoteSwitchSettingSysMain::onRestoreClicked);
    connect(m_reboot, &QPushButton::clicked, this, &ydRemoteSwitchSettingSysMain::onRebootClicked);
    connect(m_downloadLog, &QPushButton::clicked, this, &ydRemoteSwitchSettingSysMain::onDownLoadLogClicked);
    connect(m_openFile, &QPushButton::clicked, this, &ydRemoteSwitchSettingSysMain::onOpenFileClicked);
    connect(m_upgrade, &QPushButton::clicked, this, &ydRemoteSwitchSettingSysMain::onUpgradeClicked);
}

void ydRemoteSwitchSettingSysMain::setTickIntervals(int progressMs, int countdownMs)
{
    m_progressTimer->setInterval(progressMs);
    m_countdownTimer->setInterval(countdownMs);
}

void ydRemoteSwitchSettingSysMain::setStatusText(const QString &text) { m_status->setText(text); }

void ydRemoteSwitchSettingSysMain::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(m_restore), static_cast<QWidget *>(m_reboot),
                       static_cast<QWidget *>(m_downloadLog), static_cast<QWidget *>(m_openFile),
                       static_cast<QWidget *>(m_upgrade), static_cast<QWidget *>(m_path)})
        w->setEnabled(!busy);
    emit disablebtn(busy);
}

void ydRemoteSwitchSettingSysMain::onRestoreClicked()
{
    // The switch restarts after a reset; the page goes busy once the
    // operation is under way and counts down once the switch took it.
    m_waiting = kResetSet;
    setBusy(true);
    setStatusText(languageText(kRestartingText));
    emit UserOperatesig(kResetSet);
}

void ydRemoteSwitchSettingSysMain::onRebootClicked()
{
    m_waiting = kRebootSet;
    setBusy(true);
    setStatusText(languageText(kRestartingText));
    emit UserOperatesig(kRebootSet);
}

void ydRemoteSwitchSettingSysMain::onDownLoadLogClicked()
{
    // Without a stored password nothing could check the entry.
    if (m_password.isEmpty())
        return;
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    entry->setPassword(m_password);
    const QPointer<ydVerifyPassWord> alive(entry);
    Dialog_Base frame(entry, languageText(kPasswordTitleText), this);
    frame.activateWindow();
    frame.raise();
    frame.exec();
    if (alive && entry->confirmed())
        emit DownLoadLogSig();
}

void ydRemoteSwitchSettingSysMain::operationDone(int operation, bool accepted)
{
    if (operation != m_waiting)
        return;
    m_waiting = 0;
    if (!accepted) {
        backToIdle();
        return;
    }
    // An accepted upgrade counts down once the file is in (upgradeFinished).
    if (operation == kResetSet || operation == kRebootSet)
        startCountdown(kRebootCountdown);
}

bool ydRemoteSwitchSettingSysMain::loadFile(const QString &path)
{
    upgradeFileSize = 0;
    upgradeFileData.clear();
    QByteArray data;
    switch (yd::sw::readFirmwareFile(path, kMaxUpgradeFileSize, data, "switch upgrade file")) {
    case yd::sw::FirmwareRead::Ok:
        break;
    case yd::sw::FirmwareRead::CannotOpen:
        return false;
    case yd::sw::FirmwareRead::TooLarge:
        yd::sw::switchToast(languageText(kSysMainTooLargeText), false);
        return false;
    case yd::sw::FirmwareRead::EndedEarly:
        // A file that ends early is not the file that was chosen.
        yd::sw::switchToast(languageText(kBadFileText), false);
        return false;
    }
    upgradeFileSize = data.size();
    upgradeFileData = data;
    return true;
}

void ydRemoteSwitchSettingSysMain::onOpenFileClicked()
{
    QString path;
    if (m_chooseFile) {
        path = m_chooseFile(this);
    } else {
        YdFileDialog d(this);
        d.fileMode = QFileDialog::ExistingFiles;
        d.directory = lastUsedFolder();
        d.nameFilter = QStringLiteral("*.sw");
        d.exec();
        path = d.selectedFiles.value(0);
    }
    if (path.isEmpty()) {
        yd::sw::switchToast(languageText(kSysMainNoFileText), false);
        return;
    }
    lastUsedFolder() = QFileInfo(path).absolutePath();
    upgradeFileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    m_path->setText(path);
    // The file is read on every choice: one chosen again may have been
    // rebuilt since.
    loadFile(path);
}

void ydRemoteSwitchSettingSysMain::onUpgradeClicked()
{
    if (m_path->text().isEmpty() || upgradeFileData.isEmpty()) {
        yd::sw::switchToast(languageText(kSysMainNoFileText), false);
        return;
    }
    m_waiting = kUpgradeToken;
    m_upgrading = true;
    m_progress = 1;
    m_bar->setValue(1);
    setBusy(true);
    setStatusText(languageText(kRestartingText));
    // The dialog has the password typed again before it answers: the bar
    // climbs from then on, not while the operator types, and not at all
    // when the entry was closed (the operation has ended by now).
    emit UserOperatesig(kUpgradeToken);
    if (m_waiting == kUpgradeToken)
        m_progressTimer->start();
}

void ydRemoteSwitchSettingSysMain::progressTick()
{
    if (m_progress >= 100)
        return;
    m_bar->setValue(m_progress);
    ++m_progress;
}

void ydRemoteSwitchSettingSysMain::upgradeFinished()
{
    m_upgrading = false;
    m_waiting = 0;
    setStatusText(languageText(kFirmwareTakenText));
    m_progressTimer->stop();
    m_bar->setValue(100);
    startCountdown(kUpgradeCountdown);
}

void ydRemoteSwitchSettingSysMain::startCountdown(int seconds)
{
    m_countdown = seconds;
    setBusy(true);
    m_countdownTimer->start();
}

void ydRemoteSwitchSettingSysMain::backToIdle()
{
    m_upgrading = false;
    m_waiting = 0;
    m_progressTimer->stop();
    m_countdownTimer->stop();
    setBusy(false);
    m_progress = 1;
    m_bar->setValue(1);
    m_countdownLabel->clear();
    m_status->clear();
    m_countdown = kUpgradeCountdown;
}

void ydRemoteSwitchSettingSysMain::upgradeFailed()
{
    if (!m_upgrading && !m_progressTimer->isActive())
        return;
    backToIdle();
}

void ydRemoteSwitchSettingSysMain::countdownTick()
{
    if (m_countdown <= 0) {
        backToIdle();
        emit loginDevice();
        return;
    }
    m_countdownLabel->setText(QString::number(m_countdown));
    --m_countdown;
}
