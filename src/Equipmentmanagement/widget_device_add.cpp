#include "widget_device_add.h"

#include "deviceiteminfo.h"
#include "devicelogintype.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydtreeenv.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Login-status text of each connection status (index = status 0-21; 12 is
// the lock count-down).
constexpr int kAddDialogStatusTexts[] = {66,  68,  67, 63,  298, 302, 313,  64,   287,  301,
                                95,  125, -1, 169, 171, 1693, 1745, 1749, 1750, 2031, 3507, 1802};

// Login types 6 and 7 are the maker's SDK in OEM dress.
int familyOf(int loginType) { return loginType == 6 || loginType == 7 ? 0 : loginType; }

constexpr int kOnvifFamily = 3;
constexpr int kBasicAuthText = 3477;
// A device reached by its address needs a port: 0 reaches nothing.
constexpr int kEnterPortText = 3514;

// Default ports by port type (HTTP, HTTPS, media), with the customer builds'
// alternatives.
constexpr int kHttpPort = 80, kHttpPortAddAndOpen = 85, kHttpsPort = 443, kMediaPort = 9000,
              kMediaPortAlternative = 9555;

} // namespace

Widget_Device_Add::Widget_Device_Add(DeviceIteminfo *record, QWidget *parent)
    : Widget_DialogBase(record, parent)
    , m_record(record ? record : new DeviceIteminfo(true))
    , m_editMode(record ? 1 : 0)
    , m_storedPasswordUntouched(record == nullptr)
{
    buildForm();
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    m_pComPortType->hide();
    m_LabPortType->hide();
    m_ChePortType->hide();
    if (!m_editMode) {
        if (sw.addAndOpen) {
            m_pLoginType->setCurrentIndex(1);
            m_pAgreementType->setEnabled(false);
            labIp->setText(languageText(580));
        }
        gridLayout->setRowStretch(8, 0);
        labLoginStatus->hide();
        m_pDevLoginStatus->hide();
    } else {
        fillForEdit();
    }
    m_countDownTimer = new QTimer(this);
    m_countDownTimer->setInterval(1000);
    connect(m_countDownTimer, &QTimer::timeout, this, &Widget_Device_Add::ShowCountDown);
}

Widget_Device_Add::~Widget_Device_Add()
{
    if (m_lockTimer && m_lockTimer->isActive()) {
        qDebug() << "Widget_Device_Add::~Widget_Device_Add" << "stop";
        m_lockTimer->stop();
    }
    // A record made for an addition that never left the dialog is ours.
    if (!m_editMode && !m_addSignalSent && !m_handedOut)
        delete m_record;
}

void Widget_Device_Add::buildForm()
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    setMinimumSize(470, 460);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(stackedWidget);
    auto *page = new QWidget(stackedWidget);
    page->setObjectName(QStringLiteral("addDevWidget"));
    stackedWidget->addWidget(page);
    gridLayout = new QGridLayout(page);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    auto label = [page](const char *name, int text) {
        auto *l = new QLabel(text >= 0 ? languageText(text) : QString(), page);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [page](const char *name) {
        auto *e = new ydBaseLineEdit(page);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    labDevice = label("labDevice", 564);
    labLogin = label("labLogin", 566);
    labIp = label("labIp", 565);
    labAgreenment = label("labAgreenment", 571);
    m_LabPortType = label("m_LabPortType", -1);
    m_LabPortType->setText(QStringLiteral("Port Type:"));
    labPort = label("labPort", 2030);
    labUser = label("labUser", 752);
    labPwd = label("labPwd", 572);
    labLoginStatus = label("labLoginStatus", 722);

    m_pDeviceName = edit("m_pDeviceName");
    m_pLoginType = new YdXPComboBox(page);
    m_pLoginType->setObjectName(QStringLiteral("m_pLoginType"));
    m_pLoginType->addItem(languageText(736));
    m_pLoginType->addItem(languageText(563));
    m_pIpAddress = edit("m_pIpAddress");
    m_pAgreementType = new YdXPComboBox(page);
    m_pAgreementType->setObjectName(QStringLiteral("m_pAgreementType"));
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    m_pAgreementType->addItem(languageText(567), 0);
    if (sw.oemVariants) {
        m_pAgreementType->addItem(sw.oemCaption6, 6);
        m_pAgreementType->addItem(sw.oemCaption7, 7);
    }
    if (!sw.addAndOpen && !sw.hideOtherVendors) {
        m_pAgreementType->addItem(languageText(568), 1);
        m_pAgreementType->addItem(languageText(569), 2);
    }
    if (!sw.noOnvif)
        m_pAgreementType->addItem(languageText(570), 3);
    m_pAgreementType->setCurrentIndex(0);

    m_ChePortType = new QCheckBox(page);
    m_ChePortType->setObjectName(QStringLiteral("m_ChePortType"));
    m_ChePortType->setMaximumWidth(15);
    m_pComPortType = new YdXPComboBox(page);
    m_pComPortType->setObjectName(QStringLiteral("m_pComPortType"));
    m_pComPortType->setMinimumWidth(100);
    m_pComPortType->addItem(QStringLiteral("Http"), 0);
    m_pComPortType->addItem(QStringLiteral("Https"), 1);
    m_pComPortType->addItem(QStringLiteral("Media"), 2);
    auto *portTypeRow = new QHBoxLayout;
    portTypeRow->addWidget(m_ChePortType);
    portTypeRow->addWidget(m_pComPortType);
    portTypeRow->addStretch();

    m_pPort = edit("m_pPort");
    m_pPort->setValidator(new QIntValidator(0, 65535, m_pPort));
    m_pUserName = edit("m_pUserName");
    m_plinepassword = new ydLineEdit(page);
    m_plinepassword->setObjectName(QStringLiteral("m_plinepassword"));
    m_plinepassword->setEchoMode(QLineEdit::Password);
    m_showHide = new QAction(QIcon(imagePath(QStringLiteral("login/Invisible"))), QString(), m_plinepassword);
    m_plinepassword->addAction(m_showHide, QLineEdit::TrailingPosition);
    m_pDevLoginStatus = new QLabel(page);
    m_pDevLoginStatus->setObjectName(QStringLiteral("m_pDevLoginStatus"));
    m_pDevLoginStatus->setMinimumHeight(70);
    m_pDevLoginStatus->setWordWrap(true);

    const QList<QPair<QLabel *, QWidget *>> rows{{labDevice, m_pDeviceName},   {labLogin, m_pLoginType},
                                                 {labIp, m_pIpAddress},        {labAgreenment, m_pAgreementType},
                                                 {m_LabPortType, nullptr},     {labPort, m_pPort},
                                                 {labUser, m_pUserName},       {labPwd, m_plinepassword},
                                                 {labLoginStatus, m_pDevLoginStatus}};
    for (int r = 0; r < rows.size(); ++r) {
        gridLayout->addWidget(rows[r].first, r, 0);
        if (rows[r].second)
            gridLayout->addWidget(rows[r].second, r, 2);
    }
    gridLayout->addLayout(portTypeRow, 4, 2);
    gridLayout->setRowStretch(8, 1);
    // ONVIF cameras only: Basic would send the password in clear over the
    // camera's plain links, so it is answered only when asked for here.
    m_CheBasicAuth = new QCheckBox(languageText(kBasicAuthText), page);
    m_CheBasicAuth->setObjectName(QStringLiteral("m_CheBasicAuth"));
    m_CheBasicAuth->setVisible(false);
    gridLayout->addWidget(m_CheBasicAuth, 9, 0, 1, 3);

    m_labtime = new QLabel(page);
    m_labtime->setObjectName(QStringLiteral("m_labtime"));
    m_labtime->setWordWrap(true);
    m_pAddDevice = new QPushButton(languageText(m_editMode ? 2112 : 720), page);
    m_pCancel = new QPushButton(languageText(28), page);
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding));
    for (QPushButton *b : {m_pAddDevice, m_pCancel}) {
        b->setMinimumSize(75, 25);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding));
    gridLayout->addWidget(m_labtime, 10, 0);
    gridLayout->addLayout(buttons, 10, 1, 1, 2);

    setTabOrder(m_pDeviceName, m_pLoginType);
    setTabOrder(m_pLoginType, m_pIpAddress);
    setTabOrder(m_pIpAddress, m_pAgreementType);
    setTabOrder(m_pAgreementType, m_pPort);
    setTabOrder(m_pPort, m_pUserName);
    setTabOrder(m_pUserName, m_plinepassword);
    setTabOrder(m_plinepassword, m_pAddDevice);
    setTabOrder(m_pAddDevice, m_pCancel);

    m_pUserName->installEventFilter(this);
    connect(m_pAddDevice, &QPushButton::clicked, this, &Widget_Device_Add::addDevice);
    connect(m_pCancel, &QPushButton::clicked, this, &Widget_Device_Add::Canceladd);
    connect(m_showHide, &QAction::triggered, this, &Widget_Device_Add::ShowpassWord);
    connect(m_pLoginType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Widget_Device_Add::ModifyLoginType);
    connect(m_pAgreementType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Widget_Device_Add::ModifyAgreementType);
    connect(m_plinepassword, &QLineEdit::textEdited, this, &Widget_Device_Add::OnDevicePwdEdit);
    connect(m_pComPortType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Widget_Device_Add::changePortLabText);
    connect(m_ChePortType, &QCheckBox::clicked, this, &Widget_Device_Add::onPortTypeBoxClicked);
}

void Widget_Device_Add::fillForEdit()
{
    DeviceIteminfo *d = m_record;
    m_pComPortType->setFixedHeight(35);
    m_LabPortType->setFixedHeight(35);
    {
        const QSignalBlocker block(m_pComPortType);
        m_pComPortType->setCurrentIndex(d->m_loginPortType >= 0 && d->m_loginPortType < m_pComPortType->count()
                                            ? d->m_loginPortType
                                            : 0);
    }
    m_ChePortType->setChecked(d->m_checkSelPortType);
    m_CheBasicAuth->setChecked(d->m_basicAuthAllowed);
    m_CheBasicAuth->setVisible(familyOf(d->m_loginType) == kOnvifFamily);
    m_pDeviceName->setText(d->m_name);
    {
        const QSignalBlocker a(m_pLoginType), b(m_pAgreementType);
        if (d->m_p2pType != 0) {
            m_pLoginType->setCurrentIndex(1);
            m_pIpAddress->setText(d->m_p2pId);
            m_pAgreementType->setEnabled(false);
        } else {
            m_pLoginType->setCurrentIndex(0);
            m_pIpAddress->setText(d->m_address);
        }
        const int item = m_pAgreementType->findData(d->m_loginType);
        if (item >= 0)
            m_pAgreementType->setCurrentIndex(item);
    }
    m_pPort->setText(QString::number(d->m_port));
    m_pUserName->setText(d->m_user);
    m_plinepassword->setText(d->m_password);
    // The stored password cannot be revealed.
    m_showHide->setVisible(false);
    labIp->setText(languageText(m_pLoginType->currentIndex() != 0 ? 580 : 565));
    const int family = familyOf(d->m_loginType);
    if (family == 3) {
        labPort->setText(languageText(2030));
    } else if (family != 0) {
        labPort->setText(languageText(1753));
    } else {
        m_pComPortType->setVisible(d->m_checkSelPortType);
        m_LabPortType->show();
        m_ChePortType->show();
        labPort->setText(languageText(portLabelText(d->m_loginPortType)));
    }
    showStatus();
}

int Widget_Device_Add::portLabelText(int portType) const
{
    switch (portType) {
    case 0: return 2030;
    case 1: return 2604;
    case 2: return 582;
    default: return 1753;
    }
}

void Widget_Device_Add::showStatus()
{
    if (m_lockTimer && m_lockTimer->isActive())
        return;
    const int status = m_record->m_connStatus;
    if (status == DevConnStatus::AddressLocked) {
        m_record->stopDevLockTimedown();
        if (!m_lockTimer) {
            m_lockTimer = new QTimer(this);
            m_lockTimer->setInterval(1000);
            connect(m_lockTimer, &QTimer::timeout, this, &Widget_Device_Add::lockTick);
        }
        m_lockTimer->start();
        return;
    }
    const int n = int(sizeof kAddDialogStatusTexts / sizeof kAddDialogStatusTexts[0]);
    m_pDevLoginStatus->setText(languageText(status >= 0 && status < n ? kAddDialogStatusTexts[status] : 1006));
}

void Widget_Device_Add::lockTick()
{
    m_pDevLoginStatus->setText(languageText(1192).arg(m_record->m_loginLimitCount, m_record->m_lockSeconds));
    const int left = m_record->m_lockSeconds.toInt();
    qDebug() << "Widget_Device_Add lock seconds left" << left;
    if (left <= 0)
        m_lockTimer->stop();
    else
        m_record->m_lockSeconds = QString::number(left - 1);
}

void Widget_Device_Add::focusNameField()
{
    m_pDeviceName->setFocus();
}

void Widget_Device_Add::Canceladd()
{
    emit doneRequest(-1, nullptr);
}

void Widget_Device_Add::ShowpassWord()
{
    if (m_plinepassword->echoMode() == QLineEdit::Password) {
        m_plinepassword->setEchoMode(QLineEdit::Normal);
        m_showHide->setIcon(QIcon(imagePath(QStringLiteral("login/Visible"))));
    } else if (m_plinepassword->echoMode() == QLineEdit::Normal) {
        m_plinepassword->setEchoMode(QLineEdit::Password);
        m_showHide->setIcon(QIcon(imagePath(QStringLiteral("login/Invisible"))));
    }
}

void Widget_Device_Add::OnDevicePwdEdit(QString str)
{
    if (!m_storedPasswordUntouched) {
        // The first edit of a stored password replaces all of it: the key
        // just typed stays, a deletion empties the field.
        m_storedPasswordUntouched = true;
        const QString stored = m_record->m_password;
        const int cursor = m_plinepassword->cursorPosition();
        const QString typed = str.size() > stored.size() && cursor > 0 ? str.mid(cursor - 1, 1) : QString();
        m_plinepassword->setText(typed);
    }
    m_showHide->setVisible(true);
}

void Widget_Device_Add::ModifyLoginType(int index)
{
    if (index != 0) {
        if (m_editMode)
            m_pIpAddress->setText(m_record->m_p2pId);
        labIp->setText(languageText(580));
        if (familyOf(m_pAgreementType->currentData().toInt()) != 0)
            m_pAgreementType->setCurrentIndex(0);
        m_pAgreementType->setEnabled(false);
    } else {
        if (m_editMode) {
            m_pIpAddress->setText(m_record->m_address);
            const int item = m_pAgreementType->findData(m_record->m_loginType);
            if (item >= 0)
                m_pAgreementType->setCurrentIndex(item);
        }
        labIp->setText(languageText(565));
        m_pAgreementType->setEnabled(true);
    }
}

int Widget_Device_Add::selectedFamily() const
{
    return familyOf(m_pAgreementType->currentData().toInt());
}

void Widget_Device_Add::ModifyAgreementType(int)
{
    const int family = selectedFamily();
    if (family == 3)
        labPort->setText(languageText(2030));
    else if (family != 0)
        labPort->setText(languageText(1753));
    else
        labPort->setText(languageText(m_ChePortType->isChecked() ? portLabelText(m_pComPortType->currentData().toInt())
                                                                 : 2030));
    m_CheBasicAuth->setVisible(family == kOnvifFamily);
    const bool portTypes = m_editMode && family == 0;
    m_ChePortType->setVisible(portTypes);
    m_LabPortType->setVisible(portTypes);
    m_pComPortType->setVisible(portTypes && m_ChePortType->isChecked());
}

void Widget_Device_Add::onPortTypeBoxClicked(bool checked)
{
    m_pComPortType->setVisible(checked);
    labPort->setText(languageText(checked ? portLabelText(m_pComPortType->currentData().toInt()) : 2030));
}

void Widget_Device_Add::changePortLabText(int index)
{
    const int type = m_pComPortType->itemData(index).toInt();
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    const int http = sw.addAndOpen ? kHttpPortAddAndOpen : kHttpPort;
    int port = http;
    switch (type) {
    case 1: port = kHttpsPort; break;
    case 2: port = sw.alternativeMediaPort ? kMediaPortAlternative : kMediaPort; break;
    default: break;
    }
    labPort->setText(languageText(portLabelText(type)));
    m_pPort->setText(QString::number(port));
}

bool Widget_Device_Add::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pUserName && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        m_plinepassword->setFocus();
        m_plinepassword->setCursorPosition(m_plinepassword->text().size());
        return true;
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

void Widget_Device_Add::hint(QWidget *field, const QString &text)
{
    field->setFocus();
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), text, field);
}

bool Widget_Device_Add::checkAndStore()
{
    const bool addAndOpen = YdTreeEnv::switches().addAndOpen;
    const qint64 ownId = !m_editMode && !addAndOpen ? -1 : m_record->m_id;
    const QString name = m_pDeviceName->text();
    if (name.isEmpty()) {
        hint(m_pDeviceName, languageText(573));
        return false;
    }
    if (m_pIpAddress->text().isEmpty()) {
        hint(m_pIpAddress, languageText(574));
        return false;
    }
    if (m_pUserName->text().isEmpty()) {
        hint(m_pUserName, languageText(576));
        return false;
    }
    if (name.contains(QLatin1Char('\''))) {
        YdTreeEnv::instance()->showToast(languageText(577), false);
        return false;
    }
    YdEquipmentModel *list = YdEquipmentModel::instance();
    const quint64 excluded = ownId < 0 ? 0 : quint64(ownId);
    if (list && list->nameInUse(excluded, name)) {
        hint(m_pDeviceName, languageText(578));
        return false;
    }
    QString address = m_pIpAddress->text().trimmed();
    if (m_pAgreementType->currentData().toInt() == 3) {
        bool valid = address.contains(QLatin1Char('.'));
        const QStringList parts = address.split(QLatin1Char('.'));
        valid = valid && parts.size() == 4;
        for (const QString &p : parts) {
            // A part that does not read as a number reads as 0; a number too
            // large to read is still above 255.
            bool number = false;
            const qlonglong v = p.toLongLong(&number);
            const bool digitsOnly =
                std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('-'); });
            valid = valid && !p.isEmpty() && (number ? v >= 0 && v <= 255 : !digitsOnly);
        }
        if (!valid) {
            YdTreeEnv::instance()->showToast(languageText(2339), false);
            return false;
        }
    }
    const quint16 port = quint16(m_pPort->text().toInt());
    const QString ddns = DeviceRecordEnv::config().defaultDdnsServer;
    int kind = 0;
    if (m_pLoginType->currentIndex() == 1) {
        bool isAddress = true;
        setDeviceLoginType(isAddress, kind, address);
    }
    QString newAddress = m_record->m_address, newP2pId;
    QString owner;
    if (kind == 0 && port == 0) {
        hint(m_pPort, languageText(kEnterPortText));
        return false;
    }
    if (kind == 0) {
        newAddress = address;
        if (list && list->addressInUse(excluded, m_record->normalizedAddress(address), port, owner)) {
            hint(m_pIpAddress, owner + languageText(579));
            return false;
        }
    } else {
        newP2pId = address;
        if (list && list->p2pIdInUse(excluded, address, owner)) {
            hint(m_pIpAddress, owner + languageText(579));
            return false;
        }
    }

    DeviceIteminfo *d = m_record;
    m_nameChanged = name != d->m_name;
    d->m_loginType = m_pAgreementType->currentData().toInt();
    d->m_agreementText = m_pAgreementType->currentText();
    d->m_basicAuthAllowed = familyOf(d->m_loginType) == kOnvifFamily && m_CheBasicAuth->isChecked();
    if (m_editMode && familyOf(d->m_loginType) == 0) {
        const int portType = m_pComPortType->currentData().toInt();
        if (m_ChePortType->isChecked()) {
            if (portType == 2)
                d->m_mediaPort = port;
            else
                d->m_webPort = port;
        }
        d->m_checkSelPortType = m_ChePortType->isChecked();
        d->m_loginPortType = portType;
    }
    d->m_ddnsServer = ddns;
    d->m_equipmentType.clear();
    d->m_name = name;
    d->m_p2pType = kind;
    d->m_address = newAddress;
    d->m_p2pId = newP2pId;
    d->m_port = port;
    d->m_user = m_pUserName->text();
    d->m_password = m_plinepassword->text();
    d->m_hasP2pId = kind != 0;
    d->m_checked = false;
    d->m_firstLoginPending = false;
    d->m_loggedIn = false;
    return true;
}

void Widget_Device_Add::addDevice()
{
    if (!checkAndStore())
        return;
    if (!YdTreeEnv::switches().addAndOpen || m_editMode) {
        m_handedOut = true;
        emit doneRequest(1, m_record);
        return;
    }
    // The add-and-open build proves the login before the dialog closes.
    m_countDown = kLoginWaitSeconds;
    m_labtime->setText(languageText(2778));
    m_pAddDevice->setEnabled(false);
    m_countDownTimer->start();
    connect(m_record, &DeviceIteminfo::webConnectstatus, this, &Widget_Device_Add::RevDevStatus,
            Qt::UniqueConnection);
    // A record the database refused is deleted by the page, which names it
    // to the operator: the wait ends then, and nothing of it is touched
    // afterwards.
    connect(m_record, &QObject::destroyed, this, [this] {
        if (m_countDownTimer->isActive())
            endLoginCheck(-1);
    });
    m_addSignalSent = true;
    emit SendAddDevSig(m_record);
}

void Widget_Device_Add::endLoginCheck(int result)
{
    m_countDownTimer->stop();
    if (m_record)
        disconnect(m_record, nullptr, this, nullptr);
    emit doneRequest(result, nullptr);
}

void Widget_Device_Add::ShowCountDown()
{
    if (--m_countDown <= 0) {
        YdTreeEnv::instance()->showToast(languageText(2775), false);
        endLoginCheck(-1);
        return;
    }
    m_labtime->setText(languageText(2778));
}

void Widget_Device_Add::RevDevStatus(int)
{
    if (!m_record)
        return;
    if (m_record->isOnline()) {
        endLoginCheck(0);
        return;
    }
    const QString failure = m_record->failureText();
    if (failure.isEmpty())
        return;
    YdTreeEnv::instance()->showToast(languageText(failure == languageText(1693) ? 1693 : 2775), false);
    endLoginCheck(-1);
}
