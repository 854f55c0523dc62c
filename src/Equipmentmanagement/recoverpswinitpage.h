#pragma once
// Recovery set-up of one device: which ways a forgotten password can be
// recovered by later (three security questions with answers, the super
// code), as the device's recovery range offers them. The page asks the
// device for its range and, for a device that encrypts passwords, for a
// transfer key under which the answers travel; its settings object is what
// the opener sends with "/API/RecoverPassword/Set".

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class DeviceIteminfo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class recoverPswInitPage : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kQuestions = 3;
    static constexpr int kMaxQuestion = 15;

    recoverPswInitPage(DeviceIteminfo *dev, QWidget *parent = nullptr);

    // 173: the device's recovery range; 170: its transfer key. The replies
    // come back to this page. Nothing happens without an HTTP client.
    void requestFromDevice(int index);
    // Fills the page from the data object of a recovery range reply.
    void setRecoverRange(const QJsonObject &data);
    // The settings built by OK (empty before).
    QJsonObject settings() const { return m_settings; }
    // The settings go to the device over verified HTTPS: only then may the
    // answers of a device without password encryption go, in clear.
    void setVerifiedTransport(bool on) { m_verifiedTransport = on; }

    // What the range offered (read by the opener and tests).
    bool answersOffered() const { return m_answersOffered; }
    bool superCodeOffered() const { return m_superOffered; }
    QList<int> offeredQuestions() const { return m_offered; }

    QCheckBox *answerBox() const { return m_chkAnswer; }
    QCheckBox *superCodeBox() const { return m_chkSuper; }
    QComboBox *questionBox(int i) const { return m_question[i]; }
    QLineEdit *answerEdit(int i) const { return m_answer[i]; }
    QPushButton *okButton() const { return m_ok; }
    QString hint() const;

signals:
    void SwitchRecoverPage();

private:
    void onOk();
    void onRange(int index, QJsonObject obj, int res);
    void onKey(int index, QJsonObject obj, int res);
    // The chosen questions ascending, each with its answer; false with a
    // hint when an entry is wrong.
    bool readAnswers(QList<int> *questions, QStringList *answers);
    void finish(const QJsonObject &encAnswers);

    QPointer<DeviceIteminfo> m_dev;
    QCheckBox *m_chkAnswer = nullptr;
    QCheckBox *m_chkSuper = nullptr;
    QComboBox *m_question[kQuestions] = {};
    QLineEdit *m_answer[kQuestions] = {};
    QLabel *m_hint = nullptr;
    QPushButton *m_ok = nullptr;
    QList<int> m_offered;
    bool m_answersOffered = false;
    bool m_superOffered = false;
    bool m_certificateOffered = false;
    int m_answerMin = 1;
    int m_answerMax = 64;
    QJsonObject m_settings;
    bool m_verifiedTransport = false;
    QList<int> m_pendingQuestions;
    QStringList m_pendingAnswers;
};
