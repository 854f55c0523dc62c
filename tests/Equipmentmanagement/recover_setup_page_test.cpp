// The recovery set-up page on its own: the question boxes a range gives and
// how they stay distinct, the order of the input checks, the settings built
// when the key arrives (plain and sealed), the certificate file, and the
// ways a range hides.
#include "recoverpswinitpage.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "test_support.h"
#include "x25519.h"
#include "ydtreeenv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the place of the program's toast display and keeps what would have been shown. Each call
// appends to both lists; the tests clear toasts between rounds but not successes, so the two stop
// matching index by index and only the newest success entry should be read.
class ToastEnv : public YdTreeEnv {
public:
    QStringList toasts;
    QList<bool> successes;
    void showToast(const QString &text, bool success) override
    {
        toasts << text;
        successes << success;
    }
};

// Nests the question numbers two levels deep, as questions.items[0].items, the shape the tests
// feed to setRecoverRange. A way that is switched off gets no key at all rather than a false one,
// because a missing key is what hides it.
QJsonObject rangeWith(const QJsonArray &questions, bool answers = true, bool certificate = true, bool super = true)
{
    QJsonObject data{{"questions", QJsonObject{{"items", QJsonArray{QJsonObject{{"items", questions}}}}}}};
    if (answers)
        data.insert("answer_flag", false); // present is what counts
    if (certificate)
        data.insert("certificate_flag", true);
    if (super)
        data.insert("super_pwd_flag", true);
    return data;
}

// The entry at index k - 1 holds k, which is the condition for question k to be offered, so this
// range offers all fifteen.
QJsonArray allFifteen()
{
    QJsonArray a;
    for (int k = 1; k <= 15; ++k)
        a.append(k);
    return a;
}

QStringList itemsOf(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Question texts of the given numbers, in that order.
QStringList questions(std::initializer_list<int> numbers)
{
    // Numbers count from 1 while the text list counts from 0, so 0 must not be passed in. Callers
    // that use 0 for an empty box test for it first.
    QStringList out;
    for (int k : numbers)
        out << recoverPswInitPage::questionTexts().at(k - 1);
    return out;
}

// Owns the page through a raw pointer and keeps the environment and the device as members, so both
// outlive it. Tests press the real buttons, then feed the device's replies in by hand and read the
// outcome from results and env.toasts.
class RecoverSetupPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page tells its questions apart by their texts: the program's.
        loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml"));
        // Installed before the first page is made, so that a toast from the page lands in env from
        // the start.
        YdTreeEnv::install(&env);
        // Zero selects answers in clear; tests of the sealed form set 1 themselves.
        device.m_passwordEnc = 0;
        newPage();
    }
    // A fresh page over a verified connection, its results and toasts cleared.
    void newPage()
    {
        // The pointer is null on the first call, which delete accepts. The lists are cleared after
        // the delete, so nothing from the old page is left in them.
        delete page;
        results.clear();
        env.toasts.clear();
        page = new recoverPswInitPage(&device);
        // With an unverified connection the page refuses to send plain answers, so the tests that
        // do not study that refusal need this set.
        page->setVerifiedTransport(true);
        // A child reports isVisible() only when its window is shown too, so the hiding tests
        // depend on this call.
        page->show();
        // The lambda has no context object, so the connection lasts as long as the page. That is
        // enough, since the fixture it captures deletes the page in TearDown at the latest.
        QObject::connect(page, &Widget_DialogBase::doneRequest, [this](int r, QObject *) { results << r; });
    }
    void TearDown() override
    {
        // The page goes first, while the environment is still installed and the device it was
        // given still exists.
        delete page;
        YdTreeEnv::install(nullptr);
        // The chooser is static and outlives a test. The lambdas set here capture locals by
        // reference, so one left in place would refer to variables that are gone.
        recoverPswInitPage::setSaveChooser(nullptr);
    }
    static void click(QAbstractButton *b)
    {
        // A check box reacts only on its indicator and label, and the centre of a stretched one
        // can lie beyond both. Six pixels from the left edge, at half height, hits the indicator.
        if (qobject_cast<QCheckBox *>(b))
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        else
            QTest::mouseClick(b, Qt::LeftButton);
    }
    // The edits start disabled, so tick answerBox before calling this. Each edit is cleared first
    // because typed keys add to the text already there; a list shorter than three leaves the
    // remaining edits empty.
    void answer(const QStringList &texts)
    {
        for (int i = 0; i < 3; ++i) {
            page->answerEdit(i)->clear();
            QTest::keyClicks(page->answerEdit(i), texts.value(i));
        }
    }
    // The device's key reply, as the device record routes it.
    void keyArrives(const QByteArray &key, int seq, int res = 0)
    {
        // The call runs straight through, so results and toasts can be checked on the next line. A
        // res of 0 stands for a reply that came; the failure tests pass 1 or 2.
        page->recvdevinfo(recoverPswInitPage::kRequestKey,
                          QJsonObject{{"data", QJsonObject{{"Key_lists", QJsonArray{QJsonObject{
                                                                              {"key", QString::fromLatin1(key)},
                                                                              {"seq", seq}}}}}}},
                          res);
    }

    ToastEnv env;
    // Made with false, so it has no connection objects behind it and no real reply can arrive. The
    // tests play the device's part.
    DeviceIteminfo device{false};
    recoverPswInitPage *page = nullptr;
    // The codes from doneRequest in order of arrival: 1 when the settings are ready, -1 when the
    // page closes without any.
    QList<int> results;
};

// Runs without a range, so it shows the page's own starting state: the question rows and the
// export button stay off until their check box is ticked.
TEST_F(RecoverSetupPage, EveryControlHasItsTextAndStartsAsDescribed)
{
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             page->answerBox(), page->certificateBox(), page->superCodeBox(), page->exportButton(), page->okButton(),
             page->cancelButton()})
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(page->answerBox()->text(), languageText(1782));
    EXPECT_EQ(page->certificateBox()->text(), languageText(1776));
    EXPECT_EQ(page->superCodeBox()->text(), languageText(1786));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(page->questionBox(i)->isEnabled());
        EXPECT_FALSE(page->answerEdit(i)->isEnabled());
        EXPECT_GE(page->questionBox(i)->minimumHeight(), 35);
    }
    EXPECT_FALSE(page->exportButton()->isEnabled());
    // The check boxes switch their rows and the export button.
    click(page->answerBox());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page->questionBox(i)->isEnabled() && page->answerEdit(i)->isEnabled());
    click(page->certificateBox());
    EXPECT_TRUE(page->exportButton()->isEnabled());
    click(page->certificateBox());
    EXPECT_FALSE(page->exportButton()->isEnabled());
}

// With all fifteen offered, each list has 13 entries: the box's own question and 4 to 15. The two
// missing ones are the current choices of the other boxes.
TEST_F(RecoverSetupPage, BoxesStartOnTheirOwnQuestionAndStayDistinct)
{
    page->setRecoverRange(rangeWith(allFifteen()));
    EXPECT_EQ(itemsOf(page->questionBox(0)), questions({1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(itemsOf(page->questionBox(1)), questions({2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(itemsOf(page->questionBox(2)), questions({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page->questionBox(i)->currentIndex(), 0);

    click(page->answerBox());
    // Saving an image does not create folders, so the target folder has to exist first.
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    EXPECT_TRUE(page->grab().save(yd::test::binDir() + "/../screenshots/recover_setup_page.png"));
    // Box 1 moves from question 1 to 5. That frees 1, which appears in the lists of boxes 2 and 3
    // at its numeric place, and takes 5 out of both.
    page->questionBox(0)->setCurrentText(questions({5}).first());
    // Box 2 offers every question but those of boxes 1 and 3, and keeps its own.
    EXPECT_EQ(itemsOf(page->questionBox(1)), questions({1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(page->questionBox(1)->currentText(), questions({2}).first());
    EXPECT_EQ(itemsOf(page->questionBox(2)), questions({1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(page->questionBox(2)->currentText(), questions({3}).first());
    EXPECT_EQ(page->questionBox(0)->currentText(), questions({5}).first());

    // A change of box 3 rebuilds boxes 1 and 2.
    page->questionBox(2)->setCurrentText(questions({9}).first());
    // Box 3 moved from 3 to 9, so 9 leaves the other two lists and 3 comes back to them, while box
    // 1 keeps its choice of 5.
    EXPECT_FALSE(itemsOf(page->questionBox(0)).contains(questions({9}).first()));
    EXPECT_FALSE(itemsOf(page->questionBox(1)).contains(questions({9}).first()));
    EXPECT_TRUE(itemsOf(page->questionBox(0)).contains(questions({3}).first()));
    EXPECT_EQ(page->questionBox(0)->currentText(), questions({5}).first());
}

TEST_F(RecoverSetupPage, OnlyTheQuestionsTheRangeOffersFillTheBoxesAtFirst)
{
    // Entry k offers question k only when it holds k. Box 2's own is not
    // offered: it starts on the lowest one still free, which no other box
    // lists then.
    page->setRecoverRange(rangeWith(QJsonArray{1, 0, 3, 4, 7, 6}));
    // Entry 2 holds 0 and entry 5 holds 7, so neither matches its position and both drop out. The
    // 7 does not offer question 7 either, as it stands in the fifth place.
    EXPECT_EQ(page->offeredQuestions(), (QList<int>{1, 3, 4, 6}));
    EXPECT_EQ(itemsOf(page->questionBox(0)), questions({1, 6}));
    EXPECT_EQ(itemsOf(page->questionBox(1)), questions({4, 6}));
    EXPECT_EQ(itemsOf(page->questionBox(2)), questions({3, 6}));
    EXPECT_EQ(page->questionBox(1)->currentText(), questions({4}).first());
}

// Whatever the range offers, the boxes never hold a question the device
// did not list, nor one question twice, and OK sends three distinct ones or
// refuses.
TEST_F(RecoverSetupPage, QuestionsTheDeviceDidNotOfferOrTwiceTheSameAreNeverSent)
{
    // Zeros fill places 2 and 3 so that the numbers appended next, from 4 on, stand at their own
    // positions and count as offered.
    QJsonArray oneAndFourOn{1, 0, 0};
    for (int k = 4; k <= 15; ++k)
        oneAndFourOn.append(k);
    struct Case {
        const char *what;
        QJsonArray range;
        QList<int> start;   // the boxes' first questions; 0: the box is empty
        int changeTo;       // a question box 1 is then set to; 0: none
        QJsonArray sent;    // empty: OK refuses
    };
    // In the first row boxes 2 and 3 lack their own question and take the lowest free ones, 4 and
    // 5. In the second, box 1 goes from 1 to 7, so 7, 2, 3 is sent sorted as 2, 3, 7. The last two
    // rows offer fewer than three questions, which leaves at least one box empty and makes OK
    // refuse.
    const Case cases[] = {
        {"questions 2 and 3 not offered", oneAndFourOn, {1, 4, 5}, 0, {1, 4, 5}},
        {"questions 1 to 8, box 1 changed", QJsonArray{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3}, 7, {2, 3, 7}},
        {"only two questions", QJsonArray{1, 2}, {1, 2, 0}, 0, {}},
        {"only question 3", QJsonArray{0, 0, 3}, {0, 0, 3}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A round that ends with a key reply goes through the locked state, so each case starts on
        // a new page with empty results and toasts.
        newPage();
        page->setRecoverRange(rangeWith(c.range));
        const QList<int> offered = page->offeredQuestions();
        QStringList offeredTexts;
        for (int k : offered)
            offeredTexts << questions({k});
        for (int i = 0; i < 3; ++i) {
            const int k = c.start.at(i);
            EXPECT_EQ(page->questionBox(i)->currentText(), k ? questions({k}).first() : QString()) << "box " << i;
        }
        click(page->answerBox());
        if (c.changeTo)
            page->questionBox(0)->setCurrentText(questions({c.changeTo}).first());
        // Every box: offered questions only, none chosen in another box.
        for (int i = 0; i < 3; ++i)
            for (const QString &item : itemsOf(page->questionBox(i))) {
                EXPECT_TRUE(offeredTexts.contains(item)) << "box " << i << ": " << item.toStdString();
                // Compares every listed item with the current choice of the other two boxes, so a
                // duplicate could not even be selected, not just not sent.
                for (int j = 0; j < 3; ++j)
                    if (j != i)
                        EXPECT_NE(item, page->questionBox(j)->currentText()) << "boxes " << i << ", " << j;
            }
        answer({"red", "green", "blue"});
        click(page->okButton());
        if (c.sent.isEmpty()) {
            // All three answers are filled in, so the refusal can only come from the missing
            // question.
            EXPECT_EQ(env.toasts, QStringList{languageText(3512)});
            EXPECT_TRUE(page->answerBox()->isEnabled()) << "still editing";
            EXPECT_TRUE(results.isEmpty());
            continue;
        }
        EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join("|").toStdString();
        // Answers go in clear here, so a text that is no real key is enough to finish the round.
        keyArrives("key", 5);
        ASSERT_EQ(results, QList<int>{1});
        EXPECT_EQ(page->settings().value("questions").toArray(), c.sent);
    }
}

TEST_F(RecoverSetupPage, InputChecksInTheirOrder)
{
    page->setRecoverRange(rangeWith(allFifteen()));
    struct Case {
        const char *what;
        bool certificate;
        QStringList answers;
        QString toast;
    };
    // One character over the limit of 64 named in the expected message.
    const QString tooLong(65, QLatin1Char('a'));
    // Each row also breaks a rule that is checked later, where there is one. Row 1 has empty
    // answers too, yet the certificate message wins. Row 2 has two overlong answers before the
    // empty third, so all answers are tested for emptiness before any length is looked at. In row
    // 3 the message counts 65 - 64 = 1 character too many, or names 1 as its first value, with 64
    // as the second.
    const Case cases[] = {
        {"certificate not exported wins", true, {"", "", ""}, languageText(1781)},
        {"an empty third answer", false, {tooLong, tooLong, ""}, languageText(1778)},
        {"65 characters", false, {"a", tooLong, "b"}, languageText(1737).arg(1).arg(64)},
    };
    click(page->answerBox());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The page is kept from case to case, so the box is clicked only when its state differs; a
        // click each time would toggle it the wrong way.
        if (page->certificateBox()->isChecked() != c.certificate)
            click(page->certificateBox());
        answer(c.answers);
        env.toasts.clear();
        click(page->okButton());
        EXPECT_EQ(env.toasts, QStringList{c.toast});
        // The last entry belongs to the toast just checked, as older flags stay in the list.
        EXPECT_EQ(env.successes.value(env.successes.size() - 1), false);
        EXPECT_TRUE(results.isEmpty());
        // Still editing: the ways are not locked.
        EXPECT_TRUE(page->answerBox()->isEnabled());
    }
}

// Nothing is ticked, so OK has nothing to set and reports -1 without asking for a key. The page
// object stays alive after doneRequest, which is why Cancel can be pressed on it afterwards and
// adds a second -1.
TEST_F(RecoverSetupPage, OkWithoutAnyWayClosesAndACancelToo)
{
    page->setRecoverRange(rangeWith(allFifteen()));
    click(page->okButton());
    EXPECT_EQ(results, QList<int>{-1});
    EXPECT_TRUE(page->settings().isEmpty());
    click(page->cancelButton());
    EXPECT_EQ(results, (QList<int>{-1, -1}));
}

TEST_F(RecoverSetupPage, QuestionsGoAscendingWithTheirAnswersPlainOrSealed)
{
    // This key pair plays the device: the page gets only the public half, and the test opens the
    // sealed answers with the private one.
    X25519Context *deviceKeys = createX25519();
    const QByteArray devicePublic = QByteArray::fromStdString(getPublicKey(deviceKeys, true));
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        // The page already exists at this point, so it has to read the mode from the device later
        // than in its constructor.
        device.m_passwordEnc = sealed ? 1 : 0;
        results.clear();
        page->setRecoverRange(rangeWith(allFifteen()));
        if (!page->answerBox()->isChecked())
            click(page->answerBox());
        if (!page->superCodeBox()->isChecked())
            click(page->superCodeBox());
        // The boxes end up on 5, 2 and 9 with the answers A, B and C. Sorted by question that is
        // 2, 5, 9, and the answers must move along as B, A, C.
        page->questionBox(0)->setCurrentText(questions({5}).first());
        page->questionBox(2)->setCurrentText(questions({9}).first());
        ASSERT_EQ(page->questionBox(1)->currentText(), questions({2}).first());
        answer({"A", "B", "C"});
        click(page->okButton());
        // Waiting for the key: the ways are locked, the answers read later.
        EXPECT_FALSE(page->answerBox()->isEnabled());
        EXPECT_FALSE(page->superCodeBox()->isEnabled());
        EXPECT_TRUE(results.isEmpty());
        // The reply is awaited in both modes, and only its arrival builds the settings and emits
        // doneRequest.
        keyArrives(devicePublic, 42);
        ASSERT_EQ(results, QList<int>{1});
        const QJsonObject s = page->settings();
        EXPECT_EQ(s.value("answer_flag"), QJsonValue(true));
        EXPECT_EQ(s.value("email_flag"), QJsonValue(false));
        EXPECT_EQ(s.value("certificate_flag"), QJsonValue(false));
        EXPECT_EQ(s.value("super_pwd_flag"), QJsonValue(true));
        EXPECT_EQ(s.value("questions").toArray(), (QJsonArray{2, 5, 9}));
        if (!sealed) {
            EXPECT_EQ(s.value("answers").toArray(), (QJsonArray{"B", "A", "C"}));
            EXPECT_FALSE(s.contains("enc_answers"));
        } else {
            EXPECT_FALSE(s.contains("answers"));
            // This local hides the fixture's env until the end of the block. The seq from the key
            // reply has to come back in it unchanged, beside the page's own public key that the
            // device needs to open the answers.
            const QJsonObject env = s.value("enc_answers").toObject();
            EXPECT_EQ(env.value("seq").toInt(), 42);
            const QJsonArray cipher = env.value("cipher").toArray();
            ASSERT_EQ(cipher.size(), 3);
            QStringList opened;
            // Each answer is sealed by itself, so the ciphers are opened one at a time and must
            // give the same order as the plain form.
            for (const QJsonValue &c : cipher) {
                std::string out;
                EXPECT_TRUE(decrypt(deviceKeys, env.value("peer_key").toString().toStdString(),
                                    c.toString().toStdString(), out, true));
                opened << QString::fromStdString(out);
            }
            EXPECT_EQ(opened, (QStringList{"B", "A", "C"}));
        }
        // Ready for the next round.
        newPage();
    }
    destroyX25519(deviceKeys);
}

TEST_F(RecoverSetupPage, KeyRepliesThatFailOrComeUnaskedOrUnusable)
{
    // One page passes through three stages: editing, waiting with a key it cannot use, and waiting
    // again with a failed request.
    page->setRecoverRange(rangeWith(allFifteen()));
    // Unasked: the page is still being edited.
    keyArrives("key", 1);
    EXPECT_TRUE(results.isEmpty());

    // A sealed device whose key is unusable: nothing in clear, try again.
    device.m_passwordEnc = 1;
    click(page->answerBox());
    answer({"red", "green", "blue"});
    click(page->okButton());
    env.toasts.clear();
    // The request itself succeeded (res 0) but the key is empty. The answers cannot be sealed, so
    // the page shows a toast and returns to editing instead of falling back to clear text.
    keyArrives("", 0);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(env.toasts, QStringList{languageText(3417)});
    EXPECT_TRUE(page->answerBox()->isEnabled());

    // A failed key reply closes the page.
    click(page->okButton());
    // The second OK put the page back into waiting, so this failure is its own and ends it with
    // -1.
    keyArrives("", 0, 2);
    EXPECT_EQ(results, QList<int>{-1});
    EXPECT_TRUE(page->settings().isEmpty());
}

// A key request that fails while the page waits for it closes the page and
// says so; a failed key reply while the page is still being edited (another
// dialog's, or one that came late) changes nothing.
TEST_F(RecoverSetupPage, AFailedKeyReplyIsThisPagesOnlyWhileItWaits)
{
    // The same failure code 2 appears in a waiting and an editing row, so the page's state, not
    // the code, decides the outcome.
    const struct {
        const char *what;
        bool waiting; // OK was pressed and the page waits for the key
        int res;
        QList<int> results;
        bool told;
    } cases[] = {
        {"no answer while waiting", true, 2, {-1}, true},
        {"no JSON while waiting", true, 1, {-1}, true},
        {"no answer while editing", false, 2, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        newPage();
        page->setRecoverRange(rangeWith(allFifteen()));
        click(page->answerBox());
        answer({"red", "green", "blue"});
        if (c.waiting)
            click(page->okButton());
        keyArrives("", 0, c.res);
        EXPECT_EQ(results, c.results);
        // Looks for the one message among all toasts, so the editing row proves that it was not
        // shown.
        EXPECT_EQ(env.toasts.contains(languageText(1648)), c.told) << env.toasts.join("|").toStdString();
        EXPECT_TRUE(page->settings().isEmpty());
    }
}

// The device asks for no sealing and the connection is not verified, so OK refuses before anything
// is requested and leaves the page open for editing.
TEST_F(RecoverSetupPage, PlainAnswersNeedAVerifiedConnection)
{
    page->setVerifiedTransport(false);
    page->setRecoverRange(rangeWith(allFifteen()));
    click(page->answerBox());
    answer({"red", "green", "blue"});
    click(page->okButton());
    EXPECT_EQ(env.toasts, QStringList{languageText(3462)});
    EXPECT_TRUE(page->answerBox()->isEnabled());
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(RecoverSetupPage, ARangeWithoutAWayHidesIt)
{
    // The question numbers are still in the range; only the missing answer_flag hides the group.
    page->setRecoverRange(rangeWith(allFifteen(), false, false, true));
    EXPECT_FALSE(page->questionGroup()->isVisible());
    EXPECT_FALSE(page->certificateBox()->isVisible());
    EXPECT_FALSE(page->exportButton()->isVisible());
    EXPECT_TRUE(page->superCodeBox()->isVisible());
    click(page->superCodeBox());
    click(page->okButton());
    keyArrives("key", 3);
    ASSERT_EQ(results, QList<int>{1});
    // The whole object is compared, so the settings must hold these four flags and no question or
    // answer keys when the answer way is unused.
    EXPECT_EQ(page->settings(), (QJsonObject{{"answer_flag", false},
                                             {"email_flag", false},
                                             {"certificate_flag", false},
                                             {"super_pwd_flag", true}}));
}

TEST_F(RecoverSetupPage, TheCertificateIsSavedAsTextBesideTheChosenName)
{
    QTemporaryDir dir;
    // The dot in the folder name checks that only the file name's suffix is replaced:
    // keys.d/cert.backup becomes keys.d/cert.txt, with the folder left as it is.
    ASSERT_TRUE(QDir(dir.path()).mkdir("keys.d"));
    // The letters outside ASCII show that the text is written as UTF-8, since that is how the file
    // is read back.
    const QJsonObject reply{{"result", "success"}, {"data", QJsonObject{{"certificate", "CERT-ÄÖ-123"}}}};
    struct Case {
        const char *what;
        QString chosen;
        QString written; // empty: nothing written
        QJsonObject reply;
        int res;
    };
    // The failed request carries a complete certificate, so it is res that must stop the saving.
    // The next row has res 0 but no certificate in its data, and must not leave an empty file
    // behind.
    const Case cases[] = {
        {"a dotted folder keeps its name", dir.path() + "/keys.d/cert.backup", dir.path() + "/keys.d/cert.txt", reply, 0},
        {"no suffix", dir.path() + "/mine", dir.path() + "/mine.txt", reply, 0},
        {"a failed request", dir.path() + "/failed", QString(), reply, 2},
        {"a reply without certificate", dir.path() + "/empty", QString(), QJsonObject{{"data", QJsonObject()}}, 0},
        {"cancelled", QString(), QString(), reply, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recoverPswInitPage::setSaveChooser([&](QWidget *) { return c.chosen; });
        // A new page for each case, because certificateExported() must start as false and an
        // earlier success would hide a failure.
        recoverPswInitPage fresh(&device);
        env.toasts.clear();
        fresh.recvCertificate(recoverPswInitPage::kRequestCertificate, c.reply, c.res);
        EXPECT_EQ(fresh.certificateExported(), !c.written.isEmpty());
        if (c.written.isEmpty()) {
            // A device that gave no certificate is said; a cancel is not.
            const bool failed = !c.chosen.isEmpty();
            // An empty choice means the user cancelled, which stays silent; with a name chosen,
            // the failure toast is expected.
            EXPECT_EQ(env.toasts, failed ? QStringList{languageText(3448)} : QStringList());
            continue;
        }
        QFile f(c.written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), "CERT-ÄÖ-123");
        // The toast after a success is the path really written, with its .txt ending, not the name
        // as chosen.
        EXPECT_EQ(env.toasts, QStringList{c.written});
    }
    // These are the names the two failing cases would have used, with .txt added to the chosen
    // name.
    EXPECT_FALSE(QFile::exists(dir.path() + "/failed.txt"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/empty.txt"));
}

TEST_F(RecoverSetupPage, AnExportedCertificateLetsTheCertificateWayThrough)
{
    QTemporaryDir dir;
    recoverPswInitPage::setSaveChooser([&](QWidget *) { return dir.path() + "/c"; });
    page->setRecoverRange(rangeWith(allFifteen()));
    click(page->certificateBox());
    click(page->okButton());
    // Ticking the box is not enough: OK is refused until a certificate has been saved, and the box
    // stays ticked for the next try.
    EXPECT_EQ(env.toasts, QStringList{languageText(1781)});
    page->recvCertificate(recoverPswInitPage::kRequestCertificate,
                          QJsonObject{{"data", QJsonObject{{"certificate", "abc"}}}}, 0);
    ASSERT_TRUE(page->certificateExported());
    click(page->okButton());
    // This way also waits for the key reply before it finishes, although there are no answers to
    // seal.
    keyArrives("key", 1);
    ASSERT_EQ(results, QList<int>{1});
    EXPECT_EQ(page->settings().value("certificate_flag"), QJsonValue(true));
    // The range did offer questions, but the answer way was not ticked, so none are sent.
    EXPECT_FALSE(page->settings().contains("questions"));
}

} // namespace
