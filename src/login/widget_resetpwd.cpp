/*
 * Runs a two-page dialog in which two stored security answers open the way to a new password for
 * the administrator record. The constructor loads the questions and decides once whether they can
 * be used. onBtnNextClicked takes each attempt past a throttle before comparing it and turns the
 * page on success; onBtnFinishClicked does nothing until that page is showing. setOldPassword has
 * to be called before the dialog runs, so that reuse of the old password is noticed. The outcome
 * leaves through doneRequest, and runPasswordResetDialog turns it into a bool.
 */
#include "widget_resetpwd.h"

#include "accountpassword.h"
#include "language_text.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "skin_paths.h"
#include "widget_cipherstrength.h"
#include "ydaccounttablemodel.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

Widget_ResetPwd::Widget_ResetPwd(QWidget *parent, bool alternative) : Widget_DialogBase(parent)
{
    resize(640, 450);
    auto *outer = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    const QPixmap info(imagePath(QStringLiteral("home/controlPanel/MenuInfo"), true, QStringLiteral("png")));

    auto *p1 = new QWidget;
    auto *v1 = new QVBoxLayout(p1);
    auto *png1 = new QLabel(p1);
    png1->setPixmap(info);
    v1->addWidget(png1);
    v1->addWidget(new QLabel(languageText(862), p1));
    auto *g1 = new QGridLayout;
    g1->setVerticalSpacing(20);
    m_pEdtQ1 = new ydLineEdit(p1);
    m_pEdtQ2 = new ydLineEdit(p1);
    m_pEdtAnswer1 = new ydLineEdit(p1);
    m_pEdtAnswer2 = new ydLineEdit(p1);
    for (ydLineEdit *q : {m_pEdtQ1, m_pEdtQ2}) {
        q->setMinimumSize(420, 38);
        q->setEnabled(false);
    }
    // The first-administrator form uses the same two patterns. Keep them alike, or an answer
    // accepted there might be impossible to type here.
    const QRegularExpression answerRule(alternative ? QStringLiteral("^[A-Za-z0-9 ]+$")
                                                    : QStringLiteral("^[A-Za-z0-9]+$"));
    for (ydLineEdit *a : {m_pEdtAnswer1, m_pEdtAnswer2}) {
        a->setMinimumSize(350, 38);
        a->setValidator(new QRegularExpressionValidator(answerRule, a));
    }
    g1->addWidget(new QLabel(languageText(863) + QStringLiteral(" 1"), p1), 0, 0);
    g1->addWidget(m_pEdtQ1, 0, 1);
    g1->addWidget(new QLabel(languageText(864), p1), 1, 0);
    g1->addWidget(m_pEdtAnswer1, 1, 1);
    g1->addWidget(new QLabel(languageText(863) + QStringLiteral(" 2"), p1), 2, 0);
    g1->addWidget(m_pEdtQ2, 2, 1);
    g1->addWidget(new QLabel(languageText(864), p1), 3, 0);
    g1->addWidget(m_pEdtAnswer2, 3, 1);
    v1->addLayout(g1);
    m_Labsta1 = new QLabel(p1);
    m_Labsta1->setObjectName(QStringLiteral("LabelRedTip"));
    v1->addWidget(m_Labsta1);
    m_pBtnCancel = new QPushButton(languageText(28), p1);
    m_pBtnNext = new QPushButton(languageText(860), p1);
    auto *b1 = new QHBoxLayout;
    for (QPushButton *b : {m_pBtnCancel, m_pBtnNext}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b1->addWidget(b);
    }
    v1->addLayout(b1);
    m_stack->addWidget(p1);

    auto *p2 = new QWidget;
    auto *v2 = new QVBoxLayout(p2);
    auto *png2 = new QLabel(p2);
    png2->setPixmap(info);
    v2->addWidget(png2);
    v2->addWidget(new QLabel(languageText(865), p2));
    auto *g2 = new QGridLayout;
    g2->setVerticalSpacing(16);
    m_pEdtPwd = new ydLineEdit(p2);
    m_pEdtPwdConfirm = new ydLineEdit(p2);
    for (ydLineEdit *e : {m_pEdtPwd, m_pEdtPwdConfirm}) {
        e->setMinimumSize(272, 38);
        e->setShowPasswordEnabled(true);
    }
    m_pStrengthwidget = new Widget_CipherStrength(p2);
    m_pStrengthwidget->setMinimumSize(272, 38);
    g2->addWidget(new QLabel(languageText(174), p2), 0, 0);
    g2->addWidget(m_pEdtPwd, 0, 1);
    g2->addWidget(new QLabel(languageText(837), p2), 1, 0);
    g2->addWidget(m_pEdtPwdConfirm, 1, 1);
    g2->addWidget(new QLabel(languageText(866), p2), 2, 0);
    g2->addWidget(m_pStrengthwidget, 2, 1);
    v2->addLayout(g2);
    m_Labsta2 = new QLabel(p2);
    m_Labsta2->setObjectName(QStringLiteral("LabelRedTip"));
    v2->addWidget(m_Labsta2);
    m_pBtnFinish = new QPushButton(languageText(861), p2);
    m_pBtnFinish->setObjectName(QStringLiteral("tablebtn"));
    v2->addWidget(m_pBtnFinish, 0, Qt::AlignRight);
    m_stack->addWidget(p2);

    YdUserPwdTable t;
    m_questions = t.getAll();
    // A question id is an offset into ten consecutive texts: id 7 shows text 874, or 2621 in the
    // alternative set.
    const int firstText = alternative ? 2614 : 867;
    // Two rows with known question ids are needed; anything else shows no
    // question and accepts no answer.
    m_questionsUsable = m_questions.size() >= 2;
    // An id outside 0 to 9 would pick an unrelated text, so one bad id in the first two rows makes
    // both unusable. Later rows are ignored.
    for (int i = 0; i < 2 && m_questionsUsable; ++i)
        if (m_questions[i].QuestionID < 0 || m_questions[i].QuestionID > 9)
            m_questionsUsable = false;
    if (m_questionsUsable) {
        // texts: 867-876 2614-2623
        m_pEdtQ1->setText(languageText(firstText + m_questions[0].QuestionID));
        // texts: 867-876 2614-2623
        m_pEdtQ2->setText(languageText(firstText + m_questions[1].QuestionID));
    }

    connect(m_pEdtPwd, &ydLineEdit::pwdChanged, m_pStrengthwidget, &Widget_CipherStrength::onPasswordEditTextChange);
    connect(m_pBtnNext, &QPushButton::clicked, this, [this](bool) { onBtnNextClicked(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this](bool) { onBtnCancelClicked(); });
    connect(m_pBtnFinish, &QPushButton::clicked, this, [this](bool) { onBtnFinishClicked(); });
}

void Widget_ResetPwd::onBtnNextClicked()
{
    // The throttle and its key do not belong to this dialog object, so opening a new dialog does
    // not start a separate count under another key.
    ydlogin::LoginThrottle &throttle = ydlogin::LoginThrottle::securityAnswers();
    // While the delay after repeated wrong answers runs, answers are not
    // even compared.
    if (!m_questionsUsable) {
        // This test comes first because the comparison below indexes rows 0 and 1, which a short
        // list does not have. The text is the one shown for wrong answers.
        m_Labsta1->setText(languageText(877));
        return;
    }
    // During the delay the operator is told to wait, and how long: "the
    // answers are incorrect" would be untrue for the right ones.
    if (const qint64 waitMs = throttle.remainingMs(throttleKey())) {
        m_Labsta1->setText(languageText(ydlogin::kTextWaitAfterWrongAnswers).arg(ydlogin::LoginThrottle::waitSeconds(waitMs)));
        return;
    }
    // A wrong first answer skips the second comparison. Either way one click records one failure,
    // and the message does not tell which answer was wrong.
    const bool ok = ydlogin::verifyAccountPassword(m_pEdtAnswer1->text(), m_questions[0].Answer)
                    && ydlogin::verifyAccountPassword(m_pEdtAnswer2->text(), m_questions[1].Answer);
    if (!ok) {
        throttle.recordFailure(throttleKey());
        m_Labsta1->setText(languageText(877));
        return;
    }
    throttle.recordSuccess(throttleKey());
    m_Labsta1->clear();
    m_stack->setCurrentIndex(1);
}

void Widget_ResetPwd::onBtnCancelClicked() { emit doneRequest(-1, nullptr); }

void Widget_ResetPwd::onBtnFinishClicked()
{
    // The method is invokable from outside the button, so the page itself is tested before
    // anything is changed.
    if (m_stack->currentIndex() != 1)
        return; // the answers were not accepted
    const QString pwd = m_pEdtPwd->text(), confirm = m_pEdtPwdConfirm->text();
    // Seven characters are refused and eight pass; an empty entry ends here too.
    if (pwd.size() <= 7) {
        m_Labsta2->setText(languageText(1212));
        return;
    }
    if (pwd != confirm) {
        m_Labsta2->setText(languageText(852));
        return;
    }
    // The old password is at hand only in its stored form, so the new text is verified against
    // that instead of being compared as text.
    if (ydlogin::verifyAccountPassword(pwd, m_oldPassword)) {
        m_Labsta2->setText(languageText(2773));
        return;
    }
    // An empty result means failure and must not be saved. Thirty-two ASCII characters fit the
    // limit, but seventeen letters such as é take 34 bytes and do not.
    const QString stored = ydlogin::hashAccountPassword(pwd);
    if (stored.isEmpty()) {
        // Longer than the stored form allows (32 UTF-8 bytes).
        m_Labsta2->setText(languageText(2613));
        return;
    }
    YdUserTable t;
    // The returned record belongs to this method, which has to delete it.
    YdUser *admin = t.getAdminUser();
    if (!admin) {
        m_Labsta2->setText(languageText(852));
        return;
    }
    admin->Password = stored;
    // This counts characters as QString does, not UTF-8 bytes: eight letters é give 8, although
    // they take 16 bytes.
    admin->PwdLength = pwd.size();
    const bool written = t.updateUser(admin);
    // Deleted before the result is examined, so the failure path frees the record as well.
    delete admin;
    if (!written) {
        // The old password still holds: say so rather than stay silent.
        m_Labsta2->setText(languageText(691));
        return;
    }
    emit doneRequest(1, nullptr);
}

namespace ydlogin {

bool runPasswordResetDialog(QWidget *parent, const QString &oldStoredPassword)
{
    // The set-up form picks its question texts by the same kind of flag; the ids stay the same,
    // but the wording and the answer rule follow it.
    auto *content = new Widget_ResetPwd(nullptr, LoginContext::instance().settings().alternative);
    content->setOldPassword(oldStoredPassword);
    Dialog_Base dlg(content, languageText(893), parent);
    // A result other than 1, such as the -1 sent by Cancel, counts as not changed.
    return dlg.exec() == 1;
}

} // namespace ydlogin
