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
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace ydsec;

namespace {
const char *const kModeAnswer = "Answer";
const char *const kModeSuper = "SuperPwd";
const char *const kModeCertificate = "Certificate";
const char *const kKeyPublic = "base_x_public";
const char *const kKeySalt = "base_salt";
// "The device did not answer as expected."
constexpr int kTextNoAnswer = 1648;

} // namespace

recoverPswUsePage::recoverPswUsePage(QWidget *parent)
    : Widget_DialogBase(parent), m_ctx(std::make_unique<DevAuthContext>())
{
    setObjectName(QStringLiteral("recoverPswUsePage"));
    setMinimumSize(800, 572);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("m_pModeCombo"));
    top->addRow(languageText(1787), m_mode);
    layout->addLayout(top);
    // Each message sits beside the entry it is about; a tip keeps its text
    // until another message replaces it.
    const auto makeTip = [this](QWidget *page, const char *name) {
        auto *tip = new QLabel(page);
        tip->setObjectName(QStringLiteral("LabelRedTip"));
        tip->setProperty("tipName", QLatin1String(name));
        m_tips << tip;
        return tip;
    };
    // An entry with its tips under it: the entry keeps its width.
    const auto withTips = [&](QWidget *page, QWidget *entry, std::initializer_list<const char *> tips) {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(entry);
        for (const char *name : tips)
            column->addWidget(makeTip(page, name));
        return column;
    };
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    const char *const pageNames[kWays] = {"m_pQuesPage", "m_pCertificatePage", "m_pSuperCodePage"};
    const char *const passwordTips[kWays] = {"m_pToolLab4", "m_pCerToolTip1", "m_pToolTipSuperCode1"};
    const char *const confirmTips[kWays] = {"m_pToolLab5", "m_pCerToolTip2", "m_pToolTipSuperCode2"};
    QFormLayout *forms[kWays] = {};
    for (int way = 0; way < kWays; ++way) {
        m_page[way] = new QWidget(m_stack);
        m_page[way]->setObjectName(QLatin1String(pageNames[way]));
        forms[way] = new QFormLayout(m_page[way]);
        m_stack->addWidget(m_page[way]);
    }
    // The questions' page: the stored questions and their answers.
    const char *const answerTips[kAnswers] = {"m_pToolLab1", "m_pToolLab2", "m_pToolLab3"};
    QWidget *questions = m_page[WayAnswer];
    for (int i = 0; i < kAnswers; ++i) {
        // texts: 1783-1785
        m_questionLabel[i] = new QLabel(languageText(1783 + i), questions);
        // The stored question, shown and not chosen here.
        m_questionBox[i] = new YdXPComboBox(questions);
        m_questionBox[i]->setObjectName(QStringLiteral("m_pQuesCombo%1").arg(i + 1));
        m_questionBox[i]->setEnabled(false);
        forms[WayAnswer]->addRow(m_questionLabel[i], m_questionBox[i]);
        m_answerLabel[i] = new QLabel(languageText(864), questions);
        m_answer[i] = new ydBaseLineEdit(questions);
        m_answer[i]->setObjectName(QStringLiteral("m_pAnswerEdit%1").arg(i + 1));
        forms[WayAnswer]->addRow(m_answerLabel[i], withTips(questions, m_answer[i], {answerTips[i]}));
    }
    // The certificate's page: the field names the file the text came from.
    QWidget *certificate = m_page[WayCertificate];
    m_certificateEdit = new ydLineEdit(certificate);
    m_certificateEdit->setObjectName(QStringLiteral("m_pCertificateEdit"));
    m_certificateEdit->setEnabled(false);
    m_import = new QPushButton(languageText(758), certificate);
    m_import->setObjectName(QStringLiteral("tablebtn"));
    auto *certificateRow = new QHBoxLayout;
    certificateRow->addWidget(m_certificateEdit, 1);
    certificateRow->addWidget(m_import);
    auto *certificateLabel = new QLabel(languageText(1776), certificate);
    certificateLabel->setObjectName(QStringLiteral("m_pCertificateLabel"));
    forms[WayCertificate]->addRow(certificateLabel, certificateRow);
    // The super code's page.
    QWidget *super = m_page[WaySuper];
    m_code = new ydBaseLineEdit(super);
    m_code->setObjectName(QStringLiteral("m_pSuperCodeEdit"));
    auto *codeLabel = new QLabel(languageText(1777), super);
    codeLabel->setObjectName(QStringLiteral("m_pSuperCodeLab"));
    forms[WaySuper]->addRow(codeLabel, m_code);
    // Every page: the new password with its strength, and its confirmation,
    // each with the eye that shows or hides what was typed.
    for (int way = 0; way < kWays; ++way) {
        QWidget *page = m_page[way];
        const auto passwordEdit = [page](const QString &name) {
            auto *edit = new ydLineEdit(page);
            edit->setShowPasswordEnabled(true);
            edit->setEchoMode(QLineEdit::Password);
            edit->setObjectName(name);
            return edit;
        };
        auto *password = passwordEdit(QStringLiteral("m_pNewPwdEdit%1").arg(way + 1));
        m_password[way] = password;
        forms[way]->addRow(languageText(836), withTips(page, password, {passwordTips[way]}));
        m_strength[way] = new Widget_CipherStrength(page);
        m_strength[way]->setObjectName(QStringLiteral("m_pCipher%1").arg(way + 1));
        connect(password, &ydLineEdit::pwdChanged, m_strength[way], &Widget_CipherStrength::onPasswordEditTextChange);
        forms[way]->addRow(languageText(866), m_strength[way]);
        auto *confirm = passwordEdit(QStringLiteral("m_pComfirmPwdEdit%1").arg(way + 1));
        m_confirm[way] = confirm;
        forms[way]->addRow(languageText(837), withTips(page, confirm, {confirmTips[way]}));
    }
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

recoverPswUsePage::Way recoverPswUsePage::shownWay() const
{
    const QString m = mode();
    if (m == QLatin1String(kModeCertificate))
        return WayCertificate;
    if (m == QLatin1String(kModeSuper))
        return WaySuper;
    return WayAnswer;
}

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
    // Only the pages of the accepted ways stay in the stack, in this order.
    const QSignalBlocker quiet(m_mode);
    for (QWidget *page : m_page)
        m_stack->removeWidget(page);
    for (int way = 0; way < kWays; ++way) {
        const auto &w = ways[way];
        if (accepted.contains(QLatin1String(w.mode)) && !(noSuperCode && qstrcmp(w.mode, kModeSuper) == 0)) {
            m_mode->addItem(languageText(w.text), QLatin1String(w.mode));
            m_stack->addWidget(m_page[way]);
        }
    }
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
    for (int way = 0; way < kWays; ++way)
        for (QLineEdit *e : {m_password[way], m_confirm[way]})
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
    // The chosen way's page; the questions' page shows only as many
    // questions as the device stores.
    if (!mode().isEmpty())
        m_stack->setCurrentWidget(m_page[shownWay()]);
    m_stack->setVisible(!mode().isEmpty());
    for (int i = 0; i < kAnswers; ++i)
        for (QWidget *w : {static_cast<QWidget *>(m_questionLabel[i]), static_cast<QWidget *>(m_questionBox[i]),
                           static_cast<QWidget *>(m_answerLabel[i]), static_cast<QWidget *>(m_answer[i]),
                           static_cast<QWidget *>(tip(QStringLiteral("m_pToolLab%1").arg(i + 1)))})
            w->setVisible(i < m_answerCount);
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
        showLine(languageText(kTextPlainHttp));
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
        // The operator may press OK again or cancel; the page says why
        // nothing happened.
        qDebug() << "/API/Login/TransKey/Get  failed";
        showLine(languageText(kTextNoAnswer));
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
        showLine(languageText(kTextNoAnswer));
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
    const QString newPassword = passwordEdit()->text();
    if (newPassword != confirmEdit()->text()) {
        passwordTips(languageText(852));
        return false;
    }
    m_ctx->setPasswordUnderTest(newPassword);
    QString message;
    if (!m_ctx->checkPassword(message)) {
        passwordTips(message);
        return false;
    }
    const int length = newPassword.size();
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
    if (newPassword.isEmpty()) {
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
    const QString newPassword = passwordEdit()->text();
    const QByteArray cipher = seal ? m_ctx->encrypt(newPassword.toUtf8()) : QByteArray();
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
        data.insert(QStringLiteral("password"), newPassword);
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
    m_newPassword = newPassword;
    emit doneRequest(1, nullptr);
}
