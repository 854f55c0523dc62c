#include "widget_device_online_add.h"

#include "deviceiteminfo.h"
#include "lan_search_rules.h"
#include "widgets_env.h"
#include "ydequipment.h"
#include "ydlineedit.h"
#include "ydonlinedevicesmodel.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

Widget_Device_Online_Add::Widget_Device_Online_Add(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(315, 148);
    const bool koral = YdOnlineDevicesModel::build().koral;
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_3"));
    outer->setSpacing(3);
    outer->setContentsMargins(6, 9, 6, 6);
    auto *grid2 = new QGridLayout;
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *labels = new QVBoxLayout;
    labels->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *edits = new QVBoxLayout;
    edits->setObjectName(QStringLiteral("verticalLayout"));
    auto *userLabel = new QLabel(wText(2540), this);
    userLabel->setObjectName(QStringLiteral("label_user"));
    auto *passwordLabel = new QLabel(wText(174), this);
    passwordLabel->setObjectName(QStringLiteral("label_passwd"));
    for (QLabel *l : {userLabel, passwordLabel}) {
        l->setMinimumWidth(75);
        labels->addWidget(l);
    }
    m_user = new ydBaseLineEdit(this);
    m_user->setObjectName(QStringLiteral("lineEdit_user"));
    m_password = new ydBaseLineEdit(this);
    m_password->setObjectName(QStringLiteral("lineEdit_passwd"));
    for (ydBaseLineEdit *e : {m_user, m_password}) {
        e->setMinimumSize(175, 35);
        edits->addWidget(e);
    }
    auto *empty = new QHBoxLayout;
    empty->setObjectName(QStringLiteral("horizontalLayout_2"));
    edits->addLayout(empty);
    grid->addLayout(labels, 0, 0);
    grid->addLayout(edits, 0, 1);
    grid2->addLayout(grid, 0, 0);
    grid2->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("m_labtime"));
    m_time->setWordWrap(true);
    bottom->addWidget(m_time);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_add = new QPushButton(wText(koral ? 715 : 720), this);
    m_add->setObjectName(QStringLiteral("tablebtn"));
    m_add->setAccessibleName(QStringLiteral("m_pBtnAdd"));
    m_add->setMinimumSize(75, 25);
    bottom->addWidget(m_add);
    grid2->addLayout(bottom, 2, 0);
    outer->addLayout(grid2, 0, 0);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_add);

    m_password->setEchoMode(QLineEdit::Password);
    m_eye = new QAction(m_password);
    m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
    m_password->addAction(m_eye, QLineEdit::TrailingPosition);
    if (koral)
        m_user->setText(QStringLiteral("admin"));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Widget_Device_Online_Add::ShowCountDown);
    connect(m_add, &QPushButton::clicked, this, &Widget_Device_Online_Add::AddOnlineDevice);
    connect(m_eye, &QAction::triggered, this, &Widget_Device_Online_Add::ShowpassWord);
}

void Widget_Device_Online_Add::focusFirstField()
{
    if (YdOnlineDevicesModel::build().koral)
        m_password->setFocus();
    else
        m_user->setFocus();
}

void Widget_Device_Online_Add::AddOnlineDevice()
{
    if (m_user->text().isEmpty()) {
        m_user->setFocus();
        QToolTip::showText(m_user->mapToGlobal(QPoint(0, 0)), wText(576), m_user);
        return;
    }
    if (!m_single) {
        emit doneRequest(1, new YdUserPassword(m_user->text(), m_password->text()));
        return;
    }
    if (!m_record) {
        emit doneRequest(-1, nullptr); // its row is gone with a new search
        return;
    }
    m_record->userName = m_user->text();
    m_record->password = m_password->text();
    const bool koral = YdOnlineDevicesModel::build().koral;
    m_record->p2pLogin = koral && !m_record->p2pId.isEmpty() ? 1 : 0;
    if (!koral) {
        emit doneRequest(1, nullptr);
        return;
    }
    // This build logs the device in from here and waits for the outcome.
    m_remaining = kWaitSeconds;
    m_time->setText(wText(2778));
    m_add->setEnabled(false);
    m_timer->start();
    if (m_watched) {
        watch(m_watched);
        m_watched->m_user = m_record->userName;
        m_watched->m_password = m_record->password;
        m_watched->logout();
        m_watched->login();
        return;
    }
    DeviceIteminfo *entry = m_finder ? m_finder(m_record->ipAddress, m_record->mediaPort) : nullptr;
    if (!entry) {
        emit AddCurDevSig(m_record); // the page adds it and hands the entry back
        return;
    }
    if (entry != m_watched)
        watch(entry);
}

void Widget_Device_Online_Add::watch(DeviceIteminfo *device)
{
    if (m_watched && m_watched != device)
        unwatch();
    m_watched = device;
    connect(device, &DeviceIteminfo::webConnectstatus, this, &Widget_Device_Online_Add::RevDevStatus,
            Qt::UniqueConnection);
}

void Widget_Device_Online_Add::unwatch()
{
    if (m_watched)
        disconnect(m_watched, &DeviceIteminfo::webConnectstatus, this, &Widget_Device_Online_Add::RevDevStatus);
}

void Widget_Device_Online_Add::SetKoralDev(DeviceIteminfo *pdev)
{
    if (!pdev || (m_watched && m_watched->m_id == pdev->m_id))
        return;
    watch(pdev);
}

void Widget_Device_Online_Add::fail(int text)
{
    m_timer->stop();
    unwatch();
    WidgetsEnv::instance().toast(wText(text), false, yd_lansearch::kToastMs);
    emit doneRequest(-1, nullptr);
}

void Widget_Device_Online_Add::RevDevStatus(int)
{
    auto *device = qobject_cast<DeviceIteminfo *>(sender());
    if (!device)
        return;
    if (device->isOnline()) {
        m_timer->stop();
        emit doneRequest(0, device);
        return;
    }
    const QString failure = device->failureText();
    if (failure.isEmpty())
        return; // still connecting
    fail(failure == wText(1693) ? 1693 : 2775);
}

void Widget_Device_Online_Add::ShowCountDown()
{
    if (--m_remaining <= 0) {
        fail(2775);
        return;
    }
    m_time->setText(wText(2778));
}

void Widget_Device_Online_Add::ShowpassWord()
{
    if (m_password->echoMode() == QLineEdit::Password) {
        m_password->setEchoMode(QLineEdit::Normal);
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Visible"))));
    } else if (m_password->echoMode() == QLineEdit::Normal) {
        m_password->setEchoMode(QLineEdit::Password);
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
    }
}

void Widget_Device_Online_Add::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        AddOnlineDevice();
    event->ignore();
}
