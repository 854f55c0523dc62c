#pragma once
// The recover-password page of a found device: proves the operator's right
// by the device's recovery mode (answers to its security questions, or its
// super password) and takes the new password. Its JSON body is what the
// device's recovery "Set" request carries.

#include "dev_info.h"
#include "devauthcontext.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class ydLineEdit;

// The device list has its own page for devices it holds (sealed for their
// transfer key); this one serves devices found on the LAN and lives in its
// own namespace so the two cannot be mixed up.
namespace lansearch {

class recoverPswUsePage : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit recoverPswUsePage(QWidget *parent = nullptr);

    void setAuthContext(const DevAuthContext &ctx);
    void setDevice(const DEV_INFO_S &record) { m_record = record; }
    void setPasswordLength(int max, int min);
    QJsonObject body() const { return m_body; }

    QComboBox *modeBox() const { return m_mode; }
    QList<ydLineEdit *> answerEdits() const { return m_answers; }
    ydLineEdit *superPasswordEdit() const { return m_super; }
    ydLineEdit *passwordEdit() const { return m_password; }
    ydLineEdit *confirmEdit() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }

public slots:
    void onOkClicked();

private:
    void refreshModes();
    void showMode();

    DevAuthContext m_ctx;
    DEV_INFO_S m_record;
    int m_maxLength = 0, m_minLength = 0;
    QJsonObject m_body;
    QComboBox *m_mode = nullptr;
    QList<ydLineEdit *> m_answers;
    QList<QLabel *> m_questionLabels;
    class QVBoxLayout *m_answerBox = nullptr;
    ydLineEdit *m_super = nullptr;
    ydLineEdit *m_password = nullptr;
    ydLineEdit *m_confirm = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace lansearch
