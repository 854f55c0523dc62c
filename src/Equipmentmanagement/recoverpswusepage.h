#pragma once
// Recovery of a forgotten device password: the operator proves the right by
// one way the device accepts now (the answers to the stored questions, the
// super code or the certificate text) and types a new password. A device
// that protects its secrets (the context's password-encryption flag) gets
// the new password sealed for its transfer key and the answers as salted
// proofs; another gets them as text, and only over verified HTTPS (else the
// new password goes sealed all the same, and a device without a key is
// refused). The input is judged after the key, salt and account-rule
// replies, the new password by those rules.
// The opener sends the body with "/API/RecoverPassword/Authorization/Set".
//
// The page serves every opener: a device of the device list is asked for
// its key through its session client (setDevice); a device known only from
// a LAN search through the road its opener hands over (setKeyRoad).

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>
#include <QList>
#include <functional>
#include <initializer_list>
#include <memory>

class DevAuthContext;
class DeviceIteminfo;
class QComboBox;
class Widget_CipherStrength;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class recoverPswUsePage : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kAnswers = 3;

    // The answer to a key request: the reply object and the transport
    // result (0 when a reply arrived).
    using KeyReply = std::function<void(const QJsonObject &reply, int result)>;
    // Posts a request body to `path` of the device ("/API/Login/TransKey/Get"
    // for the keys, "/API/AccountRules/Get" for the account rules) under the
    // request number `index` and answers through `done` (at most once);
    // false when nothing was sent.
    using KeyRoad =
        std::function<bool(const QString &path, int index, const QJsonObject &request, KeyReply done)>;
    static constexpr int kIndexRules = 169;
    static constexpr int kIndexSalt = 179;  // "/API/Login/TransKey/Get", base_salt

    explicit recoverPswUsePage(QWidget *parent = nullptr);
    ~recoverPswUsePage() override;

    void setDevice(DeviceIteminfo *dev) { m_dev = dev; }
    DeviceIteminfo *device() const { return m_dev; }
    void setKeyRoad(KeyRoad road) { m_keyRoad = std::move(road); }
    // The request goes to the device over verified HTTPS. Only then may
    // secrets that are not sealed (the super code, the answers to a device
    // without password encryption) go at all.
    void setVerifiedTransport(bool on) { m_verifiedTransport = on; }
    // A copy of the recovery data; refreshes the ways and the questions.
    void setAuthContext(const DevAuthContext &ctx);
    // The device's own bounds of a new password (a device without password
    // encryption states no rule beyond them); none set: not checked here.
    void setPasswordLength(int max, int min);

    // After the page ended with 1.
    QJsonObject requestBody() const { return m_body; }
    QString newPassword() const { return m_newPassword; }

    QComboBox *modeBox() const { return m_mode; }
    QLineEdit *answerEdit(int i) const { return m_answer[i]; }
    QLabel *questionLabel(int i) const { return m_questionLabel[i]; }
    // The stored question i, in a box that cannot be changed here.
    QComboBox *questionBox(int i) const { return m_questionBox[i]; }
    // How many answers the device asks for (its stored questions, at most three).
    int answerCount() const { return m_answerCount; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *certificateEdit() const { return m_certificateEdit; }
    QPushButton *importButton() const { return m_import; }
    // The certificate way: the first line of the chosen file (with its line
    // end) becomes the certificate; a file that does not open keeps the
    // earlier import. The import button asks for the file.
    bool importCertificate(const QString &path);
    QString certificateText() const { return m_certificateText; }
    // Each way has its page with its own new password, confirmation and
    // strength bar; these are the shown way's.
    enum Way { WayAnswer = 0, WayCertificate = 1, WaySuper = 2, kWays = 3 };
    QLineEdit *passwordEdit() const { return m_password[shownWay()]; }
    QLineEdit *confirmEdit() const { return m_confirm[shownWay()]; }
    QLineEdit *passwordEdit(Way way) const { return m_password[way]; }
    QLineEdit *confirmEdit(Way way) const { return m_confirm[way]; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The strength of the new password as it is typed.
    Widget_CipherStrength *strength() const { return m_strength[shownWay()]; }
    Widget_CipherStrength *strength(Way way) const { return m_strength[way]; }
    // The pages of the ways the device accepts, the chosen one shown.
    QStackedWidget *stack() const { return m_stack; }
    QWidget *wayPage(Way way) const { return m_page[way]; }
    // The last message the page showed: a tip of the way or the general line.
    QString hint() const { return m_lastMessage; }
    // The tip labels by name: "m_pToolLab1".."m_pToolLab5" (answers 1 to 3,
    // new password, confirmation) on the questions, "m_pCerToolTip1/2" on
    // the certificate and "m_pToolTipSuperCode1/2" on the super code.
    QLabel *tip(const QString &name) const;
    // The device's time and MAC address, as the device stated them.
    QLabel *statusLine() const { return m_status; }

private:
    void onOk();
    void onImport();
    void applyLengthLimits();
    void onKey(int index, QJsonObject obj, int res);
    void onRules(int index, QJsonObject obj, int res);
    // One reply of the round came; the last one builds the request.
    void countReply();
    // The checks of the input, first failure first, with its message.
    bool inputAccepted();
    // The new password goes sealed (else as text).
    bool sealPassword() const;
    // Seals the secrets and ends the page with the request.
    void finish();
    // A message into the named tips of the way.
    void showTip(const QString &text, std::initializer_list<const char *> names);
    void showLine(const QString &text);
    void clearTips();
    bool send(const QString &path, int index, const QJsonObject &request);
    void onModeChanged();
    QString mode() const;
    Way shownWay() const;
    bool saltedAnswers() const;
    // The chosen way would put a secret in the body in clear.
    bool clearSecret() const;

    QPointer<DeviceIteminfo> m_dev;
    KeyRoad m_keyRoad;
    bool m_verifiedTransport = false;
    std::unique_ptr<DevAuthContext> m_ctx;
    int m_answerCount = kAnswers;
    int m_replyCount = 0, m_repliesNeeded = 2;
    int m_maxLength = 0, m_minLength = 0;
    QComboBox *m_mode = nullptr;
    QLabel *m_questionLabel[kAnswers] = {};
    QComboBox *m_questionBox[kAnswers] = {};
    QLabel *m_answerLabel[kAnswers] = {};
    QLineEdit *m_answer[kAnswers] = {};
    QStackedWidget *m_stack = nullptr;
    QWidget *m_page[kWays] = {};
    QLineEdit *m_code = nullptr;
    QPushButton *m_import = nullptr;
    QString m_certificateText;
    QLineEdit *m_certificateEdit = nullptr;
    bool m_certificateImported = false;
    QLineEdit *m_password[kWays] = {};
    QLineEdit *m_confirm[kWays] = {};
    QLabel *m_hint = nullptr;
    Widget_CipherStrength *m_strength[kWays] = {};
    QList<QLabel *> m_tips;
    QString m_lastMessage;
    QLabel *m_status = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QJsonObject m_body;
    QString m_newPassword;
};
