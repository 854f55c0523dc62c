#pragma once
// Recovery of a forgotten device password: the operator proves the right by
// one way the device accepts now (the answers to the stored questions, the
// super code or the certificate text) and types a new password. The new
// password travels only sealed for the device's transfer key; a device that
// offers none is refused here. The opener sends the body with
// "/API/RecoverPassword/Authorization/Set".

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>
#include <memory>

class DevAuthContext;
class DeviceIteminfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class recoverPswUsePage : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kAnswers = 3;

    explicit recoverPswUsePage(QWidget *parent = nullptr);
    ~recoverPswUsePage() override;

    void setDevice(DeviceIteminfo *dev) { m_dev = dev; }
    // A copy of the recovery data; refreshes the ways and the questions.
    void setAuthContext(const DevAuthContext &ctx);

    // After the page ended with 1.
    QJsonObject requestBody() const { return m_body; }
    QString newPassword() const { return m_newPassword; }

    QComboBox *modeBox() const { return m_mode; }
    QLineEdit *answerEdit(int i) const { return m_answer[i]; }
    QLabel *questionLabel(int i) const { return m_questionLabel[i]; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmEdit() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }
    QString hint() const;

private:
    void onOk();
    void onKey(int index, QJsonObject obj, int res);
    void onModeChanged();
    QString mode() const;

    QPointer<DeviceIteminfo> m_dev;
    std::unique_ptr<DevAuthContext> m_ctx;
    QComboBox *m_mode = nullptr;
    QLabel *m_questionLabel[kAnswers] = {};
    QLineEdit *m_answer[kAnswers] = {};
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_ok = nullptr;
    QJsonObject m_body;
    QString m_newPassword;
};
