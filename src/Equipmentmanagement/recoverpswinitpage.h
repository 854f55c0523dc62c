#pragma once
// Recovery set-up of one logged-in device: which ways a forgotten password
// can be recovered by later (three security questions with answers, a
// certificate the device issues and the operator keeps as a text file, the
// super code), as the device's recovery range offers them. After OK the page
// asks the device for its transfer key, under which the answers of a device
// that encrypts passwords travel; its settings object is what the opener
// sends with "/API/RecoverPassword/Set".

#include "widget_dialogbase.h"

#include "recoverpswcontext.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class YdXPComboBox;
class ydBaseLineEdit;

class recoverPswInitPage : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kQuestions = 3;
    static constexpr int kMaxQuestion = 15;
    // Request numbers the page sends and the device routes back to it.
    static constexpr int kRequestRange = 173;
    static constexpr int kRequestKey = 170;
    static constexpr int kRequestCertificate = 175;

    // Asks where the certificate goes; an empty text when the operator
    // cancels. Tests give their own instead of the save dialog.
    using SaveChooser = std::function<QString(QWidget *parent)>;
    static void setSaveChooser(SaveChooser chooser);

    recoverPswInitPage(DeviceIteminfo *dev, QWidget *parent = nullptr);
    ~recoverPswInitPage() override;

    // 173: the device's recovery range; 170: its transfer key. The replies
    // come back to this page. Nothing is sent without a session client.
    void requestDevInfo(int index);
    // Fills the page from the "data" object of a recovery range reply.
    void setRecoverRange(const QJsonObject &data);
    // The settings built once the key arrived (empty before).
    QJsonObject settings() const { return m_recoverSettings; }
    // The page ended on OK with no way ticked: the operator chose no way at
    // all (unlike Cancel, a close or a key that never came).
    bool noWayChosen() const { return m_noWayChosen; }
    // What the operator chose once the page's dialog ended with
    // `dialogResult`: the ways ticked (OK with the key in), every way off
    // (OK with none ticked); false when he chose nothing (Cancel, a close, a
    // key that never came), and the device's ways must stay as they are.
    bool chosenSettings(int dialogResult, QJsonObject *out) const;
    // The settings go to the device over verified HTTPS: only then may the
    // answers of a device without password encryption go, in clear.
    void setVerifiedTransport(bool on) { m_verifiedTransport = on; }
    bool certificateExported() const { return m_certificateExported; }

    // The fifteen question texts, question k at position k - 1.
    static QStringList questionTexts();
    // The questions the range offered (1 to 15).
    QList<int> offeredQuestions() const;
    bool superCodeOffered() const { return m_context.superCodeFlag(); }

    QCheckBox *answerBox() const { return m_pQuestionChk; }
    QCheckBox *certificateBox() const { return m_pAuthChkBox; }
    QCheckBox *superCodeBox() const { return m_pSuperCodeChk; }
    QWidget *questionGroup() const { return m_questionGroup; }
    QComboBox *questionBox(int i) const;
    QLineEdit *answerEdit(int i) const;
    QPushButton *exportButton() const { return m_pExportButton; }
    QPushButton *okButton() const { return m_pOkButton; }
    QPushButton *cancelButton() const { return m_pCancelButton; }

signals:
    void SwitchRecoverPage();

public slots:
    void recvComboxIndexChange(const QString &text);
    void getCertificate();
    void recvCertificate(int index, QJsonObject obj, int res);
    void onOkBtnClicked();
    void recvdevinfo(int index, QJsonObject obj, int res);

private:
    void fillQuestionBoxes();
    // Fills `box` with the offered questions but `taken1` and `taken2`, on `keep`.
    void listFreeQuestions(YdXPComboBox *box, int keep, int taken1, int taken2);
    void rebuildBox(YdXPComboBox *box, YdXPComboBox *other1, YdXPComboBox *other2);
    // The question number a box shows; 0 when it shows none of its items.
    static int chosenQuestion(const QComboBox *box);
    bool checkInput();
    void buildSettings();
    void setWaysEnabled(bool on);

    QPointer<DeviceIteminfo> m_dev;
    QStringList m_questionTexts;
    RecoverPswContext m_context;
    bool m_certificateExported = false;
    QJsonObject m_recoverSettings;
    bool m_verifiedTransport = false;
    bool m_noWayChosen = false;

    QWidget *m_questionGroup = nullptr;
    QCheckBox *m_pQuestionChk = nullptr;
    QLabel *m_pQusetionLabel[kQuestions] = {};
    YdXPComboBox *m_pQuestionCombo[kQuestions] = {};
    QLabel *m_pAnswerLabel[kQuestions] = {};
    ydBaseLineEdit *m_pAnswerEdit[kQuestions] = {};
    QCheckBox *m_pAuthChkBox = nullptr;
    QPushButton *m_pExportButton = nullptr;
    QCheckBox *m_pSuperCodeChk = nullptr;
    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
};
