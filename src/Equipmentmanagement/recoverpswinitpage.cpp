#include "recoverpswinitpage.h"

#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydviews.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace ydsec;

namespace {
constexpr int kSetupTextTitle = 1759;
constexpr int kSetupTextQuestionWay = 1782;
constexpr int kSetupTextQuestionCaption = 1783; // questions 1 to 3: 1783 to 1785
constexpr int kSetupTextAnswer = 864;
constexpr int kSetupTextCertificateWay = 1776;
constexpr int kSetupTextExport = 1156;
constexpr int kSetupTextSuperCodeWay = 1786;
constexpr int kSetupTextOk = 715;
constexpr int kSetupTextCancel = 28;
constexpr int kSetupTextAnswerMissing = 1778;
constexpr int kSetupTextAnswerCharacters = 1737;
constexpr int kSetupTextExportFirst = 1781;
constexpr int kSetupTextNoAnswer = 1648; // "The device did not answer as expected."
constexpr int kSetupTextThreeQuestions = 3512;
constexpr int kSetupRowHeight = 35;
constexpr int kSetupButtonWidth = 75;
constexpr int kSetupButtonHeight = 25;

recoverPswInitPage::SaveChooser &setupSaveChooser()
{
    static recoverPswInitPage::SaveChooser c;
    return c;
}

QString askCertificatePath(QWidget *parent)
{
    if (setupSaveChooser())
        return setupSaveChooser()(parent);
    YdMacFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral(".txt"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    for (QAbstractItemView *view : dlg.findChildren<QAbstractItemView *>())
        view->setItemDelegate(new YdItemDelegate(view));
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

// The certificate always lands as a ".txt" beside the name the operator
// chose: everything from the first "." of the file name on is replaced.
// Only the file name is cut, never a folder whose name holds a dot.
QString certificatePath(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return QDir(info.path()).filePath(name + QStringLiteral(".txt"));
}
} // namespace

void recoverPswInitPage::setSaveChooser(SaveChooser chooser) { setupSaveChooser() = std::move(chooser); }

QStringList recoverPswInitPage::questionTexts()
{
    QStringList texts;
    for (int k = 1; k <= kMaxQuestion; ++k)
        // texts: 1760-1774
        texts << languageText(kTextQuestionBase + k);
    return texts;
}

recoverPswInitPage::recoverPswInitPage(DeviceIteminfo *dev, QWidget *parent)
    : Widget_DialogBase(parent), m_dev(dev), m_questionTexts(questionTexts())
{
    setObjectName(QStringLiteral("recoverPswInitPage"));
    setWindowTitle(languageText(kSetupTextTitle));
    resize(470, 532);
    auto *layout = new QVBoxLayout(this);

    m_questionGroup = new QWidget(this);
    m_questionGroup->setObjectName(QStringLiteral("m_pQuestionGroup"));
    auto *grid = new QGridLayout(m_questionGroup);
    m_pQuestionChk = new QCheckBox(languageText(kSetupTextQuestionWay), m_questionGroup);
    m_pQuestionChk->setObjectName(QStringLiteral("m_pQuestionChk"));
    grid->addWidget(m_pQuestionChk, 0, 0, 1, 2);
    for (int i = 0; i < kQuestions; ++i) {
        // texts: 1783-1785
        m_pQusetionLabel[i] = new QLabel(languageText(kSetupTextQuestionCaption + i), m_questionGroup);
        m_pQusetionLabel[i]->setObjectName(QStringLiteral("m_pQusetionLabel%1").arg(i + 1));
        m_pQuestionCombo[i] = new YdXPComboBox(m_questionGroup);
        m_pQuestionCombo[i]->setObjectName(QStringLiteral("m_pQuestionCombo%1").arg(i + 1));
        m_pQuestionCombo[i]->setMinimumHeight(kSetupRowHeight);
        m_pQuestionCombo[i]->setEnabled(false);
        m_pAnswerLabel[i] = new QLabel(languageText(kSetupTextAnswer), m_questionGroup);
        m_pAnswerLabel[i]->setObjectName(QStringLiteral("m_pAnswerLabel%1").arg(i + 1));
        m_pAnswerEdit[i] = new ydBaseLineEdit(m_questionGroup);
        m_pAnswerEdit[i]->setObjectName(QStringLiteral("m_pAnswerEdit%1").arg(i + 1));
        m_pAnswerEdit[i]->setMinimumHeight(kSetupRowHeight);
        m_pAnswerEdit[i]->setEnabled(false);
        grid->addWidget(m_pQusetionLabel[i], 1 + 2 * i, 0);
        grid->addWidget(m_pQuestionCombo[i], 1 + 2 * i, 1);
        grid->addWidget(m_pAnswerLabel[i], 2 + 2 * i, 0);
        grid->addWidget(m_pAnswerEdit[i], 2 + 2 * i, 1);
    }
    layout->addWidget(m_questionGroup);

    auto *certRow = new QHBoxLayout;
    m_pAuthChkBox = new QCheckBox(languageText(kSetupTextCertificateWay), this);
    m_pAuthChkBox->setObjectName(QStringLiteral("m_pAuthChkBox"));
    m_pExportButton = new QPushButton(languageText(kSetupTextExport), this);
    m_pExportButton->setObjectName(QStringLiteral("tablebtn"));
    m_pExportButton->setMinimumSize(kSetupButtonWidth, kSetupButtonHeight);
    m_pExportButton->setEnabled(false);
    certRow->addWidget(m_pAuthChkBox);
    certRow->addStretch(1);
    certRow->addWidget(m_pExportButton);
    layout->addLayout(certRow);

    m_pSuperCodeChk = new QCheckBox(languageText(kSetupTextSuperCodeWay), this);
    m_pSuperCodeChk->setObjectName(QStringLiteral("m_pSuperCodeChk"));
    layout->addWidget(m_pSuperCodeChk);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pOkButton = new QPushButton(languageText(kSetupTextOk), this);
    m_pOkButton->setObjectName(QStringLiteral("tablebtn"));
    m_pOkButton->setMinimumSize(kSetupButtonWidth, kSetupButtonHeight);
    m_pCancelButton = new QPushButton(languageText(kSetupTextCancel), this);
    m_pCancelButton->setObjectName(QStringLiteral("tablebtn"));
    m_pCancelButton->setMinimumSize(kSetupButtonWidth, kSetupButtonHeight);
    buttons->addWidget(m_pOkButton);
    buttons->addWidget(m_pCancelButton);
    layout->addLayout(buttons);

    connect(m_pQuestionChk, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < kQuestions; ++i) {
            m_pQuestionCombo[i]->setEnabled(on);
            m_pAnswerEdit[i]->setEnabled(on);
        }
    });
    connect(m_pAuthChkBox, &QCheckBox::clicked, m_pExportButton, &QPushButton::setEnabled);
    connect(m_pExportButton, &QPushButton::clicked, this, &recoverPswInitPage::getCertificate);
    connect(m_pOkButton, &QPushButton::clicked, this, &recoverPswInitPage::onOkBtnClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    for (YdXPComboBox *box : m_pQuestionCombo)
        connect(box, &QComboBox::currentTextChanged, this, &recoverPswInitPage::recvComboxIndexChange);
}

recoverPswInitPage::~recoverPswInitPage() = default;

QComboBox *recoverPswInitPage::questionBox(int i) const { return i >= 0 && i < kQuestions ? m_pQuestionCombo[i] : nullptr; }

QLineEdit *recoverPswInitPage::answerEdit(int i) const { return i >= 0 && i < kQuestions ? m_pAnswerEdit[i] : nullptr; }

QList<int> recoverPswInitPage::offeredQuestions() const
{
    QList<int> out;
    const auto &table = m_context.questionIds();
    for (int k = 1; k <= kMaxQuestion; ++k)
        if (table[size_t(k - 1)] == k)
            out << k;
    return out;
}

void recoverPswInitPage::requestDevInfo(int index)
{
    if (!m_dev || !m_dev->httpClient())
        return;
    if (index == kRequestRange) {
        connect(m_dev.data(), &DeviceIteminfo::getRecoverPwdRangeRes, this, &recoverPswInitPage::recvdevinfo,
                Qt::UniqueConnection);
        m_dev->httpClient()->postJson(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), kRequestRange,
                                      kTimeout);
    } else if (index == kRequestKey) {
        connect(m_dev.data(), &DeviceIteminfo::sendGetPublicKeyRes, this, &recoverPswInitPage::recvdevinfo,
                Qt::UniqueConnection);
        m_dev->httpClient()->postJson(QStringLiteral("/API/Login/TransKey/Get"), keyRequest({"base_x_public"}),
                                      kRequestKey, kTimeout);
    }
}

void recoverPswInitPage::recvdevinfo(int index, QJsonObject obj, int res)
{
    // A key reply while the page is still being edited is another dialog's
    // (or came unasked): neither its key nor its failure is this page's.
    if (index == kRequestKey && m_pQuestionChk->isEnabled() && m_pAuthChkBox->isEnabled() &&
        m_pSuperCodeChk->isEnabled())
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    // A range answered with an HTTP error or without its data offers no way
    // to set up: it fails as no answer does, instead of opening an empty page.
    const bool unusableRange = index == kRequestRange
                               && (obj.value(QLatin1String("htt_status")).toInt(200) != 200 || data.isEmpty());
    if (res != 0 || unusableRange) {
        // The page closes; the operator is told why nothing was set.
        toast(languageText(kSetupTextNoAnswer), false);
        emit doneRequest(-1, nullptr);
        return;
    }
    if (index == kRequestRange) {
        emit SwitchRecoverPage();
        setRecoverRange(data);
    } else if (index == kRequestKey) {
        const QJsonObject first = firstKeyEntry(obj);
        m_context.setPeerKey(first.value(QLatin1String("key")).toString().toLatin1(),
                             first.value(QLatin1String("seq")).toInt());
        buildSettings();
    }
}

void recoverPswInitPage::setRecoverRange(const QJsonObject &data)
{
    m_context.setRecoverRange(data);
    m_questionGroup->setVisible(data.contains(QLatin1String("answer_flag")));
    const bool certificate = data.contains(QLatin1String("certificate_flag"));
    m_pAuthChkBox->setVisible(certificate);
    m_pExportButton->setVisible(certificate);
    m_pSuperCodeChk->setVisible(data.contains(QLatin1String("super_pwd_flag")));
    fillQuestionBoxes();
}

// Each box lists the questions the device offered that the other two have
// not taken, so no question can be chosen twice and none the device would
// not know. Question i starts box i where it is offered; a box whose own is
// not offered starts on the lowest offered question still free, and stays
// empty when the device offers fewer than three.
void recoverPswInitPage::fillQuestionBoxes()
{
    const QList<int> offered = offeredQuestions();
    int start[kQuestions] = {};
    for (int i = 0; i < kQuestions; ++i)
        if (offered.contains(i + 1))
            start[i] = i + 1;
    for (int i = 0; i < kQuestions; ++i) {
        if (start[i])
            continue;
        for (int k : offered)
            if (std::find(std::begin(start), std::end(start), k) == std::end(start)) {
                start[i] = k;
                break;
            }
    }
    for (int i = 0; i < kQuestions; ++i) {
        YdXPComboBox *box = m_pQuestionCombo[i];
        const bool blocked = box->blockSignals(true);
        listFreeQuestions(box, start[i], start[(i + 1) % kQuestions], start[(i + 2) % kQuestions]);
        box->blockSignals(blocked);
    }
}

int recoverPswInitPage::chosenQuestion(const QComboBox *box)
{
    // The boxes are editable (read-only) for their look: what the operator
    // sees is the edit text, which an item of the box must match.
    const int item = box->findText(box->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return item >= 0 ? box->itemData(item).toInt() : 0;
}

void recoverPswInitPage::listFreeQuestions(YdXPComboBox *box, int keep, int taken1, int taken2)
{
    box->clear();
    for (int k : offeredQuestions()) {
        if (k == taken1 || k == taken2)
            continue;
        box->addItem(m_questionTexts.at(k - 1), k);
    }
    box->setCurrentIndex(box->findData(keep));
}

void recoverPswInitPage::rebuildBox(YdXPComboBox *box, YdXPComboBox *other1, YdXPComboBox *other2)
{
    listFreeQuestions(box, chosenQuestion(box), chosenQuestion(other1), chosenQuestion(other2));
}

void recoverPswInitPage::recvComboxIndexChange(const QString &)
{
    YdXPComboBox *changed = nullptr;
    for (YdXPComboBox *box : m_pQuestionCombo)
        if (sender() == box)
            changed = box;
    if (!changed)
        return;
    YdXPComboBox *b1 = m_pQuestionCombo[0];
    YdXPComboBox *b2 = m_pQuestionCombo[1];
    YdXPComboBox *b3 = m_pQuestionCombo[2];
    // The two boxes rebuilt, in order; each is rebuilt against the current
    // texts of the other two.
    YdXPComboBox *first = changed == b1 ? b2 : b1;
    YdXPComboBox *second = changed == b3 ? b2 : b3;
    const bool block1 = first->blockSignals(true);
    const bool block2 = second->blockSignals(true);
    rebuildBox(first, changed, second);
    rebuildBox(second, changed, first);
    first->blockSignals(block1);
    second->blockSignals(block2);
}

bool recoverPswInitPage::checkInput()
{
    if (m_pAuthChkBox->isChecked() && !m_certificateExported) {
        toast(languageText(kSetupTextExportFirst), false);
        return false;
    }
    if (!m_pQuestionChk->isChecked())
        return true;
    // Three different questions of the device's, or the device would be
    // sent a question set it refuses or cannot ask back.
    const QList<int> offered = offeredQuestions();
    QList<int> chosen;
    for (YdXPComboBox *box : m_pQuestionCombo) {
        const int k = chosenQuestion(box);
        if (!offered.contains(k) || chosen.contains(k)) {
            toast(languageText(kSetupTextThreeQuestions), false);
            return false;
        }
        chosen << k;
    }
    for (ydBaseLineEdit *edit : m_pAnswerEdit)
        if (edit->text().isEmpty()) {
            toast(languageText(kSetupTextAnswerMissing), false);
            return false;
        }
    const int low = m_context.answerMinLen();
    const int high = m_context.answerMaxLen();
    for (ydBaseLineEdit *edit : m_pAnswerEdit) {
        const int length = edit->text().size();
        if (length < low || length > high) {
            toast(languageText(kSetupTextAnswerCharacters).arg(low).arg(high), false);
            return false;
        }
    }
    // Answers of a device that does not encrypt them go as they are: only
    // inside a verified HTTPS connection.
    if ((!m_dev || !m_dev->m_passwordEnc) && !m_verifiedTransport) {
        toast(languageText(kTextPlainHttp), false);
        return false;
    }
    return true;
}

void recoverPswInitPage::setWaysEnabled(bool on)
{
    m_pQuestionChk->setEnabled(on);
    m_pAuthChkBox->setEnabled(on);
    m_pSuperCodeChk->setEnabled(on);
}

bool recoverPswInitPage::chosenSettings(int dialogResult, QJsonObject *out) const
{
    QJsonObject chosen;
    if (dialogResult == 1)
        chosen = m_recoverSettings;
    else if (m_noWayChosen)
        chosen = QJsonObject{{"answer_flag", false},
                             {"email_flag", false},
                             {"certificate_flag", false},
                             {"super_pwd_flag", false}};
    else
        return false;
    if (out)
        *out = chosen;
    return true;
}

void recoverPswInitPage::onOkBtnClicked()
{
    if (!m_pQuestionChk->isChecked() && !m_pAuthChkBox->isChecked() && !m_pSuperCodeChk->isChecked()) {
        m_noWayChosen = true;
        emit doneRequest(-1, nullptr);
        return;
    }
    if (!checkInput())
        return;
    setWaysEnabled(false);
    requestDevInfo(kRequestKey);
}

void recoverPswInitPage::buildSettings()
{
    const bool questions = m_pQuestionChk->isChecked();
    QJsonObject s{{"answer_flag", questions},
                  {"email_flag", false},
                  {"certificate_flag", m_pAuthChkBox->isChecked()},
                  {"super_pwd_flag", m_pSuperCodeChk->isChecked()}};
    if (questions) {
        QList<QPair<int, QString>> chosen;
        for (int i = 0; i < kQuestions; ++i)
            chosen.append({chosenQuestion(m_pQuestionCombo[i]), m_pAnswerEdit[i]->text()});
        std::sort(chosen.begin(), chosen.end());
        QJsonArray numbers;
        QStringList answers;
        for (const auto &c : qAsConst(chosen)) {
            numbers.append(c.first);
            answers << c.second;
        }
        s.insert(QStringLiteral("questions"), numbers);
        if (m_dev && m_dev->m_passwordEnc) {
            QJsonArray ciphers;
            for (const QString &a : qAsConst(answers)) {
                const QByteArray c = m_context.encrypt(a.toUtf8());
                if (c.isEmpty()) {
                    // No usable key: the answers never go in clear to a
                    // device that encrypts them. The operator may try again.
                    refuseWithoutKey();
                    setWaysEnabled(true);
                    return;
                }
                ciphers.append(QString::fromLatin1(c));
            }
            s.insert(QStringLiteral("enc_answers"),
                     QJsonObject{{"seq", m_context.peerSeq()},
                                 {"peer_key", QString::fromLatin1(m_context.publicKey())},
                                 {"cipher", ciphers}});
        } else {
            s.insert(QStringLiteral("answers"), QJsonArray::fromStringList(answers));
        }
    }
    m_recoverSettings = s;
    emit doneRequest(1, nullptr);
}

void recoverPswInitPage::getCertificate()
{
    if (!m_dev || !m_dev->httpClient())
        return;
    connect(m_dev.data(), &DeviceIteminfo::sendGetCertificate, this, &recoverPswInitPage::recvCertificate,
            Qt::UniqueConnection);
    m_dev->httpClient()->postJson(QStringLiteral("/API/RecoverPassword/Certificate/Export"),
                                  QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}, kRequestCertificate,
                                  kTimeout);
}

void recoverPswInitPage::recvCertificate(int, QJsonObject obj, int res)
{
    if (m_dev)
        disconnect(m_dev.data(), &DeviceIteminfo::sendGetCertificate, this, &recoverPswInitPage::recvCertificate);
    if (res != 0) {
        qDebug() << "recovery certificate: no answer";
        toast(languageText(kTextRequestFailed), false);
        return;
    }
    const QJsonValue certificate = obj.value(QLatin1String("data")).toObject().value(QLatin1String("certificate"));
    // A reply without a certificate leaves nothing to keep: writing an
    // empty file would pass for an exported certificate.
    if (!certificate.isString() || certificate.toString().isEmpty()) {
        qWarning() << "recovery certificate: the device's reply holds no certificate";
        toast(languageText(kTextRequestFailed), false);
        return;
    }
    const QString chosen = askCertificatePath(this);
    if (chosen.isEmpty())
        return;
    const QString path = certificatePath(chosen);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    const QByteArray bytes = certificate.toString().toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written)
        return;
    m_certificateExported = true;
    toast(path, true);
}
