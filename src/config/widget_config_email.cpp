/*
 * Edits the alarm mailbox record and tries it out with a test mail. load() fills the form from the
 * e-mail manager, formRecord() turns the form back into a record, and both saveSettings() and
 * SendTestEMail() use that record. The stored password stays outside the form, together with the
 * server, port, account and encryption it belongs to; passwordMustBeRetyped() compares these with
 * the form before a save or a test. A test runs asynchronously: the timer animates the result
 * label until the client's signal leads to testDone().
 */
#include "widget_config_email.h"

#include "language_text.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydemailmanager.h"
#include "ydlineedit.h"
#include "ydsmtpclient.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

namespace {
constexpr int kTestingText = 2706, kBusyText = 2705;
constexpr int kRetypePasswordText = 3447;
constexpr int kSentText = 2707, kConnectionText = 2708, kAuthRefusedText = 2709, kSendingText = 2710;
const char kTestSubject[] = "Test EMail";
const char kTestBody[] = "Hello!\r\nThis is a test Email.";
} // namespace

Widget_Config_Email::Widget_Config_Email(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Config_Email"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(12);
    grid->setContentsMargins(12, 12, 6, 12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 4);
    auto label = [this, grid](int row, const QString &text) { grid->addWidget(new QLabel(text, this), row, 0); };

    m_switch = new YdAlarmConfigBtn(this);
    m_encryption = new YdXPComboBox(this);
    m_encryption->setFixedHeight(35);
    // The position in this list is what the record stores as its encryption, so the order of the
    // items must not change.
    for (int t : {995, 2697, 2698, 2699})
        m_encryption->addItem(languageText(t));
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(25);
    m_port->setFixedHeight(35);
    m_server = new ydBaseLineEdit(this);
    m_user = new ydBaseLineEdit(this);
    m_password = new ydLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setShowPasswordEnabled(true);
    m_sender = new ydBaseLineEdit(this);
    for (auto &r : m_receivers)
        r = new ydBaseLineEdit(this);
    m_interval = new YdXPComboBox(this);
    m_interval->setFixedHeight(35);
    // The record keeps the index and not the number shown: choosing "5" stores 1.
    for (const char *n : {"3", "5", "10"})
        m_interval->addItem(QLatin1String(n) + languageText(2761));
    m_test = new QPushButton(languageText(2704), this);
    m_test->setObjectName(QStringLiteral("tablebtn"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("m_pLabResult"));

    label(0, languageText(833));
    grid->addWidget(m_switch, 0, 1, Qt::AlignLeft);
    label(1, languageText(2696));
    grid->addWidget(m_encryption, 1, 1);
    label(2, languageText(2700));
    grid->addWidget(m_port, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("(1 ~ 65535)"), this), 2, 2);
    label(3, languageText(2701));
    grid->addWidget(m_server, 3, 1);
    label(4, languageText(728));
    grid->addWidget(m_user, 4, 1);
    label(5, languageText(174));
    grid->addWidget(m_password, 5, 1);
    label(6, languageText(2702));
    grid->addWidget(m_sender, 6, 1);
    for (int i = 0; i < 3; ++i) {
        label(7 + i, languageText(2703) + QStringLiteral(" %1").arg(i + 1));
        grid->addWidget(m_receivers[i], 7 + i, 1);
    }
    label(10, languageText(810));
    grid->addWidget(m_interval, 10, 1);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addStretch();
    grid->addLayout(testRow, 11, 0);
    grid->addWidget(m_result, 11, 1, 1, 3);
    grid->setRowStretch(12, 1);
    // Chains the fields pair by pair in the order they stand on the page, so a new field has to be
    // put in its place here too.
    QWidget *order[] = {m_encryption, m_port, m_server, m_user, m_password, m_sender,
                        m_receivers[0], m_receivers[1], m_receivers[2], m_interval};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_timer.setInterval(1000);
    connect(m_switch, &YdAlarmConfigBtn::statusChange, this, &Widget_Config_Email::SetWidgetEnable);
    // textEdited comes from the user's typing and not from setText() or clear(), so filling the
    // form does not count as an edit. load() and restoreDefaults() therefore set the flag
    // themselves.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        m_passwordEdited = true;
        m_password->setPlaceholderText(QString());
    });
    connect(m_test, &QPushButton::clicked, this, &Widget_Config_Email::SendTestEMail);
    connect(&m_timer, &QTimer::timeout, this, &Widget_Config_Email::animate);
    // Comes after the connections, so that a status change sent while the form is filled already
    // reaches SetWidgetEnable().
    load();
}

// Without a manager the form shows the values of a default-constructed record.
void Widget_Config_Email::load()
{
    YdEMailManager *manager = YdEMailManager::instance();
    const MailInfo info = manager ? manager->mailConfig() : MailInfo();
    m_switch->setStatus(info.enabled);
    m_encryption->setCurrentIndex(info.encryption);
    m_port->setValue(info.port);
    m_server->setText(info.server);
    m_user->setText(info.userName);
    // The stored password is never put back into the form: the field stays
    // empty (saying one is kept) and the record keeps it until the operator
    // types another or clears it.
    m_storedPassword = info.password;
    // These four describe the mailbox the kept password was given for; passwordMustBeRetyped()
    // measures the form against them.
    m_storedServer = info.server;
    m_storedUser = info.userName;
    m_storedPort = info.port;
    m_storedEncryption = info.encryption;
    m_passwordEdited = false;
    m_password->clear();
    m_password->setPlaceholderText(info.password.isEmpty() ? QString() : QStringLiteral("********"));
    m_sender->setText(info.sender);
    // value() gives an empty string past the end, so a record with fewer than three receivers
    // leaves the remaining fields blank.
    for (int i = 0; i < 3; ++i)
        m_receivers[i]->setText(info.receivers.value(i));
    m_interval->setCurrentIndex(info.interval);
}

// A list without a selection has index -1, which the cast to quint8 would turn into 255; qMax
// makes it 0. The password is the typed text once the field was edited, even if that is empty, and
// the kept one otherwise.
MailInfo Widget_Config_Email::formRecord() const
{
    MailInfo info;
    info.enabled = m_switch->getStatus();
    info.encryption = quint8(qMax(0, m_encryption->currentIndex()));
    info.port = quint16(m_port->value());
    info.interval = quint8(qMax(0, m_interval->currentIndex()));
    info.server = m_server->text();
    info.userName = m_user->text();
    info.password = m_passwordEdited ? m_password->text() : m_storedPassword;
    info.sender = m_sender->text();
    info.receivers = QStringList{m_receivers[0]->text(), m_receivers[1]->text(), m_receivers[2]->text()};
    return info;
}

// Returns false without a manager, when the password has to be typed again, or when the manager
// refuses the record. The kept values change after a successful save only, so a failed one leaves
// the old comparison in force.
bool Widget_Config_Email::saveSettings()
{
    YdEMailManager *manager = YdEMailManager::instance();
    if (!manager)
        return false;
    // Saving would hand the kept password to the mailbox in the form, and
    // the next alarm mail would carry it there: the same rule as the test.
    if (passwordMustBeRetyped()) {
        m_result->setText(languageText(kRetypePasswordText));
        m_password->setFocus();
        return false;
    }
    const MailInfo info = formRecord();
    if (!manager->saveConfig(info))
        return false;
    // The kept password now belongs to the mailbox just saved.
    m_storedPassword = info.password;
    m_storedServer = info.server;
    m_storedUser = info.userName;
    m_storedPort = info.port;
    m_storedEncryption = info.encryption;
    return true;
}

// Changes the form alone; the manager's record stays as it is until saveSettings() runs.
void Widget_Config_Email::restoreDefaults()
{
    m_switch->setStatus(false);
    m_encryption->setCurrentIndex(0);
    m_port->setValue(25);
    m_interval->setCurrentIndex(0);
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_server), static_cast<QLineEdit *>(m_user),
                         static_cast<QLineEdit *>(m_password), static_cast<QLineEdit *>(m_sender),
                         static_cast<QLineEdit *>(m_receivers[0]), static_cast<QLineEdit *>(m_receivers[1]),
                         static_cast<QLineEdit *>(m_receivers[2])})
        e->clear();
    // clear() sends no textEdited, so without this line formRecord() would go on returning the
    // kept password.
    m_passwordEdited = true;   // the default mailbox has no password
    m_password->setPlaceholderText(QString());
}

// The switch itself is not in the list, as it must stay usable to turn the tab on again.
void Widget_Config_Email::SetWidgetEnable(bool enable)
{
    for (QWidget *w : {static_cast<QWidget *>(m_encryption), static_cast<QWidget *>(m_port),
                       static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_user),
                       static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_sender),
                       static_cast<QWidget *>(m_receivers[0]), static_cast<QWidget *>(m_receivers[1]),
                       static_cast<QWidget *>(m_receivers[2]), static_cast<QWidget *>(m_interval),
                       static_cast<QWidget *>(m_result), static_cast<QWidget *>(m_test)})
        w->setEnabled(enable);
}

void Widget_Config_Email::SendTestEMail()
{
    // One test at a time: m_client and the result label serve a single run, and testDone() clears
    // the flag.
    if (m_testRunning) {
        QToolTip::showText(QCursor::pos(), languageText(kBusyText), this);
        return;
    }
    if (passwordMustBeRetyped()) {
        m_result->setText(languageText(kRetypePasswordText));
        m_password->setFocus();
        return;
    }
    m_testRunning = true;
    m_result->setText(languageText(kTestingText) + QStringLiteral("..."));
    m_client = new YdSmtpClient(formRecord(), this);
    YdSmtpClient *client = m_client;
    // Connected before the send, so that an early result is not missed. The captured pointer is
    // compared with m_client, so a signal from an earlier client cannot end the current test.
    connect(client, &YdSmtpClient::SendResultSig, this, [this, client] {
        if (client == m_client)
            testDone();
    });
    // Started before SendEmail(), so that if the result arrives during that call, testDone() stops
    // a running timer and it is not started afterwards.
    m_timer.start();
    client->SendEmail(QLatin1String(kTestSubject), QLatin1String(kTestBody));
}

// The stored password was given for one mailbox. Typing another server
// (or port, or account) and pressing Test would hand it to whoever answers
// there, and another encryption (none, say, where it was sealed) to whoever
// listens on the way, so the operator has to type it again.
bool Widget_Config_Email::passwordMustBeRetyped() const
{
    // A typed password was meant for the form as it stands, and with none stored there is nothing
    // to carry elsewhere.
    if (m_passwordEdited || m_storedPassword.isEmpty())
        return false;
    // Server names are compared without regard to case or outer spaces, so "MAIL " still matches
    // "mail". The account must match exactly, and a missing encryption selection counts as 0, as
    // it does in formRecord().
    return m_server->text().trimmed().compare(m_storedServer.trimmed(), Qt::CaseInsensitive) != 0
        || m_port->value() != m_storedPort || m_user->text() != m_storedUser
        || qMax(0, m_encryption->currentIndex()) != m_storedEncryption;
}

// Shows none to three dots in turn: with m_dots at 5, 5 % 4 gives one dot. The count runs on from
// one test to the next.
void Widget_Config_Email::animate()
{
    const int n = m_dots % 4;
    m_result->setText(languageText(kTestingText) + QString(n, QLatin1Char('.')));
    ++m_dots;
}

void Widget_Config_Email::testDone()
{
    // The timer has to stop first, or the next animate() would write over the result.
    m_timer.stop();
    int text = kSentText;
    switch (m_client->GetErrorCode()) {
    case YdSmtpClient::ConnectionError: text = kConnectionText; break;
    case YdSmtpClient::AuthenticationError: text = kAuthRefusedText; break;
    case YdSmtpClient::MailSendingError: text = kSendingText; break;
    default: break;
    }
    m_result->setText(languageText(text));
    m_testRunning = false;
    // This runs inside a signal of the client, so the object may not be destroyed on the spot;
    // deleteLater() waits for the event loop, after which the QPointer reads null.
    m_client->deleteLater();
}
