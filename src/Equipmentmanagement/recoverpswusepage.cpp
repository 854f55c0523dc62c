#include "recoverpswusepage.h"

#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "widget_cipherstrength.h"
#include "ydlineedit.h"
#include "yddevicelistfiles.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ydsec;

namespace {
const char *const kModeAnswer = "Answer";
const char *const kModeSuper = "SuperPwd";
const char *const kModeCertificate = "Certificate";
const char *const kKeyPublic = "base_x_public";
const char *const kKeySalt = "base_salt";

} // namespace

recoverPswUsePage::recoverPswUsePage(QWidget *parent)
    : Widget_DialogBase(parent), m_ctx(std::make_unique<DevAuthContext>())
{
    setObjectName(QStringLiteral("recoverPswUsePage"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("m_mode"));
    form->addRow(languageText(1787), m_mode);
    // Each message sits beside the entry it is about; a tip keeps its text
    // until another message replaces it.
    const auto makeTip = [this](const char *name) {
        auto *tip = new QLabel(this);
        tip->setObjectName(QStringLiteral("LabelRedTip"));
        tip->setProperty("tipName", QLatin1String(name));
        m_tips << tip;
        return tip;
    };
    const char *const answerTips[kAnswers] = {"m_pToolLab1", "m_pToolLab2", "m_pToolLab3"};
    for (int i = 0; i < kAnswers; ++i) {
        // texts: 1783-1785
        m_questionLabel[i] = new QLabel(languageText(1783 + i), this);
        // The stored question, shown and not chosen here.
        m_questionBox[i] = new YdXPComboBox(this);
        m_questionBox[i]->setObjectName(QStringLiteral("m_pQuesCombo%1").arg(i + 1));
        m_questionBox[i]->setEnabled(false);
        form->addRow(m_questionLabel[i], m_questionBox[i]);
        m_answerLabel[i] = new QLabel(languageText(864), this);
        m_answer[i] = new QLineEdit(this);
        m_answer[i]->setObjectName(QStringLiteral("m_answer%1").arg(i));
        // The tip under its entry: the entry keeps its width.
        auto *row = new QVBoxLayout;
        row->setSpacing(0);
        row->addWidget(m_answer[i]);
        row->addWidget(makeTip(answerTips[i]));
        form->addRow(m_answerLabel[i], row);
    }
    m_codeLabel = new QLabel(this);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("m_code"));
    // The certificate comes from its file: this field names the file.
    m_certificateEdit = new QLineEdit(this);
    m_certificateEdit->setObjectName(QStringLiteral("m_pCertificateEdit"));
    m_certificateEdit->setEnabled(false);
    m_import = new QPushButton(languageText(758), this);
    m_import->setObjectName(QStringLiteral("tablebtn"));
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_certificateEdit, 1);
    codeRow->addWidget(m_import);
    form->addRow(m_codeLabel, codeRow);
    // Password entries with the eye that shows or hides what was typed.
    auto *password = new ydLineEdit(this);
    password->setShowPasswordEnabled(true);
    m_password = password;
    m_password->setObjectName(QStringLiteral("m_password"));
    auto *passwordRow = new QVBoxLayout;
    passwordRow->setSpacing(0);
    passwordRow->addWidget(m_password);
    for (const char *name : {"m_pToolLab4", "m_pCerToolTip1", "m_pToolTipSuperCode1"})
        passwordRow->addWidget(makeTip(name));
    form->addRow(languageText(836), passwordRow);
    m_strength = new Widget_CipherStrength(this);
    m_strength->setObjectName(QStringLiteral("m_pCipher"));
    connect(password, &ydLineEdit::pwdChanged, m_strength, &Widget_CipherStrength::onPasswordEditTextChange);
    form->addRow(languageText(866), m_strength);
    auto *confirm = new ydLineEdit(this);
    confirm->setShowPasswordEnabled(true);
    m_confirm = confirm;
    m_confirm->setObjectName(QStringLiteral("m_confirm"));
    auto *confirmRow = new QVBoxLayout;
    confirmRow->setSpacing(0);
    confirmRow->addWidget(m_confirm);
    for (const char *name : {"m_pToolLab5", "m_pCerToolTip2", "m_pToolTipSuperCode2"})
        confirmRow->addWidget(makeTip(name));
    form->addRow(languageText(837), confirmRow);
    layout->addLayout(form);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("LabelRedTip"));
    layout->addWidget(m_hint);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelGreenTip"));
    layout->addWidget(m_status);
    m_ok = new QPushButton(languageText(715), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_cancel = new QPushButton(languageText(28), this);
    m_cancel->setObjectName(QStringLiteral("tablebtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setMinimumSize(75, 25);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    connect(m_ok, &QPushButton::clicked, this, &recoverPswUsePage::onOk);
    connect(m_import, &QPushButton::clicked, this, &recoverPswUsePage::onImport);
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &recoverPswUsePage::onModeChanged);
    onModeChanged();
}

recoverPswUsePage::~recoverPswUsePage() = default;

QLabel *recoverPswUsePage::tip(const QString &name) const
{
    for (QLabel *t : m_tips)
        if (t->property("tipName").toString() == name)
            return t;
    return nullptr;
}

void recoverPswUsePage::showTip(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (QLabel *t = tip(QLatin1String(name)))
            t->setText(text);
    m_lastMessage = text;
}

void recoverPswUsePage::showLine(const QString &text)
{
    m_hint->setText(text);
    m_lastMessage = text;
}

void recoverPswUsePage::clearTips()
{
    for (QLabel *t : m_tips)
        t->clear();
    m_hint->clear();
    m_lastMessage.clear();
}

QString recoverPswUsePage::mode() const { return m_mode->currentData().toString(); }

void recoverPswUsePage::setAuthContext(const DevAuthContext &ctx)
{
    *m_ctx = ctx;
    m_mode->clear();
    const struct {
        const char *mode;
        int text;
    } ways[] = {{kModeAnswer, 1775}, {kModeCertificate, 1776}, {kModeSuper, 1777}};
    const QStringList accepted = m_ctx->recoverModes();
    const Model_Settings *settings = Model_Settings::instance();
    const bool noSuperCode = settings && settings->hideSuperCodeRecovery;
    for (const auto &w : ways)
        if (accepted.contains(QLatin1String(w.mode)) && !(noSuperCode && qstrcmp(w.mode, kModeSuper) == 0))
            m_mode->addItem(languageText(w.text), QLatin1String(w.mode));
    // As many answers as the device stores questions: a third answer to a
    // device that asks two would make it refuse them all.
    const QList<int> questions = m_ctx->questionIds();
    m_answerCount = questions.isEmpty() ? kAnswers : qMin(int(questions.size()), int(kAnswers));
    applyLengthLimits();
    const QString time = m_ctx->systemTime(), mac = m_ctx->macAddress();
    if (!time.isEmpty() && !mac.isEmpty())
        m_status->setText(time + QStringLiteral(" MAC Address: ") + mac);
    for (int i = 0; i < kAnswers; ++i) {
        m_questionBox[i]->clear();
        // Only numbers 1 to 15 name a question.
        if (i < questions.size() && questions[i] >= 1 && questions[i] <= 15)
            // texts: 1760-1774
            m_questionBox[i]->addItem(languageText(kTextQuestionBase + questions[i]));
    }
    onModeChanged();
}

void recoverPswUsePage::setPasswordLength(int max, int min)
{
    m_maxLength = max;
    m_minLength = min;
    applyLengthLimits();
}

void recoverPswUsePage::applyLengthLimits()
{
    // A maximum the device did not name (0) limits nothing: it would shut
    // the field.
    const int answerMax = m_ctx->answerMaxLen();
    for (QLineEdit *e : m_answer)
        e->setMaxLength(answerMax > 0 ? answerMax : 32767);
    const int passwordMax = m_maxLength > 0 ? m_maxLength : m_ctx->rule().maxLength;
    for (QLineEdit *e : {m_password, m_confirm})
        e->setMaxLength(passwordMax > 0 ? passwordMax : 32767);
}

bool recoverPswUsePage::clearSecret() const
{
    const QString m = mode();
    return m == QLatin1String(kModeSuper) || (m == QLatin1String(kModeAnswer) && !saltedAnswers());
}

bool recoverPswUsePage::saltedAnswers() const
{
    return m_ctx->passwordEncryption() && mode() == QLatin1String(kModeAnswer);
}

void recoverPswUsePage::onModeChanged()
{
    const bool answers = mode() == QLatin1String(kModeAnswer);
    for (int i = 0; i < kAnswers; ++i) {
        m_questionLabel[i]->setVisible(answers && i < m_answerCount);
        m_questionBox[i]->setVisible(answers && i < m_answerCount);
        m_answerLabel[i]->setVisible(answers && i < m_answerCount);
        m_answer[i]->setVisible(answers && i < m_answerCount);
    }
    const bool code = !answers && !mode().isEmpty();
    const bool certificate = mode() == QLatin1String(kModeCertificate);
    m_codeLabel->setVisible(code);
    m_code->setVisible(code && !certificate);
    m_codeLabel->setText(languageText(mode() == QLatin1String(kModeSuper) ? 1777 : 1776));
    m_certificateEdit->setVisible(certificate);
    m_import->setVisible(certificate);
    // Only the tips of the shown way.
    for (QLabel *t : m_tips) {
        const QString name = t->property("tipName").toString();
        t->setVisible(name.startsWith(QLatin1String(answers ? "m_pToolLab" : certificate ? "m_pCerToolTip" : "m_pToolTipSuperCode")) &&
                      !mode().isEmpty() &&
                      !(answers && name.size() == 11 && name.at(10).digitValue() > m_answerCount &&
                        name.at(10).digitValue() <= kAnswers));
    }
}

void recoverPswUsePage::onImport()
{
    YdFileDialog dlg;
    dlg.fileMode = QFileDialog::ExistingFile;
    dlg.nameFilters = QStringList{QStringLiteral("*.txt")};
    dlg.directory = lastUsedFolder();
    dlg.useOption = true;
    dlg.option = QFileDialog::DontUseNativeDialog;
    dlg.exec();
    if (!dlg.selectedFile.isEmpty())
        importCertificate(dlg.selectedFile);
}

bool recoverPswUsePage::importCertificate(const QString &path)
{
    const QFileInfo info(path);
    lastUsedFolder() = info.absolutePath();
    m_certificateEdit->setText(info.fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_certificateText = QString::fromUtf8(file.readLine());
    m_certificateImported = true;
    return true;
}

void recoverPswUsePage::onOk()
{
    // The tips keep their texts until replaced; the general line and the
    // record of this round's message start clean.
    m_hint->clear();
    m_lastMessage.clear();
    if (mode().isEmpty())
        return;
    if (clearSecret() && !m_verifiedTransport) {
        showLine(languageText(kTextClearRefused));
        return;
    }
    // The device's public key, its salt (only salted answers need it) and
    // its account rules at once; the input is judged when all have come,
    // since the new password is judged by those rules. Pressing OK again
    // starts the count anew.
    m_replyCount = 0;
    m_repliesNeeded = saltedAnswers() ? 3 : 2;
    const QString keyPath = QStringLiteral("/API/Login/TransKey/Get");
    if (!send(keyPath, kIndexTransKey, keyRequest({kKeyPublic})))
        return;
    if (saltedAnswers() && !send(keyPath, kIndexSalt, keyRequest({kKeySalt})))
        return;
    send(QStringLiteral("/API/AccountRules/Get"), kIndexRules, QJsonObject{{"version", "1.0"}});
}

void recoverPswUsePage::countReply()
{
    if (++m_replyCount == m_repliesNeeded && inputAccepted())
        finish();
}

bool recoverPswUsePage::sealPassword() const
{
    // A device without password encryption takes the new password as text,
    // which goes only over verified HTTPS; elsewhere it goes sealed.
    return m_ctx->passwordEncryption() || !m_verifiedTransport;
}

bool recoverPswUsePage::send(const QString &path, int index, const QJsonObject &request)
{
    if (m_keyRoad) {
        QPointer<recoverPswUsePage> self(this);
        return m_keyRoad(path, index, request, [self, index](const QJsonObject &reply, int res) {
            if (!self)
                return;
            if (index == kIndexRules)
                self->onRules(index, reply, res);
            else
                self->onKey(index, reply, res);
        });
    }
    if (!m_dev || !m_dev->httpClient())
        return false;
    if (index == kIndexRules)
        connect(m_dev.data(), &DeviceIteminfo::sendGetPasswordRuleRes, this, &recoverPswUsePage::onRules,
                Qt::UniqueConnection);
    else if (index == kIndexSalt)
        connect(m_dev.data(), &DeviceIteminfo::GetSaltRecvoerPwdSetRes, this, &recoverPswUsePage::onKey,
                Qt::UniqueConnection);
    else
        connect(m_dev.data(), &DeviceIteminfo::sendGetPublicKeyRes, this, &recoverPswUsePage::onKey,
                Qt::UniqueConnection);
    return m_dev->httpClient()->postJson(path, request, index, kTimeout);
}

void recoverPswUsePage::onKey(int index, QJsonObject obj, int res)
{
    if (res != 0) {
        // The operator may press OK again or cancel.
        qDebug() << "/API/Login/TransKey/Get  failed";
        return;
    }
    // Only the first entry of the list counts: a device's entries name no type.
    const QJsonObject first = firstKeyEntry(obj);
    if (index == kIndexSalt) {
        // An empty list leaves the earlier salt in place.
        if (!first.isEmpty())
            m_ctx->setSalt(first.value(QLatin1String("key")).toString().toLatin1(),
                           first.value(QLatin1String("seq")).toInt(), first.value(QLatin1String("iter")).toInt(), true);
    } else {
        m_ctx->setPeerKey(first.value(QLatin1String("key")).toString().toLatin1(),
                          first.value(QLatin1String("seq")).toInt());
    }
    countReply();
}

void recoverPswUsePage::onRules(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "/API/AccountRules/Get  failed";
        return;
    }
    m_ctx->setAccountRules(obj.value(QLatin1String("data")).toObject().value(QLatin1String("password")).toObject());
    countReply();
}

bool recoverPswUsePage::inputAccepted()
{
    const QString m = mode();
    const bool answersWay = m == QLatin1String(kModeAnswer);
    const bool certificate = m == QLatin1String(kModeCertificate);
    const bool super = !answersWay && !certificate;
    // Messages about the new password: tips 4 and 5 on the questions, the
    // way's two tips elsewhere.
    const auto passwordTips = [&](const QString &text) {
        if (answersWay)
            showTip(text, {"m_pToolLab4", "m_pToolLab5"});
        else if (certificate)
            showTip(text, {"m_pCerToolTip1", "m_pCerToolTip2"});
        else
            showTip(text, {"m_pToolTipSuperCode1", "m_pToolTipSuperCode2"});
    };
    // First failure wins, in the order each way asks for.
    if (certificate && !m_certificateImported) {
        passwordTips(languageText(1780));
        return false;
    }
    if (m_password->text() != m_confirm->text()) {
        passwordTips(languageText(852));
        return false;
    }
    m_ctx->setPasswordUnderTest(m_password->text());
    QString message;
    if (!m_ctx->checkPassword(message)) {
        passwordTips(message);
        return false;
    }
    const int length = m_password->text().size();
    if (m_maxLength > 0 && (length < m_minLength || length > m_maxLength)) {
        passwordTips(languageText(1733).arg(m_minLength).arg(m_maxLength));
        return false;
    }
    if (answersWay) {
        static const char *const tips[kAnswers] = {"m_pToolLab1", "m_pToolLab2", "m_pToolLab3"};
        for (int i = 0; i < m_answerCount; ++i)
            if (m_answer[i]->text().isEmpty()) {
                showTip(languageText(1778), {tips[i]});
                return false;
            }
    }
    if (super && m_code->text().isEmpty()) {
        passwordTips(languageText(1779));
        return false;
    }
    // Rules that allow an empty password still get none sent.
    if (m_password->text().isEmpty()) {
        if (answersWay)
            showTip(languageText(1671), {"m_pToolLab4"});
        else
            passwordTips(languageText(1671));
        return false;
    }
    return true;
}

void recoverPswUsePage::finish()
{
    const bool seal = sealPassword();
    const QPair<QByteArray, int> peer = m_ctx->peerKey();
    const QByteArray cipher = seal ? m_ctx->encrypt(m_password->text().toUtf8()) : QByteArray();
    QJsonObject encAnswers;
    if (saltedAnswers()) {
        QJsonArray proofs;
        for (int i = 0; i < m_answerCount; ++i) {
            const QByteArray proof = m_ctx->enc_salt(m_answer[i]->text().toUtf8(), true);
            if (proof.isEmpty())
                break;
            proofs.append(QString::fromLatin1(proof));
        }
        if (proofs.size() == m_answerCount)
            encAnswers = QJsonObject{{"seq", m_ctx->salt().second}, {"cipher", proofs}};
    }
    if ((seal && cipher.isEmpty()) || (saltedAnswers() && encAnswers.isEmpty())) {
        // The new password never travels in clear over an unverified road,
        // nor the answers of a device that protects them.
        showLine(languageText(kTextNoKey));
        return;
    }
    const QString m = mode();
    QJsonObject data{{"mode", m}};
    if (seal)
        data.insert(QStringLiteral("base_enc_password"),
                    QJsonObject{{"seq", peer.second}, {"peer_key", QString::fromLatin1(m_ctx->publicKey())},
                                {"cipher", QString::fromLatin1(cipher)}});
    else
        data.insert(QStringLiteral("password"), m_password->text());
    if (!encAnswers.isEmpty()) {
        data.insert(QStringLiteral("enc_answers"), encAnswers);
    } else if (m == QLatin1String(kModeAnswer)) {
        QJsonArray answers;
        for (int i = 0; i < m_answerCount; ++i)
            answers.append(m_answer[i]->text());
        data.insert(QStringLiteral("answers"), answers);
    } else if (m == QLatin1String(kModeSuper)) {
        data.insert(QStringLiteral("super_pwd"), m_code->text());
    } else {
        data.insert(QStringLiteral("certificate"), m_certificateText);
    }
    m_body = QJsonObject{{"version", "1.0"}, {"data", data}};
    m_newPassword = m_password->text();
    emit doneRequest(1, nullptr);
}
