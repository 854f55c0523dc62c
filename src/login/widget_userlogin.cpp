#include "widget_userlogin.h"

#include "accountpassword.h"
#include "cipherruleadapter.h"
#include "device_login_mode.h"
#include "devicelogintarget.h"
#include "language_text.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "skin_paths.h"
#include "widget_changepwd.h"
#include "widget_resetpwd.h"
#include "ydaccounttablemodel.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
QString linkText(int text)
{
    return QStringLiteral("<style>a {text-decoration: }</style><a href=\"#\" style=\"color:#981b2f\">%1</a>")
        .arg(languageText(text).toHtmlEscaped());
}
} // namespace

QString Widget_UserLogin::rememberedPlaceholder() { return QString(8, QChar(0x2022)); }

QString Widget_UserLogin::typedOver(const QString &before, const QString &after)
{
    // What the edit put in: `after` less the longest part it shares with
    // `before` at its start and at its end (the end not reaching into the
    // start), so a character typed amid the old text or over a selection is
    // found as well as one typed at the end.
    const int shorter = qMin(before.size(), after.size());
    int head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    int tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    return after.mid(head, after.size() - head - tail);
}

QString Widget_UserLogin::wrapButtonText(const QString &text, const QFontMetrics &metrics, int width)
{
    if (text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(text) <= width)
        return text;
    const int middle = text.size() / 2;
    // A word is broken only when the text has no space to break at.
    int at = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') && (at < 0 || qAbs(i - middle) < qAbs(at - middle)))
            at = i;
    if (at < 0)
        return text.left(middle) + QLatin1Char('\n') + text.mid(middle);
    return text.left(at) + QLatin1Char('\n') + text.mid(at + 1);
}

void Widget_UserLogin::addFieldIcon(QLineEdit *field, const char *picture)
{
    field->addAction(QIcon(imagePath(QLatin1String(picture), true, QStringLiteral("svg"))), QLineEdit::LeadingPosition);
}

void Widget_UserLogin::wrapPageButtons()
{
    // Measured in the look the skin gives the buttons, at the width the
    // frame leaves them (its 240 pixels less the side margins).
    for (QPushButton *b : {m_LBtnAcountLogin, m_LBtnDeviceLogin}) {
        b->ensurePolished();
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = QRect(QPoint(0, 0), b->minimumSize());
        const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        b->setText(wrapButtonText(b->text(), b->fontMetrics(), room));
    }
}

Widget_UserLogin::Widget_UserLogin(QWidget *parent, int switching) : Widget_DialogBase(parent), m_switching(switching)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(720, 480);
    setMinimumSize(720, 480);
    setMaximumSize(16777215, 480);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("LoginFrame"));
    frame->setMinimumWidth(240);
    auto *fl = new QVBoxLayout(frame);
    auto *logo = new QLabel(frame);
    logo->setMinimumSize(240, 128);
    logo->setPixmap(QPixmap(imagePath(QStringLiteral("login/Logo"), true, QStringLiteral("png"))));
    fl->addWidget(logo);
    m_LBtnAcountLogin = new QPushButton(languageText(882), frame);
    m_LBtnDeviceLogin = new QPushButton(languageText(883), frame);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(34, 0, 34, 0);
    buttonColumn->setSpacing(24);
    for (QPushButton *b : {m_LBtnAcountLogin, m_LBtnDeviceLogin}) {
        b->setMinimumSize(172, 40);
        b->setObjectName(QStringLiteral("LBtnLogin"));
        buttonColumn->addWidget(b);
    }
    fl->addLayout(buttonColumn);
    auto *bottom = new QLabel(languageText(886), frame);
    bottom->setStyleSheet(QStringLiteral("font:bold 12px;\ncolor:white;"));
    bottom->setAlignment(Qt::AlignCenter);
    fl->addWidget(bottom);
    grid->addWidget(frame, 0, 0);

    auto *right = new QVBoxLayout;
    m_pBtnClose = new YdClientSvgPushBtn(this);
    m_pBtnClose->setFixedSize(40, 40);
    m_pBtnClose->setImage(imagePath(QStringLiteral("login/Close")), QString(), 4, 2);
    m_pBtnClose->setToolTip(languageText(42));
    right->addWidget(m_pBtnClose, 0, Qt::AlignRight);
    loginStackedWidget = new QStackedWidget(this);
    right->addWidget(loginStackedWidget);
    grid->addLayout(right, 0, 1);

    // Page 0: account login.
    auto *p0 = new QWidget;
    p0->setObjectName(QStringLiteral("page_3"));
    auto *v0 = new QVBoxLayout(p0);
    v0->setSpacing(25);
    v0->setContentsMargins(100, 0, 100, 40);
    auto *title0 = new QLabel(languageText(882), p0);
    title0->setObjectName(QStringLiteral("LabLogin"));
    title0->setAlignment(Qt::AlignCenter);
    m_EdtAccountName = new YdComboBox(p0);
    m_EdtAccountName->setEditable(true);
    m_EdtAccountName->setDuplicatesEnabled(true);
    m_EdtAccountName->setMinimumSize(280, 46);
    m_EdtAccountName->lineEdit()->setPlaceholderText(languageText(300));
    addFieldIcon(m_EdtAccountName->lineEdit(), "login/User");
    m_EdtAccountPwd = new ydLineEdit(p0);
    m_EdtAccountPwd->setMinimumSize(280, 46);
    m_EdtAccountPwd->setEchoMode(QLineEdit::Password);
    m_EdtAccountPwd->setPlaceholderText(languageText(174));
    addFieldIcon(m_EdtAccountPwd, "login/Password");
    m_accountEye = m_EdtAccountPwd->addAction(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))),
                                              QLineEdit::TrailingPosition);
    m_accountEye->setVisible(false);
    m_pLabTips = new QLabel(p0);
    m_pLabTips->setWordWrap(true);
    m_pLabTips->setObjectName(QStringLiteral("LabelRedTip"));
    m_pChkRememberPwd = new QCheckBox(languageText(884), p0);
    m_pChkAutoLogin = new QCheckBox(languageText(885), p0);
    m_pBtnAccountLogin = new QPushButton(languageText(2160), p0);
    m_pBtnAccountLogin->setMinimumSize(280, 36);
    m_LabForgotPwd = new QLabel(linkText(887), p0);
    for (QWidget *w : {static_cast<QWidget *>(title0), static_cast<QWidget *>(m_EdtAccountName),
                       static_cast<QWidget *>(m_EdtAccountPwd), static_cast<QWidget *>(m_pLabTips)})
        v0->addWidget(w);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_pChkRememberPwd);
    checks->addWidget(m_pChkAutoLogin);
    v0->addLayout(checks);
    v0->addWidget(m_pBtnAccountLogin);
    v0->addWidget(m_LabForgotPwd);
    loginStackedWidget->addWidget(p0);

    // Page 1: device login.
    auto *p1 = new QWidget;
    p1->setObjectName(QStringLiteral("page_4"));
    auto *v1 = new QVBoxLayout(p1);
    auto *title1 = new QLabel(languageText(883), p1);
    title1->setObjectName(QStringLiteral("LabLogin"));
    m_EdtDeviceIP = new YdComboBox(p1);
    m_EdtDeviceIP->setEditable(true);
    m_EdtDeviceIP->setMinimumSize(280, 42);
    m_EdtDeviceIP->lineEdit()->setPlaceholderText(languageText(65));
    addFieldIcon(m_EdtDeviceIP->lineEdit(), "login/Device");
    m_EdtDevicePort = new ydBaseLineEdit(p1);
    m_EdtDevicePort->setPlaceholderText(languageText(726));
    addFieldIcon(m_EdtDevicePort, "login/Port");
    m_EdtDevicePort->setValidator(new QIntValidator(0, 65535, m_EdtDevicePort));
    m_EdtDeviceName = new ydBaseLineEdit(p1);
    m_EdtDeviceName->setPlaceholderText(languageText(300));
    addFieldIcon(m_EdtDeviceName, "login/User");
    m_EdtDevicePwd = new ydLineEdit(p1);
    m_EdtDevicePwd->setEchoMode(QLineEdit::Password);
    m_EdtDevicePwd->setPlaceholderText(languageText(174));
    addFieldIcon(m_EdtDevicePwd, "login/Password");
    m_deviceEye = m_EdtDevicePwd->addAction(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))),
                                            QLineEdit::TrailingPosition);
    m_pChkRemeber = new QCheckBox(languageText(884), p1);
    m_pLabDevTips = new QLabel(p1);
    m_pLabDevTips->setWordWrap(true);
    m_pLabDevTips->setObjectName(QStringLiteral("LabelRedTip"));
    m_pBtnDeviceLogin = new QPushButton(languageText(2160), p1);
    m_pBtnDeviceLogin->setMinimumSize(280, 36);
    m_pLabRecoverPwd = new QLabel(linkText(1759), p1);
    m_pLabRecoverPwd->hide();
    for (QWidget *w : {static_cast<QWidget *>(title1), static_cast<QWidget *>(m_EdtDeviceIP),
                       static_cast<QWidget *>(m_EdtDevicePort), static_cast<QWidget *>(m_EdtDeviceName),
                       static_cast<QWidget *>(m_EdtDevicePwd), static_cast<QWidget *>(m_pChkRemeber),
                       static_cast<QWidget *>(m_pLabDevTips), static_cast<QWidget *>(m_pBtnDeviceLogin),
                       static_cast<QWidget *>(m_pLabRecoverPwd)}) {
        w->setMinimumWidth(280);
        v1->addWidget(w);
    }
    loginStackedWidget->addWidget(p1);

    // Page 2: a new password for the device.
    m_changePwd = new widget_ChangePwd;
    loginStackedWidget->addWidget(m_changePwd);
    m_ruleView = new ydlogin::CipherRuleAdapter(m_rule);

    m_dotTimer = new QTimer(this);
    m_dotTimer->setInterval(500);
    m_loginTimer = new QTimer(this);
    m_loginTimer->setInterval(60000);
    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(1000);

    for (QCheckBox *c : {m_pChkRememberPwd, m_pChkAutoLogin, m_pChkRemeber})
        c->setObjectName(QStringLiteral("HeadercheckBox"));
    m_pBtnAccountLogin->setObjectName(QStringLiteral("LoginBtn"));
    m_pBtnDeviceLogin->setObjectName(QStringLiteral("LoginBtn"));
    wrapPageButtons();

    const LoginSettings &cfg = LoginContext::instance().settings();
    loginStackedWidget->setCurrentIndex(cfg.completeVersion ? 0 : 1);
    const bool pageButtons = !(m_switching || !cfg.completeVersion || cfg.alternative);
    m_LBtnAcountLogin->setVisible(pageButtons);
    m_LBtnDeviceLogin->setVisible(pageButtons);

    YdUserTable t;
    m_userList = t.getAllUsers();
    if (const YdUser *cur = LoginContext::instance().currentUser())
        m_selectedUser = new YdUser(*cur);

    connect(m_pBtnAccountLogin, &QPushButton::clicked, this, &Widget_UserLogin::loginResponse);
    connect(m_pBtnDeviceLogin, &QPushButton::clicked, this, &Widget_UserLogin::loginResponse);
    connect(m_pBtnClose, &QPushButton::clicked, this, &Widget_UserLogin::cancelResponse);
    connect(m_LabForgotPwd, &QLabel::linkActivated, this, &Widget_UserLogin::openUrl);
    connect(m_LBtnAcountLogin, &QPushButton::clicked, this, &Widget_UserLogin::OnLoginTypeChange);
    connect(m_LBtnDeviceLogin, &QPushButton::clicked, this, &Widget_UserLogin::OnLoginTypeChange);
    connect(m_accountEye, &QAction::triggered, this, &Widget_UserLogin::ShowpassWord);
    connect(m_deviceEye, &QAction::triggered, this, &Widget_UserLogin::ShowpassWord);
    connect(m_EdtAccountName->lineEdit(), &QLineEdit::textEdited, this, &Widget_UserLogin::OnAccountNameChange);
    connect(m_EdtAccountPwd, &QLineEdit::textEdited, this, &Widget_UserLogin::OnAccountPwdEdit);
    connect(m_EdtAccountName, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_UserLogin::OnUserComboxIndexChange);
    connect(m_pChkAutoLogin, &QCheckBox::stateChanged, this, [this](int s) {
        if (s == Qt::Checked)
            m_pChkRememberPwd->setChecked(true);
    });
    m_EdtAccountName->installEventFilter(this);
    m_EdtAccountName->lineEdit()->installEventFilter(this);
    m_EdtDeviceName->installEventFilter(this);

    // Device page.
    connect(m_EdtDeviceIP, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_UserLogin::OnDevComboxIndexChange);
    connect(m_EdtDeviceIP, &YdComboBox::removeItemReq, this, &Widget_UserLogin::removeItemRspForDev);
    // Another address: a recovery asked of the previous device is no longer
    // this page's; its late answers open nothing.
    connect(m_EdtDeviceIP, &QComboBox::currentTextChanged, this, [this] {
        m_pLabRecoverPwd->hide();
        forgetRecovery();
    });
    connect(m_EdtDevicePwd, &QLineEdit::textEdited, this, &Widget_UserLogin::OnDevicePwdChange);
    connect(m_dotTimer, &QTimer::timeout, this, &Widget_UserLogin::OnTimeOut);
    connect(m_loginTimer, &QTimer::timeout, this, [this] { OnLoginTimeOut(false); });
    connect(m_countdownTimer, &QTimer::timeout, this, &Widget_UserLogin::OnCountdownTick);
    connect(this, &Widget_UserLogin::sendStopGetP2PID, this, &Widget_UserLogin::stopGetP2P, Qt::QueuedConnection);
    connect(this, &Widget_UserLogin::newP2pIdReceived, this, &Widget_UserLogin::recvNewP2pId, Qt::QueuedConnection);
    connect(m_pLabRecoverPwd, &QLabel::linkActivated, this, &Widget_UserLogin::OnRecoverPwdClicked);
    connect(m_changePwd, &widget_ChangePwd::encryChangePwd, this, &Widget_UserLogin::recvEncryPwdChange);
    connect(m_changePwd, &widget_ChangePwd::changePwd, this, &Widget_UserLogin::recieveChangepwd);
    m_loginItem = LoginContext::instance().deviceLoginTarget();
    if (m_loginItem) {
        connect(m_loginItem, &ydlogin::DeviceLoginTarget::initPasswordRequested, this,
                &Widget_UserLogin::encMivraInitPasswordApi);
        connect(m_loginItem, &ydlogin::DeviceLoginTarget::loginCancelled, this, &Widget_UserLogin::OnDevLoginCancel);
        connect(m_loginItem, &ydlogin::DeviceLoginTarget::httpReply, this, &Widget_UserLogin::onHttpReply);
        connect(m_loginItem, &ydlogin::DeviceLoginTarget::paramRead, this, &Widget_UserLogin::recvParamRead);
        connect(m_loginItem, &ydlogin::DeviceLoginTarget::paramWritten, this, &Widget_UserLogin::recvParamWritten);
    }
    fillLists();
}

Widget_UserLogin::~Widget_UserLogin()
{
    // No exchange result may arrive for a deleted window.
    stopGetP2P();
    if (m_changePwd)
        m_changePwd->setPasswordRule(nullptr);
    delete m_ruleView;
    qDeleteAll(m_userList);
    delete m_selectedUser;
}

void Widget_UserLogin::setPage(bool device)
{
    if (device)
        loginStackedWidget->setCurrentIndex(1);
}

void Widget_UserLogin::setRememberPwdVisible(bool visible) { m_pChkRememberPwd->setVisible(visible); }

void Widget_UserLogin::focusInput() { m_EdtAccountName->setFocus(Qt::OtherFocusReason); }

void Widget_UserLogin::setSelectedUser(YdUser *u)
{
    if (u == m_selectedUser)
        return;
    delete m_selectedUser;
    m_selectedUser = u;
}

void Widget_UserLogin::applySelectedUser()
{
    m_settingText = true;
    if (!m_selectedUser) {
        m_pChkRememberPwd->setChecked(false);
        m_EdtAccountPwd->clear();
    } else if (!m_selectedUser->RememberPwd) {
        m_pChkRememberPwd->setChecked(false);
        m_EdtAccountName->setEditText(m_selectedUser->Name);
        m_EdtAccountPwd->clear();
    } else {
        m_pChkRememberPwd->setChecked(true);
        m_EdtAccountName->setEditText(m_selectedUser->Name);
        m_EdtAccountPwd->setText(rememberedPlaceholder());
        m_accountEye->setVisible(false);
        m_accountEye->setIcon(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))));
        m_EdtAccountPwd->setEchoMode(QLineEdit::Password);
        m_accountPwdEdited = false;
    }
    m_settingText = false;
}

void Widget_UserLogin::fillLists()
{
    applySelectedUser();
    fillDeviceList();
    m_EdtAccountName->blockSignals(true);
    int selected = -1;
    for (int i = 0; i < m_userList.size(); ++i) {
        m_EdtAccountName->addItem(m_userList[i]->Name, i, false);
        if (m_selectedUser && m_userList[i]->Name == m_selectedUser->Name)
            selected = i;
    }
    m_EdtAccountName->setCurrentIndex(-1);
    m_EdtAccountName->blockSignals(false);
    if (!m_userList.isEmpty())
        m_EdtAccountName->setCurrentItem(selected < 0 ? 0 : selected);
}

void Widget_UserLogin::OnUserComboxIndexChange(int index)
{
    // Item ids are positions in the account list.
    if (index < 0 || index >= m_userList.size())
        return;
    YdUserTable t;
    setSelectedUser(t.getUserByName(m_userList.at(index)->Name));
    applySelectedUser();
}

void Widget_UserLogin::OnAccountNameChange(const QString &name)
{
    m_pLabTips->clear();
    YdUserTable t;
    setSelectedUser(t.getUserByName(name));
    if (m_selectedUser) {
        applySelectedUser();
    } else {
        m_pChkRememberPwd->setChecked(false);
        m_EdtAccountPwd->clear();
    }
}

void Widget_UserLogin::OnAccountPwdEdit(const QString &str)
{
    if (!m_selectedUser || m_settingText)
        return;
    if (!m_accountPwdEdited && m_selectedUser->RememberPwd) {
        m_accountPwdEdited = true;
        // The first edit starts a new password: what was typed or pasted
        // stays alone, wherever the cursor stood; a deletion empties the field.
        m_EdtAccountPwd->setText(typedOver(rememberedPlaceholder(), str));
    }
    m_accountEye->setVisible(true);
}

void Widget_UserLogin::ShowpassWord()
{
    auto *a = qobject_cast<QAction *>(sender());
    QLineEdit *field = a == m_deviceEye ? static_cast<QLineEdit *>(m_EdtDevicePwd) : m_EdtAccountPwd;
    if (field->echoMode() == QLineEdit::Password) {
        field->setEchoMode(QLineEdit::Normal);
        if (a)
            a->setIcon(QIcon(imagePath(QStringLiteral("login/Visible"), true, QStringLiteral("svg"))));
    } else {
        field->setEchoMode(QLineEdit::Password);
        if (a)
            a->setIcon(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))));
    }
}

void Widget_UserLogin::showAccountTip(int text) { m_pLabTips->setText(languageText(text)); }

void Widget_UserLogin::loginResponse()
{
    if (loginStackedWidget->currentIndex() == 0) {
        AccountloginResponse();
        return;
    }
    if (loginStackedWidget->currentIndex() != 1)
        return;
    emit deviceLoginRequested();
    m_pLabRecoverPwd->hide();
    if (m_loginTimer->isActive()) {
        // A press during a login cancels it.
        endDeviceLogin();
        stopGetP2P();
        if (m_loginItem && m_loginItem->hasConnection())
            m_loginItem->logout();
        m_pLabDevTips->setText(languageText(896));
        return;
    }
    DeviceloginResponse();
}

std::optional<bool> Widget_UserLogin::checkPasswordOffThread(const QString &password, const QString &stored)
{
    // The worker owns copies: nothing of this window is touched off its thread.
    auto matched = std::make_shared<bool>(false);
    std::unique_ptr<QThread> worker(QThread::create(
        [matched, password, stored] { *matched = ydlogin::verifyAccountPassword(password, stored); }));
    worker->setObjectName(QStringLiteral("passwordCheck"));
    worker->setParent(this);
    QEventLoop wait;
    // Told on this thread. The work meanwhile may run event loops of its own
    // that take the notice before the wait below starts (a quit before its
    // exec is lost): the flag says so, and the wait is then skipped.
    bool answered = false;
    connect(
        worker.get(), &QThread::finished, &wait,
        [&answered, &wait] {
            answered = true;
            wait.quit();
        },
        Qt::QueuedConnection);
    m_checkingPassword = true;
    m_closedWhileChecking = false;
    // One check at a time: a second press or Return waits for this one's answer.
    m_pBtnAccountLogin->setEnabled(false);
    worker->start();
    if (const auto &meanwhile = LoginContext::instance().hooks().whilePasswordChecks)
        meanwhile();
    if (!answered)
        wait.exec();
    worker->wait();
    m_checkingPassword = false;
    m_pBtnAccountLogin->setEnabled(true);
    if (m_closedWhileChecking)
        return std::nullopt;
    return *matched;
}

void Widget_UserLogin::hideEvent(QHideEvent *e)
{
    if (m_checkingPassword)
        m_closedWhileChecking = true;
    Widget_DialogBase::hideEvent(e);
}

void Widget_UserLogin::AccountloginResponse()
{
    if (m_checkingPassword)
        return;
    LoginContext &ctx = LoginContext::instance();
    ctx.writeSetting(QStringLiteral("Login/LastLoginType"), 0);
    DeviceLoginMode = 0;
    const QString name = m_EdtAccountName->lineEdit()->text();
    const bool autoLogin = m_pChkAutoLogin->isChecked();
    const bool remember = m_pChkRememberPwd->isChecked();
    if (!m_selectedUser || m_selectedUser->Name != name) {
        showAccountTip(889);
        return;
    }
    ydAccountTableModel *model = ctx.accountModel();
    if (!model)
        return;
    int r;
    if (!m_accountPwdEdited && m_selectedUser->RememberPwd) {
        if (m_pwdResetDone || !ydAccountTableModel::isAutoLoginValid(m_selectedUser)) {
            showAccountTip(888);
            return;
        }
        r = model->loginRemembered(name, autoLogin, m_switching != 0, remember);
    } else {
        r = model->login(name, m_EdtAccountPwd->text(), autoLogin, remember, m_switching != 0,
                         [this](const QString &password, const QString &stored) {
                             return checkPasswordOffThread(password, stored);
                         });
    }
    switch (r) {
    case ydAccountTableModel::LoginOk: emit doneRequest(1, nullptr); break;
    case ydAccountTableModel::LoginWrong: showAccountTip(890); break;
    case ydAccountTableModel::LoginThrottled:
        // Repeated failures: the attempt is not even checked until the delay
        // has passed. The operator is told to wait and for how long; "wrong
        // password" here would send the rightful one to the password reset.
        m_pLabTips->setText(
            languageText(ydlogin::kTextWaitAfterWrongPasswords).arg(ydlogin::LoginThrottle::waitSeconds(model->loginWaitMs(name))));
        break;
    default: break; // the operator kept the live views: stay open
    }
}

void Widget_UserLogin::cancelResponse()
{
    // A device session opened from this window does not outlive it.
    if (m_loginItem && m_loginItem->hasConnection())
        m_loginItem->logout();
    emit doneRequest(-1, nullptr);
}

void Widget_UserLogin::openUrl(const QString &)
{
    if (!m_selectedUser) {
        showAccountTip(891);
        return;
    }
    if (m_selectedUser->Type != 0) {
        showAccountTip(892);
        return;
    }
    const auto &run = LoginContext::instance().hooks().runPasswordReset;
    const bool ok = run ? run(this) : ydlogin::runPasswordResetDialog(this, m_selectedUser->Password);
    if (ok) {
        OnPwdReset(1, nullptr);
        LoginContext::instance().showMessage(languageText(894), true);
    } else {
        qDebug() << tr("Password modification failed!");
    }
}

void Widget_UserLogin::OnPwdReset(ResultType t, QObject *)
{
    if (t == 1)
        m_pwdResetDone = true;
}

void Widget_UserLogin::OnLoginTypeChange()
{
    loginStackedWidget->setCurrentIndex(sender() == m_LBtnDeviceLogin ? 1 : 0);
}

void Widget_UserLogin::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        loginResponse();
    e->ignore();
}

bool Widget_UserLogin::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab) {
        if (m_EdtAccountName->hasFocus() || m_EdtAccountName->lineEdit()->hasFocus()) {
            m_EdtAccountPwd->setFocus();
            m_EdtAccountPwd->end(false);
        } else if (m_EdtDeviceName->hasFocus()) {
            m_EdtDevicePwd->setFocus();
            m_EdtDevicePwd->end(false);
        }
        return true;
    }
    return Widget_DialogBase::eventFilter(watched, e);
}

void Widget_UserLogin::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragStart = e->globalPos();
        m_dragging = true;
    }
}

void Widget_UserLogin::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    emit moveMainWindowRequest(e->globalPos() - m_dragStart);
    m_dragStart = e->globalPos();
}

void Widget_UserLogin::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}
