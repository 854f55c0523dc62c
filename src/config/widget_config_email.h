#pragma once
// The e-mail tab of the configuration page: the alarm mailbox (switch, SMTP
// server, port and encryption, account, sender, three receivers, spacing of
// alarm mails) and a test mail sent with the values in the form. It reads the
// e-mail manager's record when built and hands the form back on save. The
// password is never shown in clear: the field is masked unless the operator
// asks to see what they typed.

#include "ydsmtpclient.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class YdAlarmConfigBtn;
class YdXPComboBox;
class ydBaseLineEdit;
class ydLineEdit;

class Widget_Config_Email : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Config_Email(QWidget *parent = nullptr);

    bool saveSettings();
    void restoreDefaults();
    MailInfo formRecord() const;
    bool testRunning() const { return m_testRunning; }
    YdSmtpClient *testClient() const { return m_client; }

    YdAlarmConfigBtn *m_switch;
    YdXPComboBox *m_encryption, *m_interval;
    QSpinBox *m_port;
    ydBaseLineEdit *m_server, *m_user, *m_sender, *m_receivers[3];
    ydLineEdit *m_password;
    QPushButton *m_test;
    QLabel *m_result;

public slots:
    void SetWidgetEnable(bool enable);
    void SendTestEMail();

private:
    void load();
    void animate();
    void testDone();

    bool passwordMustBeRetyped() const;

    QString m_storedPassword;
    // Where the stored password belongs: a test mail to any other server,
    // port or account, or with another encryption, must not carry it.
    QString m_storedServer, m_storedUser;
    int m_storedPort = 0;
    int m_storedEncryption = 0;
    bool m_passwordEdited = false;
    bool m_testRunning = false;
    QTimer m_timer;
    int m_dots = 0;
    QPointer<YdSmtpClient> m_client;
};
