/*
 * Puts a modal password check in front of two device actions and runs the wait after a reboot. A
 * click leads through passwordConfirmed to a signal, and the page itself sends no request.
 * startRebootCountdown begins the wait separately, and tick then counts, unlocks the controls and
 * logs the device in. Both rely on m_remaining being back at its full value between runs.
 */
#include "ydremoteparametersettingmaintain.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydverifypassword.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {
std::function<void(QWidget *)> g_promptHook;
constexpr int kPasswordTitleText = 1664;
constexpr int kWrongPasswordText = 853;
} // namespace

void ydRemoteParameterSettingMaintain::setPromptHook(std::function<void(QWidget *)> hook)
{
    g_promptHook = std::move(hook);
}

ydRemoteParameterSettingMaintain::ydRemoteParameterSettingMaintain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydRemoteParameterSettingMaintain"));
    resize(590, 426);
    auto *outer = new QVBoxLayout(this);
    groupBox_2 = new QGroupBox(languageText(1659), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto *box = new QVBoxLayout(groupBox_2);
    m_pBtnRestore = new QPushButton(languageText(358), groupBox_2);
    // Both buttons carry the same object name, so a lookup by name cannot tell them apart; use the
    // members.
    m_pBtnRestore->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnRestore->setMinimumSize(100, 24);
    m_pBtnReboot = new QPushButton(languageText(356), groupBox_2);
    m_pBtnReboot->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnReboot->setMinimumSize(100, 24);
    box->addWidget(m_pBtnRestore, 0, Qt::AlignLeft);
    box->addWidget(m_pBtnReboot, 0, Qt::AlignLeft);
    outer->addWidget(groupBox_2);
    groupBox_3 = new QFrame(this);
    groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    auto *restart = new QVBoxLayout(groupBox_3);
    restart->setContentsMargins(0, 0, 0, 0);
    m_pLabRestart = new QLabel(languageText(1662), groupBox_3);
    m_pLabRestart->setObjectName(QStringLiteral("m_pLabRestart"));
    m_pLabCountdown = new QLabel(groupBox_3);
    m_pLabCountdown->setObjectName(QStringLiteral("m_pLabCountdown"));
    m_pLabCountdown->setMinimumSize(100, 100);
    m_pLabCountdown->setStyleSheet(QStringLiteral("font-size: 50px;"));
    restart->addWidget(m_pLabRestart);
    restart->addWidget(m_pLabCountdown);
    outer->addWidget(groupBox_3);
    m_pLabInformation = new QLabel(this);
    m_pLabInformation->setObjectName(QStringLiteral("m_pLabInformation"));
    outer->addWidget(m_pLabInformation);
    outer->addStretch(1);
    groupBox_3->hide();
    m_pLabRestart->hide();
    m_pLabCountdown->hide();

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ydRemoteParameterSettingMaintain::tick);
    connect(m_pBtnRestore, &QPushButton::clicked, this, &ydRemoteParameterSettingMaintain::onRestoreClicked);
    connect(m_pBtnReboot, &QPushButton::clicked, this, &ydRemoteParameterSettingMaintain::onRebootClicked);
}

void ydRemoteParameterSettingMaintain::setDevice(DeviceIteminfo *device)
{
    // Null leaves the previous device in place.
    if (device)
        m_device = device;
}

bool ydRemoteParameterSettingMaintain::passwordConfirmed()
{
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    // Copied before the dialog starts, because its event loop lets other code run and the device
    // may be gone when it returns.
    const QString stored = m_device ? m_device->m_password : QString();
    if (!stored.isEmpty())
        entry->setPassword(stored);
    Dialog_Base frame(entry, languageText(kPasswordTitleText), this);
    frame.setModal(true);
    frame.raise();
    frame.activateWindow();
    if (g_promptHook)
        g_promptHook(entry);
    // The result alone grants nothing: any value other than -1 still has to pass confirmed(), so
    // just closing the prompt is no consent.
    if (frame.exec() == -1)
        return false;
    if (!entry->confirmed())
        return false;
    // Without a stored password there is nothing to compare the entry
    // with, and a reboot or factory reset must not follow any typed text;
    // the operator is told, not left wondering why nothing happened.
    if (stored.isEmpty()) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kWrongPasswordText), false, 0, false, 3000, true);
        return false;
    }
    return true;
}

void ydRemoteParameterSettingMaintain::onRestoreClicked()
{
    if (passwordConfirmed())
        emit restoreSig();
}

void ydRemoteParameterSettingMaintain::onRebootClicked()
{
    if (passwordConfirmed())
        emit rebootSig();
}

void ydRemoteParameterSettingMaintain::startRebootCountdown()
{
    // The two labels were hidden one by one, so showing their frame would not bring them back.
    groupBox_3->show();
    m_pLabCountdown->show();
    m_pLabRestart->show();
    setControlsDisabled(true);
    // The first tick comes one second later and shows 60, the sixtieth shows 1, and the
    // sixty-first ends the wait. A call during a running count restarts the current second but not
    // the number.
    m_timer->start();
}

void ydRemoteParameterSettingMaintain::setControlsDisabled(bool disabled)
{
    m_pBtnRestore->setDisabled(disabled);
    m_pBtnReboot->setDisabled(disabled);
    // Passes the same state on, so that controls outside this page can be locked and released
    // together with the two buttons.
    emit disablebtn(disabled);
}

void ydRemoteParameterSettingMaintain::tick()
{
    if (m_remaining > 0) {
        m_pLabCountdown->setText(QString::number(m_remaining));
        --m_remaining;
        return;
    }
    setControlsDisabled(false);
    m_timer->stop();
    m_pLabInformation->setText(QString());
    groupBox_3->hide();
    m_pLabCountdown->hide();
    m_pLabRestart->hide();
    // Refilled here because startRebootCountdown does not set it; otherwise the next wait would
    // end at its first tick.
    m_remaining = kCountdownSeconds;
    // The pointer clears itself if the device is deleted during the wait, and then no login is
    // tried.
    if (m_device)
        m_device->ResetLoginCurDev(false, false, true);
}
