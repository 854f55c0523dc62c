#include "recoverpswinitpage.h"

#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydtreeenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace ydsec;

namespace {
constexpr int kIndexRange = 173;
} // namespace

recoverPswInitPage::recoverPswInitPage(DeviceIteminfo *dev, QWidget *parent)
    : Widget_DialogBase(parent), m_dev(dev)
{
    setObjectName(QStringLiteral("recoverPswInitPage"));
    auto *layout = new QVBoxLayout(this);
    m_chkAnswer = new QCheckBox(languageText(3418), this);
    m_chkAnswer->setObjectName(QStringLiteral("m_chkAnswer"));
    layout->addWidget(m_chkAnswer);
    auto *grid = new QGridLayout;
    for (int i = 0; i < kQuestions; ++i) {
        m_question[i] = new QComboBox(this);
        m_question[i]->setObjectName(QStringLiteral("m_question%1").arg(i));
        m_answer[i] = new QLineEdit(this);
        m_answer[i]->setObjectName(QStringLiteral("m_answer%1").arg(i));
        grid->addWidget(m_question[i], i, 0);
        grid->addWidget(m_answer[i], i, 1);
    }
    layout->addLayout(grid);
    m_chkSuper = new QCheckBox(languageText(3419), this);
    m_chkSuper->setObjectName(QStringLiteral("m_chkSuper"));
    layout->addWidget(m_chkSuper);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("LabelRedTip"));
    layout->addWidget(m_hint);
    m_ok = new QPushButton(languageText(715), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    layout->addWidget(m_ok);
    connect(m_ok, &QPushButton::clicked, this, &recoverPswInitPage::onOk);
    setRecoverRange(QJsonObject());
}

QString recoverPswInitPage::hint() const { return m_hint->text(); }

void recoverPswInitPage::requestFromDevice(int index)
{
    if (!m_dev || !m_dev->httpClient())
        return;
    if (index == kIndexRange) {
        connect(m_dev.data(), &DeviceIteminfo::getRecoverPwdRangeRes, this, &recoverPswInitPage::onRange,
                Qt::UniqueConnection);
        m_dev->httpClient()->postJson(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), kIndexRange, kTimeout);
    } else if (index == kIndexTransKey) {
        connect(m_dev.data(), &DeviceIteminfo::sendGetPublicKeyRes, this, &recoverPswInitPage::onKey,
                Qt::UniqueConnection);
        m_dev->httpClient()->postJson(QStringLiteral("/API/Login/TransKey/Get"), keyRequest({"base_x_public"}),
                                      kIndexTransKey, kTimeout);
    }
}

void recoverPswInitPage::onRange(int, QJsonObject obj, int res)
{
    if (m_dev)
        disconnect(m_dev.data(), &DeviceIteminfo::getRecoverPwdRangeRes, this, &recoverPswInitPage::onRange);
    const QJsonValue data = obj.value(QLatin1String("data"));
    if (res != 0 || !data.isObject()) {
        emit doneRequest(-1, nullptr);
        return;
    }
    setRecoverRange(data.toObject());
    emit SwitchRecoverPage();
}

void recoverPswInitPage::setRecoverRange(const QJsonObject &data)
{
    m_answersOffered = data.contains(QLatin1String("answer_flag"));
    m_superOffered = data.contains(QLatin1String("super_pwd_flag"));
    m_certificateOffered = data.contains(QLatin1String("certificate_flag"));
    const QString rangeKey = data.contains(QLatin1String("enc_answers")) ? QStringLiteral("enc_answers")
                                                                          : QStringLiteral("answers");
    const QJsonObject first =
        data.value(rangeKey).toObject().value(QLatin1String("items")).toArray().first().toObject();
    m_answerMin = 1;
    m_answerMax = 64;
    if (first.contains(QLatin1String("min_len")) && first.contains(QLatin1String("max_len"))) {
        m_answerMin = first.value(QLatin1String("min_len")).toInt();
        m_answerMax = first.value(QLatin1String("max_len")).toInt();
    }
    // Question k is offered when entry k of the device's list holds k.
    const QJsonArray numbers = data.value(QLatin1String("questions"))
                                   .toObject()
                                   .value(QLatin1String("items"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QLatin1String("items"))
                                   .toArray();
    m_offered.clear();
    for (int k = 1; k <= kMaxQuestion && k <= numbers.size(); ++k)
        if (numbers.at(k - 1).toInt() == k)
            m_offered << k;
    for (int i = 0; i < kQuestions; ++i) {
        m_question[i]->clear();
        for (int k : qAsConst(m_offered))
            // texts: 1760-1774
            m_question[i]->addItem(languageText(kTextQuestionBase + k), k);
        m_question[i]->setCurrentIndex(i < m_offered.size() ? i : -1);
        m_answer[i]->setMaxLength(m_answerMax > 0 ? m_answerMax : 64);
    }
    m_chkAnswer->setEnabled(m_answersOffered && m_offered.size() >= kQuestions);
    m_chkSuper->setEnabled(m_superOffered);
    m_chkAnswer->setChecked(false);
    m_chkSuper->setChecked(false);
}

bool recoverPswInitPage::readAnswers(QList<int> *questions, QStringList *answers)
{
    QList<QPair<int, QString>> chosen;
    QSet<int> seen;
    for (int i = 0; i < kQuestions; ++i) {
        const int q = m_question[i]->currentData().toInt();
        const QString a = m_answer[i]->text();
        if (q <= 0 || seen.contains(q)) {
            m_hint->setText(languageText(3420));
            return false;
        }
        if (a.size() < m_answerMin || a.size() > m_answerMax) {
            m_hint->setText(languageText(3421).arg(m_answerMin).arg(m_answerMax));
            return false;
        }
        seen.insert(q);
        chosen.append({q, a});
    }
    std::sort(chosen.begin(), chosen.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    for (const auto &c : chosen) {
        questions->append(c.first);
        answers->append(c.second);
    }
    return true;
}

void recoverPswInitPage::onOk()
{
    m_hint->clear();
    const bool answers = m_chkAnswer->isChecked();
    if (!answers && !m_chkSuper->isChecked()) {
        emit doneRequest(-1, nullptr);
        return;
    }
    m_pendingQuestions.clear();
    m_pendingAnswers.clear();
    if (answers && !readAnswers(&m_pendingQuestions, &m_pendingAnswers))
        return;
    // Answers of a device that encrypts passwords travel sealed for its key.
    if (answers && m_dev && m_dev->m_passwordEnc) {
        m_ok->setEnabled(false);
        requestFromDevice(kIndexTransKey);
        return;
    }
    if (answers && !m_verifiedTransport) {
        m_hint->setText(languageText(kTextClearRefused));
        return;
    }
    finish(QJsonObject());
}

void recoverPswInitPage::onKey(int, QJsonObject obj, int res)
{
    if (m_dev)
        disconnect(m_dev.data(), &DeviceIteminfo::sendGetPublicKeyRes, this, &recoverPswInitPage::onKey);
    m_ok->setEnabled(true);
    const QJsonObject first = firstKeyEntry(obj);
    const QByteArray key = first.value(QLatin1String("key")).toString().toLatin1();
    DevAuthContext ctx;
    ctx.setPeerKey(key, first.value(QLatin1String("seq")).toInt());
    QJsonArray ciphers;
    for (const QString &a : qAsConst(m_pendingAnswers)) {
        const QByteArray c = key.isEmpty() ? QByteArray() : ctx.encrypt(a.toUtf8());
        if (c.isEmpty())
            break;
        ciphers.append(QString::fromLatin1(c));
    }
    if (res != 0 || ciphers.size() != m_pendingAnswers.size()) {
        // No key, no answers: they never travel in clear to such a device.
        m_hint->setText(languageText(kTextNoKey));
        return;
    }
    finish(QJsonObject{{"seq", first.value(QLatin1String("seq")).toInt()},
                       {"peer_key", QString::fromLatin1(ctx.publicKey())},
                       {"cipher", ciphers}});
}

void recoverPswInitPage::finish(const QJsonObject &encAnswers)
{
    const bool answers = m_chkAnswer->isChecked();
    QJsonObject s{{"answer_flag", answers},
                  {"email_flag", false},
                  {"certificate_flag", false},
                  {"super_pwd_flag", m_chkSuper->isChecked()}};
    if (answers) {
        QJsonArray q;
        for (int n : qAsConst(m_pendingQuestions))
            q.append(n);
        s.insert(QStringLiteral("questions"), q);
        if (!encAnswers.isEmpty())
            s.insert(QStringLiteral("enc_answers"), encAnswers);
        else
            s.insert(QStringLiteral("answers"), QJsonArray::fromStringList(m_pendingAnswers));
    }
    m_settings = s;
    emit doneRequest(1, nullptr);
}
