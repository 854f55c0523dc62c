// The voice-prompt schedule of a face or plate entry and the upload of its
// prompts, against the simulated recorder's web API: periods read from and
// written back to the entry, replies that reach the row that asked, prompt
// files fetched only from the recorder, uploads in packets that the recorder
// joins into the same bytes, and failed uploads that keep the old prompt.

#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "test_support.h"
#include "voicepromptformat.h"
#include "widget_voiceprompts.h"
#include "widget_voiceprompts_set.h"
#include "ydalarmoutwidget.h"
#include "ydcombobox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace voiceprompt;

QString promptShot(const QString &name)
{
    // The tree delegate tests save into this same folder, so picture names must differ between the
    // two files or one overwrites the other.
    const QString d = yd::test::binDir() + "/../screenshots/speaker";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

// -- pure readers of the recorder's URL and of the picked file ---------------

TEST(VoicePromptFormat, SuffixAndHeadMustAgree)
{
    // Lengths are given explicitly because the literals hold zero bytes, at which a plain C string
    // would end. This head is 5 + 11 = 16 bytes long, as are the frame, wav and wma heads.
    const QByteArray id3 = QByteArray("ID3\x04\x00", 5) + QByteArray(11, '\0');
    const QByteArray frame = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(12, '\0');
    const QByteArray wav = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    const QByteArray wma = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
    struct Case {
        const char *path;
        QByteArray head;
        AudioKind suffix;
        AudioKind head_kind;
    } cases[] = {
        {"/a/prompt.mp3", id3, AudioKind::Mp3, AudioKind::Mp3},
        {"/a/PROMPT.MP3", frame, AudioKind::Mp3, AudioKind::Mp3},
        {"/a/door.wav", wav, AudioKind::Wav, AudioKind::Wav},
        {"/a/door.Wma", wma, AudioKind::Wma, AudioKind::Wma},
        {"/a/notes.txt", QByteArray("hello world, no audio"), AudioKind::Unknown, AudioKind::Unknown},
        // A folder that looks like an audio file does not make its files one.
        {"/a/song.mp3/notes.txt", id3, AudioKind::Unknown, AudioKind::Mp3},
        {"/a/noext", wav, AudioKind::Unknown, AudioKind::Wav},
        // Short or reserved heads are no audio.
        {"/a/x.wav", QByteArray("RIFF"), AudioKind::Wav, AudioKind::Unknown},
        {"/a/x.mp3", QByteArray("\xFF\xE8\x00\x00", 4), AudioKind::Mp3, AudioKind::Unknown},
        {"/a/x.mp3", QByteArray(), AudioKind::Mp3, AudioKind::Unknown},
    };
    for (const Case &c : cases) {
        // Name and content are judged apart, so that a caller can compare the two. A text file in
        // a folder named song.mp3 gives Unknown by its name, although its head says Mp3.
        EXPECT_EQ(kindOfSuffix(c.path), c.suffix) << c.path;
        EXPECT_EQ(kindOfHead(c.head), c.head_kind) << c.path;
    }
}

TEST(VoicePromptFormat, UrlTemplateFillsOnlyItsOwnFieldsAndLeadsOnlyToTheRecorder)
{
    // Port 8080 is the recorder's in this table. A template may spell it as the word Port or as
    // 8080, but 81 is refused, and so is a missing port, since http then means 80. A refusal is an
    // empty string.
    struct Case {
        const char *url;
        const char *want;
    } cases[] = {
        {"http://IP:Port/voiceprompts/FileName", "http://10.0.0.5:8080/voiceprompts/FileName"},
        // "IP" and "Port" inside the path are not the address.
        {"http://IP:Port/VoIPrompts/Portal/FileName", "http://10.0.0.5:8080/VoIPrompts/Portal/FileName"},
        {"https://IP:Port/p/FileName", "https://10.0.0.5:8080/p/FileName"},
        {"http://10.0.0.5:8080/p/FileName", "http://10.0.0.5:8080/p/FileName"},
        {"http://IP:8080/p/FileName", "http://10.0.0.5:8080/p/FileName"},
        // Any other peer, scheme or shape is refused.
        {"http://203.0.113.9:8080/p/FileName", ""},
        {"http://IP:81/p/FileName", ""},
        {"http://IP/p/FileName", ""},
        {"http://user@IP:Port/p/FileName", ""},
        {"http://IP:Port/p/FileName?x=1", ""},
        {"file:///etc/passwd", ""},
        {"ftp://IP:Port/FileName", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillUrlTemplate(c.url, "10.0.0.5", 8080), QString(c.want)) << c.url;
    // The template without a port, refused above, passes here because the recorder's port is 80,
    // the http default. The result writes the port out.
    EXPECT_EQ(fillUrlTemplate("http://IP/p/FileName", "10.0.0.5", 80), "http://10.0.0.5:80/p/FileName");

    // Just the closing FileName is replaced: the folder FileNames keeps its name although it
    // begins with the same word.
    EXPECT_EQ(fileUrl("http://h:1/FileNames/FileName", "07.mp3"), "http://h:1/FileNames/07.mp3");
    // The placeholder may be the tail of a longer name, so prompt_FileName becomes prompt_11.mp3.
    EXPECT_EQ(fileUrl("http://h:1/p/prompt_FileName", "11.mp3"), "http://h:1/p/prompt_11.mp3");
}

TEST(VoicePromptFormat, FileSizeTexts)
{
    // The unit changes exactly at each power of 1024: 1023 is still shown in bytes and 1024 is
    // 1.00K. 3 * 1048576 / 2 is 1572864 bytes, which gives 1.50M. Two decimals are shown even for
    // plain bytes.
    struct Case {
        qint64 size;
        const char *text;
    } cases[] = {{0, "0.00B"}, {1023, "1023.00B"}, {1024, "1.00K"}, {1536, "1.50K"},
                 {1048576, "1.00M"}, {3 * 1048576 / 2, "1.50M"}, {1073741824LL * 2, "2.00G"}};
    for (const Case &c : cases)
        EXPECT_EQ(Widget_VoicePrompts_upload::showFileSize(c.size), QString(c.text)) << c.size;
}

// -- the dialogs against the simulated recorder ------------------------------

class VoicePromptSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The English table is loaded before any dialog exists, because labels and toasts are
        // later compared with languageText and with English wording.
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        dev = std::make_unique<DeviceIteminfo>(true);
        dev->m_portType = 0;
        dev->m_devType = 3;
        dev->m_id = 91;
        dev->m_address = "127.0.0.1";
        // The simulator tells which port it got, so expected addresses are built from sim.port and
        // not from a fixed number.
        dev->m_webPort = sim.port("http_api");
        dev->m_httpObj = new httpObj(dev.get(), dev.get(), &nam);
        // First leg of a reply's way back: from the web client to the device. open() adds the
        // second, from the device's sendPromptsPageRes to the dialog; without either one, the
        // dialog would wait for its replies in vain.
        QObject::connect(dev->m_httpObj, &httpObj::HttpResp, dev.get(), &DeviceIteminfo::recHttpResp);
        record.device = dev.get();
        // The sign in front records whether the toast reported success, so one string comparison
        // checks both the text and its kind.
        hooks().toast = [this](const QString &t, bool ok) { toasts << (ok ? "+" : "-") + t; };
        // Stands in for a blocking modal run. The test queues a driver before the click that opens
        // a dialog, and the driver's return value becomes the dialog's result. With nothing queued
        // the answer is -1, so an unexpected dialog ends at once instead of hanging the test.
        hooks().runModal = [this](Dialog_Base &frame) {
            if (drivers.isEmpty())
                return -1;
            // The driver is taken off the list before it runs, because it may itself queue and
            // open another dialog, as the upload inside the source dialog does. The local copy
            // keeps it alive meanwhile.
            auto driver = drivers.takeFirst();
            return driver(frame);
        };
        hooks().chooseFiles = [this](QWidget *) { return chosen; };
    }
    void TearDown() override
    {
        // The dialog goes first: closing it still sends an Exit request through the device and may
        // use the hooks. The hooks are reset next because they capture this fixture and would
        // outlive it, and the device goes last.
        dialog.reset();
        hooks() = Hooks();
        dev.reset();
    }
    // Opens the dialog on the record and waits for the recorder's two replies.
    void open(int mode = 1)
    {
        dialog = std::make_unique<Widget_VoicePrompts>(&record, mode);
        // Connected after construction, yet no reply is missed: network replies are delivered by
        // the event loop, which does not run until the wait below.
        QObject::connect(dev.get(), &DeviceIteminfo::sendPromptsPageRes, dialog.get(),
                         &Widget_VoicePrompts::ParseSendJson);
        dialog->show();
        // A failed ASSERT in a helper leaves just the helper, so the calling test goes on after
        // the failure is recorded. Tests with a recorder that fails these requests build the
        // dialog themselves, as this wait could not succeed there.
        ASSERT_TRUE(yd::test::waitUntil([&] { return !dialog->getReply().isEmpty() && !dialog->rangeReply().isEmpty(); }));
    }
    bool settle()
    {
        // Both counts must be zero: a request can still sit in the dialog's queue while the web
        // client has nothing on the wire, and the other way round. The limit of 60 seconds leaves
        // room for uploads of about a megabyte; on a timeout the result is false.
        return yd::test::waitUntil([&] { return dialog->queuedRequests() == 0 && dev->m_httpObj->pendingCount() == 0; },
                                   60000);
    }
    QJsonObject state() { return sim.command("http_api", "device").value("device").toObject(); }
    // Keys that are not named keep their value: prompts stored by one call are still there after a
    // later call that sets vp_info.
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    QList<QJsonObject> sets()
    {
        // The data parts of the Set requests in order of arrival. Refused requests are listed too,
        // as is the Exit sent when a dialog closes, so tests that count entries empty vp_sets
        // first.
        QList<QJsonObject> out;
        for (const QJsonValue &v : state().value("vp_sets").toArray())
            out << v.toObject();
        return out;
    }
    QJsonObject requestData(const QString &path)
    {
        // Later matches overwrite earlier ones, so this is the data of the last request to the
        // path, or an empty object if there was none. The body is recorded as text and has to be
        // parsed here.
        QJsonObject data;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                data = QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8())
                           .object()
                           .value("data")
                           .toObject();
        return data;
    }
    // Twelve periods, prompts on the ones listed (with their own times).
    void fillRecord(const QMap<int, QPair<QTime, QTime>> &prompted)
    {
        QJsonArray chn, tm;
        for (int i = 0; i < 12; ++i) {
            // A period that is not listed gets the whole day, 00:00:00 to 23:59:59, and 255 as its
            // channel, the mark for no prompt. With {1: 8:00 to 9:00} the channels read 255, 1,
            // 255 and so on, twelve in all.
            const auto span = prompted.value(i, {QTime(0, 0), QTime(23, 59, 59)});
            chn.append(prompted.contains(i) ? i : 255);
            tm.append(QJsonObject{{"StartHour", span.first.hour()}, {"StartMinute", span.first.minute()},
                                  {"StartSecond", span.first.second()}, {"EndHour", span.second.hour()},
                                  {"EndMinute", span.second.minute()}, {"EndSecond", span.second.second()}});
        }
        record.VoicePromptsChn = chn;
        record.VoicePromptsTm = tm;
        record.VoicePromptsSel = QJsonArray{1, 0, 0, 0};
    }
    QList<int> rowOrder() const
    {
        // Reads the layout itself and not the rows map, so it tells the order on screen. Layout
        // items that are no TimeList, such as spacers, are skipped.
        QList<int> order;
        for (int i = 0; i < dialog->periodList()->count(); ++i)
            if (auto *row = qobject_cast<TimeList *>(dialog->periodList()->itemAt(i)->widget()))
                order << row->index();
        return order;
    }
    // A file of `size` bytes whose head is `head` (past a few megabytes a
    // sparse file, zeros after the head).
    QString makeFile(const QString &name, const QByteArray &head, qint64 size)
    {
        // At most 4 MiB are built in memory. A size of 3 GiB is reached by resizing the file
        // afterwards, which needs neither the memory nor the writing time.
        constexpr qint64 kWritten = 4 << 20;
        QByteArray data = head;
        // The filler repeats after 251 bytes, a prime that does not divide the packet sizes, so
        // packets that are swapped, lost or doubled give different bytes in the joined file.
        for (qint64 i = data.size(); i < qMin(size, kWritten); ++i)
            data.append(char((i * 31 + 7) % 251));
        data.truncate(int(qMin(size, kWritten)));
        const QString path = dir.path() + "/" + name;
        // The name may carry a folder, as in album.mp3/notes.txt, which has to exist before the
        // file can be opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        if (size > kWritten)
            f.resize(size);
        return path;
    }
    QByteArray storedPrompt(const QString &owner, int index)
    {
        const QJsonObject p =
            state().value("vp_prompts").toObject().value(owner).toObject().value(QString::number(index)).toObject();
        // A missing owner or index falls through the lookups as an undefined value and ends as an
        // empty array, so a prompt that is not there compares unequal to any real file.
        return QByteArray::fromBase64(p.value("b64").toString().toLatin1());
    }

    yd::test::DevSimProcess sim;
    yd::test::TempDir dir;
    // Declared before the device, and so destroyed after it: the device's httpObj was given a
    // pointer to this manager.
    QNetworkAccessManager nam;
    std::unique_ptr<DeviceIteminfo> dev;
    // The dialog works on this record through a pointer and puts values back into it when it
    // closes, so the record must outlive the dialog.
    LPInfoRecord record;
    std::unique_ptr<Widget_VoicePrompts> dialog;
    QStringList toasts;
    QList<std::function<int(Dialog_Base &)>> drivers;
    QStringList chosen;
};

TEST_F(VoicePromptSim, EachModeSendsItsControlFields)
{
    struct Case {
        int mode;
        const char *plate;
        // The same fields are expected in the Range request, the Get request and, with a command
        // added, the closing Set request. Only the plate mode carries license_plate.
        QJsonObject want;
    } cases[] = {
        {1, "", QJsonObject{{"control_type", "AiFace"}, {"download_mode", "mp3"}}},
        {2, "AB-123", QJsonObject{{"control_type", "AiPlate"}, {"license_plate", "AB-123"}, {"download_mode", "mp3"}}},
        {0, "", QJsonObject{{"control_type", "Normal"}, {"download_mode", "mp3"}}},
    };
    for (const Case &c : cases) {
        // Drops the requests of the previous mode, so that requestData cannot find an older one
        // for the same path.
        sim.command("http_api", "clear");
        record = LPInfoRecord();
        record.device = dev.get();
        record.plate = c.plate;
        open(c.mode);
        EXPECT_EQ(requestData("/API/AlarmConfig/VoicePrompts/Range"), c.want) << c.mode;
        EXPECT_EQ(requestData("/API/AlarmConfig/VoicePrompts/Get"), c.want) << c.mode;
        // The record came in empty, so these twelve periods are defaults that the dialog filled in
        // while opening.
        EXPECT_EQ(record.VoicePromptsTm.size(), 12) << c.mode;
        dialog.reset();
        // A dialog that ends without OK (its frame closed) leaves the entry as it came.
        EXPECT_TRUE(record.VoicePromptsTm.isEmpty()) << c.mode;
        EXPECT_TRUE(record.VoicePromptsChn.isEmpty()) << c.mode;
        // Closing says goodbye with the same fields.
        ASSERT_TRUE(yd::test::waitUntil([&] { return !sets().isEmpty(); }));
        QJsonObject exit = c.want;
        exit.insert("command", "Exit");
        EXPECT_EQ(sets().last(), exit) << c.mode;
        // Without this the wait of the next round would be satisfied at once by the Exit of this
        // one.
        setState({{"vp_sets", QJsonArray()}});
    }
}

TEST_F(VoicePromptSim, AnEmptyEntryGetsDefaultsThatCancelPutsBack)
{
    open();
    // An entry without any prompt still gets one row, period 0. That row offers no remove button,
    // so the list cannot become empty.
    ASSERT_EQ(dialog->rows().keys(), QList<int>{0});
    TimeList *row = dialog->rows().value(0);
    EXPECT_EQ(row->period(), qMakePair(QTime(0, 0, 0), QTime(23, 59, 59)));
    EXPECT_FALSE(row->hasPrompt());
    EXPECT_FALSE(row->clearButton()->isEnabled());
    EXPECT_FALSE(row->removeButton()->isVisibleTo(dialog.get()));
    EXPECT_EQ(record.VoicePromptsTm.size(), 12);
    EXPECT_EQ(record.VoicePromptsChn, QJsonArray({255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(record.VoicePromptsSel, QJsonArray({1, 0, 0, 0}));
    // The window height is 48 plus 59 for each row, here 107 with one row.
    EXPECT_EQ(dialog->height(), 48 + 59);
    // Every button shows a picture or a text.
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        EXPECT_TRUE(!b->icon().pixmap(16, 16).isNull() || !b->text().isEmpty()) << b->objectName().toStdString();
    // Lets pending layout and paint events run, so that the picture shows the finished dialog.
    QApplication::processEvents();
    dialog->grab().save(promptShot("voice_prompt_schedule_empty.png"));

    bool cancelled = false;
    // The dialog ends through doneRequest: -1 stands for cancel and 1 for OK.
    QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&](int r, QObject *) { cancelled = r == -1; });
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(record.VoicePromptsTm.isEmpty());
    EXPECT_TRUE(record.VoicePromptsChn.isEmpty());
    EXPECT_TRUE(record.VoicePromptsSel.isEmpty());
}

TEST_F(VoicePromptSim, RowsFollowThePromptsAndStayInPeriodOrder)
{
    fillRecord({{1, {QTime(8, 0), QTime(9, 0)}}, {3, {QTime(12, 0), QTime(13, 0)}}});
    open();
    // Period 0 gets its row although it has no prompt. Periods 1 and 3 have theirs because their
    // channel entry is not 255.
    EXPECT_EQ(rowOrder(), (QList<int>{0, 1, 3}));
    EXPECT_FALSE(dialog->rows().value(0)->hasPrompt());
    EXPECT_TRUE(dialog->rows().value(3)->hasPrompt());
    EXPECT_EQ(dialog->rows().value(3)->period(), qMakePair(QTime(12, 0), QTime(13, 0)));
    EXPECT_EQ(dialog->rows().value(3)->indexText(), "03");

    // Add takes the lowest free period, 2 here, and its row is put between 1 and 3 instead of at
    // the end.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(rowOrder(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(dialog->height(), 48 + 59 * 4);
    // Just eight periods are still free at this point, so most of the twenty clicks find nothing
    // to add and the list stays at twelve rows.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->rows().size(), 12);
    EXPECT_EQ(dialog->rows().value(11)->indexText(), "11");
    QApplication::processEvents();
    dialog->grab().save(promptShot("voice_prompt_schedule_full.png"));

    // Removing a row sends nothing; at OK its entry has no prompt.
    sim.command("http_api", "clear");
    QTest::mouseClick(dialog->rows().value(3)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->rows().size(), 11);
    EXPECT_FALSE(dialog->rows().contains(3));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(record.VoicePromptsChn.at(3).toInt(), 255);
    EXPECT_EQ(record.VoicePromptsChn.at(1).toInt(), 1);
    // The dialog object still exists here, so the Exit request that it sends on closing is not in
    // the list yet.
    EXPECT_TRUE(sim.command("http_api", "requests").value("requests").toArray().isEmpty());
}

TEST_F(VoicePromptSim, OkChecksThePromptedPeriods)
{
    struct Case {
        const char *name;
        // Ends count as part of a period: 8:00 to 9:00 and 9:00 to 10:00 share the second 9:00:00
        // and overlap, while an end at 8:59:59 is accepted. Period 0 covers the whole day in each
        // of these cases, but without a prompt it takes no part in the check.
        QTime s1, e1, s2, e2;
        bool secondPrompted;
        int toast; // 0: accepted
    } cases[] = {
        {"touching periods overlap", QTime(8, 0), QTime(9, 0), QTime(9, 0), QTime(10, 0), true, 2425},
        {"a second apart", QTime(8, 0), QTime(8, 59, 59), QTime(9, 0), QTime(10, 0), true, 0},
        {"start not before end", QTime(8, 0), QTime(9, 0), QTime(10, 0), QTime(10, 0), true, 473},
        {"an empty period is not checked", QTime(8, 0), QTime(9, 0), QTime(10, 0), QTime(10, 0), false, 0},
    };
    for (const Case &c : cases) {
        toasts.clear();
        QMap<int, QPair<QTime, QTime>> prompted{{1, {c.s1, c.e1}}};
        if (c.secondPrompted)
            prompted.insert(2, {c.s2, c.e2});
        fillRecord(prompted);
        if (!c.secondPrompted) {
            QJsonArray tm = record.VoicePromptsTm;
            // Gives the unprompted period equal start and end, which would be refused if it had a
            // prompt. The fields left out read as 0, so it is 10:00:00 to 10:00:00.
            tm[2] = QJsonObject{{"StartHour", 10}, {"EndHour", 10}};
            record.VoicePromptsTm = tm;
        }
        // A copy taken before the dialog opens, to show later that a refused OK has written
        // nothing into the record.
        const LPInfoRecord before = record;
        open();
        if (!c.secondPrompted) {
            // Period 2 has no prompt and hence no row yet. Rows 0 and 1 exist, so one press of Add
            // brings it.
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
            ASSERT_TRUE(dialog->rows().contains(2)) << c.name;
        }
        // 99 is neither of the dialog's results, so finding it unchanged means that the dialog did
        // not ask to close.
        int result = 99;
        QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        if (c.toast) {
            EXPECT_EQ(toasts, QStringList{"-" + languageText(c.toast)}) << c.name;
            EXPECT_EQ(result, 99) << c.name;
            EXPECT_EQ(record.VoicePromptsTm, before.VoicePromptsTm) << c.name;
        } else {
            EXPECT_TRUE(toasts.isEmpty()) << c.name;
            EXPECT_EQ(result, 1) << c.name;
            EXPECT_EQ(record.VoicePromptsChn.at(2).toInt(), c.secondPrompted ? 2 : 255) << c.name;
            EXPECT_EQ(record.VoicePromptsTm.at(2).toObject().value("StartHour").toInt(), c.s2.hour()) << c.name;
            // The end second tells the period's own times from the defaults: 10:00:00 has 0 where
            // a default end of 23:59:59 has 59.
            EXPECT_EQ(record.VoicePromptsTm.at(2).toObject().value("EndSecond").toInt(), 0) << c.name;
        }
        dialog.reset();
    }
}

TEST_F(VoicePromptSim, RepliesReachTheRowThatAsked)
{
    // Periods 1, 3 and 5 are prompted in the record, but the recorder is given prompts for 1 and 3
    // alone. Clearing period 5 is answered with success all the same.
    fillRecord({{1, {QTime(1, 0), QTime(2, 0)}}, {3, {QTime(3, 0), QTime(4, 0)}}, {5, {QTime(5, 0), QTime(6, 0)}}});
    setState({{"vp_prompts", QJsonObject{{"AiFace", QJsonObject{{"1", QJsonObject{{"kind", "LocalText"}, {"text", "a"}}},
                                                                 {"3", QJsonObject{{"kind", "LocalText"}, {"text", "b"}}}}}}}});
    open();
    // Three clears before any reply; the recorder answers them in turn.
    for (int i : {1, 3, 5})
        QTest::mouseClick(dialog->rows().value(i)->clearButton(), Qt::LeftButton);
    // The clicks above come without an event loop in between, so the three requests pile up in the
    // dialog's queue and are worked off here.
    ASSERT_TRUE(settle());
    for (int i : {1, 3, 5})
        EXPECT_FALSE(dialog->rows().value(i)->hasPrompt()) << i;
    QList<int> indexes;
    for (const QJsonObject &s : sets())
        indexes << s.value("index").toInt();
    // The recorder saw the requests in the order of the clicks, which is what lets an answer be
    // matched to its row.
    EXPECT_EQ(indexes, (QList<int>{1, 3, 5}));
    EXPECT_EQ(toasts, (QStringList{"+" + languageText(2292), "+" + languageText(2292), "+" + languageText(2292)}));
    EXPECT_TRUE(state().value("vp_prompts").toObject().value("AiFace").toObject().isEmpty());
    // OK stores the periods as the rows show them: without their prompts.
    ASSERT_EQ(record.VoicePromptsChn.at(3).toInt(), 3);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    for (int i : {1, 3, 5})
        EXPECT_EQ(record.VoicePromptsChn.at(i).toInt(), 255) << i;

    // A refused remove keeps the prompt and says so.
    dialog.reset();
    fillRecord({{2, {QTime(1, 0), QTime(2, 0)}}});
    open();
    toasts.clear();
    // From here on the recorder refuses Remove commands, so the row has to keep its prompt
    // although the user cleared it.
    setState({{"vp_refuse", QJsonObject{{"command", "Remove"}}}});
    QTest::mouseClick(dialog->rows().value(2)->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dialog->rows().value(2)->hasPrompt());
    EXPECT_EQ(toasts, QStringList{"-" + languageText(2293)});

    // A reply whose row was removed meanwhile goes nowhere.
    QTest::mouseClick(dialog->rows().value(2)->clearButton(), Qt::LeftButton);
    // The row goes while its own request is still open. settle() then lets the late reply arrive,
    // which must find no row and must not bring the old one back.
    QTest::mouseClick(dialog->rows().value(2)->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dialog->rows().contains(2));
}

TEST_F(VoicePromptSim, ARequestDroppedWithoutAReplyIsReportedAndTheNextOneGoesOut)
{
    // Shortens the check for lost replies so that the test need not wait for the normal interval.
    // TearDown puts the default back along with the other hooks.
    hooks().lostReplyCheckMs = 20;
    fillRecord({{1, {QTime(1, 0), QTime(2, 0)}}, {3, {QTime(3, 0), QTime(4, 0)}}});
    setState({{"vp_prompts", QJsonObject{{"AiFace", QJsonObject{{"1", QJsonObject{{"kind", "LocalText"}, {"text", "a"}}},
                                                                 {"3", QJsonObject{{"kind", "LocalText"}, {"text", "b"}}}}}}}});
    open();
    // This request goes out on the wire while the next one waits in the dialog's queue, so
    // abortAll hits the first alone.
    QTest::mouseClick(dialog->rows().value(1)->clearButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->rows().value(3)->clearButton(), Qt::LeftButton);
    // The web client gives up the request on the wire without answering it
    // (as when it stops a run of refused logins).
    dev->m_httpObj->abortAll();
    ASSERT_TRUE(settle());
    // A request that got no answer counts as failed: the row keeps its prompt and a failure toast
    // appears. The queue then moves on, and the second clear succeeds as usual.
    EXPECT_TRUE(dialog->rows().value(1)->hasPrompt());
    EXPECT_FALSE(dialog->rows().value(3)->hasPrompt());
    EXPECT_EQ(toasts, (QStringList{"-" + languageText(2293), "+" + languageText(2292)}));
    EXPECT_TRUE(state().value("vp_prompts").toObject().value("AiFace").toObject().value("3").isUndefined());
}

TEST_F(VoicePromptSim, PlayFetchesThePeriodFileFromTheRecorderOnly)
{
    // A ten-second prompt, so that it still plays when the second press comes.
    const QString mp3 = dir.path() + "/prompt.mp3";
    QProcess ffmpeg;
    // A real MP3 is needed, since the player has to decode it and reach its playing state. The
    // length also covers the round trip to the recorder before the second press.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=f=440:d=10",
                            "-codec:a", "libmp3lame", "-q:a", "9", "-y", mp3});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString b64 = QString::fromLatin1(f.readAll().toBase64());
    // One period with a single digit and one with two, because file names are padded: 07.mp3 and
    // 11.mp3.
    fillRecord({{7, {QTime(7, 0), QTime(8, 0)}}, {11, {QTime(11, 0), QTime(12, 0)}}});
    setState({{"vp_prompts", QJsonObject{{"AiFace", QJsonObject{{"7", QJsonObject{{"kind", "File"}, {"b64", b64}}},
                                                                 {"11", QJsonObject{{"kind", "File"}, {"b64", b64}}}}}}}});
    setState({{"vp_info", QJsonObject{{"url", "http://IP:Port/voiceprompts/FileName"}, {"language", "German"},
                                      {"ipc_channel_info", QJsonArray{0, 1}}}}});
    open();
    const QString base = QString("http://127.0.0.1:%1/voiceprompts/").arg(sim.port("http_api"));
    // The dialog keeps the template with the address already filled in and the file name still
    // open; the name is put in when a row is played.
    EXPECT_EQ(dialog->promptUrlTemplate(), base + "FileName");
    QStringList fetched;
    for (int i : {7, 11}) {
        TimeList *row = dialog->rows().value(i);
        QTest::mouseClick(row->soundButton(), Qt::LeftButton);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(row->player()) << i;
        const QUrl played = row->player()->media().request().url();
        // The address carries a query, so it is cut off before comparing; the next check makes
        // sure that there is one.
        EXPECT_EQ(played.adjusted(QUrl::RemoveQuery).toString(), base + row->indexText() + ".mp3") << i;
        EXPECT_FALSE(played.query().isEmpty()) << i;
        // The recorder served the period's file and it plays.
        fetched << row->indexText() + ".mp3";
        EXPECT_TRUE(yd::test::waitUntil([&] {
            return row->player()->state() == QMediaPlayer::PlayingState &&
                   state().value("vp_fetches").toArray().toVariantList().size() == fetched.size();
        })) << i << " " << row->player()->errorString().toStdString();
        EXPECT_EQ(state().value("vp_fetches").toArray().last().toString(), fetched.last()) << i;
        // A second press asks the recorder again and its reply stops the playback.
        QTest::mouseClick(row->soundButton(), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(row->player()->state(), QMediaPlayer::StoppedState) << i;
        EXPECT_EQ(sets().last().value("command").toString(), "Transform") << i;
        EXPECT_EQ(sets().last().value("index").toInt(), i) << i;
    }
    // Two rows with two presses each. A press sends a Transform command whether it starts or stops
    // the playback, which makes four.
    EXPECT_EQ(sets().size(), 4);
    EXPECT_EQ(state().value("vp_transformed").toObject().value("07.mp3").toString(), "AiFace/7");

    // A recorder that points elsewhere gets no fetch at all.
    dialog.reset();
    // The recorder now names another host in its template, so the filled template is empty. The
    // press is still sent and answered, but the player is left without media.
    setState({{"vp_info", QJsonObject{{"url", "http://203.0.113.7:80/x/FileName"}, {"language", "German"}}}});
    open();
    EXPECT_TRUE(dialog->promptUrlTemplate().isEmpty());
    TimeList *row = dialog->rows().value(7);
    QTest::mouseClick(row->soundButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(row->player());
    EXPECT_TRUE(row->player()->media().isNull());
}

TEST_F(VoicePromptSim, OutputChoiceTicksTheMaskAndCancelPutsItBack)
{
    fillRecord({});
    // The mask 5 has bits 0 and 2 set. Bit 0 is the first box, and a channel n sits at bit n + 1,
    // so bit 2 is channel 1.
    record.VoicePromptsSel = QJsonArray{5, 0, 0, 0};
    // Of the five entries, 500 and "x" get no box: four numbers of 32 bits hold 128 outputs, and
    // the last one is no number at all.
    setState({{"vp_info", QJsonObject{{"url", "http://IP:Port/voiceprompts/FileName"},
                                      {"ipc_channel_info", QJsonArray{0, 1, 32, 500, "x"}}}}});
    open();
    QStringList labels, ticked;
    drivers << [&](Dialog_Base &frame) {
        auto *w = qobject_cast<ydAlarmOutWidget *>(frame.content());
        if (!w)
            return -1;
        for (QCheckBox *b : w->boxes()) {
            labels << b->text();
            if (b->isChecked())
                ticked << b->text();
        }
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.grab().save(promptShot("voice_prompt_outputs.png"));
        // Untick channel 1, tick output 33 (IP channel 32).
        for (int i : {2, 3}) {
            QCheckBox *box = w->boxes().at(i);
            // Clicks near the left edge, where the indicator is drawn, since a press on the empty
            // part of a wide check box does not toggle it.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
        // The result 0 lets the new choice through to the record; the other drivers in this file
        // end their dialogs with -1.
        return 0;
    };
    QTest::mouseClick(dialog->outputButton(), Qt::LeftButton);
    EXPECT_EQ(labels, (QStringList{languageText(1520), dev->channelName(0), dev->channelName(1), dev->channelName(32)}));
    EXPECT_EQ(ticked, (QStringList{languageText(1520), dev->channelName(1)}));
    // Channel 1 is gone from the first number, which leaves bit 0 and the value 1. Channel 32 is
    // bit 33, that is bit 1 of the second number, hence the 2.
    EXPECT_EQ(record.VoicePromptsSel, QJsonArray({1, 2, 0, 0}));

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(record.VoicePromptsSel, QJsonArray({5, 0, 0, 0}));
}

// The recorder fails the dialog's opening requests: a refusal or bytes that
// are no JSON. The dialog says the settings could not be read, builds no
// output choice from an error, and its rows stay the record's.
TEST_F(VoicePromptSim, OpeningRepliesThatFailAreToldAndBuildNothing)
{
    struct Case {
        const char *name;
        const char *path;
        QJsonObject mode;
        // Tells which of the two opening replies fails. The other one still arrives, and the
        // checks below expect it to be kept.
        bool getFails;
    } cases[] = {
        {"the range refused", "/API/AlarmConfig/VoicePrompts/Range", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, false},
        {"the settings refused", "/API/AlarmConfig/VoicePrompts/Get", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, true},
        {"the settings not JSON", "/API/AlarmConfig/VoicePrompts/Get", {{"mode", "nonjson"}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fillRecord({{0, {QTime(8, 0), QTime(9, 0)}}});
        record.VoicePromptsSel = QJsonArray{1, 0, 0, 0};
        QJsonObject mode = c.mode;
        mode["path"] = c.path;
        sim.command("http_api", "mode", mode);
        toasts.clear();
        // open() is not used here because it waits for both replies, and one of them stays empty
        // in each case.
        dialog = std::make_unique<Widget_VoicePrompts>(&record, 1);
        QObject::connect(dev.get(), &DeviceIteminfo::sendPromptsPageRes, dialog.get(),
                         &Widget_VoicePrompts::ParseSendJson);
        dialog->show();
        // Waiting for the toast as well is needed, as the count of pending requests can be zero
        // before the dialog has dealt with the failure.
        ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_httpObj->pendingCount() == 0 && !toasts.isEmpty(); }));
        EXPECT_EQ(toasts, QStringList{"-" + languageText(51)});
        EXPECT_EQ(dialog->getReply().isEmpty(), c.getFails);
        EXPECT_EQ(dialog->rangeReply().isEmpty(), !c.getFails);
        EXPECT_EQ(rowOrder(), QList<int>{0});
        int asked = 0;
        // Counts how often a dialog is really opened. The output choice is built from the settings
        // reply, so it opens when just the range was refused, and not when the settings failed.
        drivers << [&](Dialog_Base &) {
            ++asked;
            return -1;
        };
        QTest::mouseClick(dialog->outputButton(), Qt::LeftButton);
        EXPECT_EQ(asked, c.getFails ? 0 : 1) << "no output choice from a failed reply";
        // When the settings failed, the driver was not used up and would otherwise run in the next
        // case.
        drivers.clear();
        EXPECT_EQ(record.VoicePromptsSel, QJsonArray({1, 0, 0, 0}));
        dialog.reset();
        // Gives the path its normal answers back, as the simulator runs on through all the cases.
        mode = QJsonObject{{"path", c.path}, {"mode", "auto"}};
        sim.command("http_api", "mode", mode);
    }
}

// The simulated recorder is the peer the dialogs are tested against: it takes
// only what the protocol allows, so that a client that strays shows.
TEST_F(VoicePromptSim, TheRecorderTakesOnlyPacketsOfItsProtocol)
{
    // An offered size of 8 characters makes short packets possible: the first slice has exactly 8,
    // the second 4, and the joined slice of 12 is over the limit.
    setState({{"vp_range", QJsonObject{{"package_size", QJsonObject{{"max", 8}}}}}});
    // The slice is sent under both data and file_data, and package_size is its length in Base64
    // characters, not in bytes of the file.
    auto packet = [](int index, int count, const QString &slice) {
        return QJsonObject{{"control_type", "AiFace"}, {"command", "Upload"}, {"index", 4},
                           {"convert_mode", "File"},   {"file_name", "p.mp3"}, {"packet_index", index},
                           {"data", slice},            {"file_data", slice},   {"download_mode", "mp3"},
                           {"file_count", count},      {"package_size", slice.size()}};
    };
    // Takes the object by value, so removing a key leaves the packet of the caller complete for
    // the other cases.
    auto without = [](QJsonObject o, const char *key) {
        o.remove(key);
        return o;
    };
    const QJsonObject p0 = packet(0, 2, "QUJDREVG"), p1 = packet(1, 2, "R0g=");
    struct Case {
        const char *name;
        QList<QJsonObject> bodies; // each {"version", "data"}
        QString lastReply;         // "success" or the refusal's error_code
        bool stored;
    };
    auto body = [](const QJsonObject &data, const char *version = "1.0") {
        return QJsonObject{{"version", version}, {"data", data}};
    };
    const Case cases[] = {
        {"two packets join", {body(p0), body(p1)}, "success", true},
        {"an abandoned upload does not spoil the next one", {body(p0), body(p0), body(p1)}, "success", true},
        {"a packet longer than the offered size", {body(packet(0, 1, "QUJDREVGR0g="))}, "packet_too_large", false},
        {"the file count changes between packets", {body(p0), body(packet(1, 3, "R0g="))}, "packet_out_of_order",
         false},
        {"a packet without its download mode", {body(p0), body(without(p1, "download_mode"))}, "bad_download_mode",
         false},
        {"another body version", {body(p0, "2.0")}, "bad_request", false},
        {"a text needs no download mode",
         {body(QJsonObject{{"control_type", "AiFace"}, {"command", "Upload"}, {"index", 4},
                           {"convert_mode", "LocalText"}, {"language", "English"}, {"text", "Hi"}})},
         "success", true},
    };
    QJsonObject reply;
    bool replied = false;
    // Ends the connection when the test does: it is declared after the variables that the lambda
    // captures by reference, so it is destroyed before them.
    QObject receiver;
    QObject::connect(dev.get(), &DeviceIteminfo::sendPromptsPageRes, &receiver, [&](int, QJsonObject obj, int) {
        reply = obj;
        replied = true;
    });
    for (const Case &c : cases) {
        // Removes what the previous case may have stored, as the check below looks at whether
        // period 4 has a prompt.
        setState({{"vp_prompts", QJsonObject()}});
        for (const QJsonObject &b : c.bodies) {
            // Must be reset before the request is posted, or the wait would pass on the reply to
            // the previous packet.
            replied = false;
            // Posted straight through the device without a dialog, so that packets can be sent
            // which the dialog would not build.
            ASSERT_TRUE(dev->m_httpObj->postJson("/API/AlarmConfig/VoicePrompts/Set", b, Upload, 20, -1)) << c.name;
            ASSERT_TRUE(yd::test::waitUntil([&] { return replied; })) << c.name;
        }
        // After the loop just the reply to the last body is left, so a case states the outcome of
        // its final packet and not of those before it.
        const QString got = reply.value("result").toString() == "success" ? QStringLiteral("success")
                                                                           : reply.value("error_code").toString();
        EXPECT_EQ(got.toStdString(), c.lastReply.toStdString()) << c.name;
        const QJsonValue prompt = state().value("vp_prompts").toObject().value("AiFace").toObject().value("4");
        EXPECT_EQ(!prompt.isUndefined(), c.stored) << c.name;
    }
    // The joined text is the file.
    setState({{"vp_prompts", QJsonObject()}});
    for (const QJsonObject &b : {body(p0), body(p1)}) {
        replied = false;
        dev->m_httpObj->postJson("/API/AlarmConfig/VoicePrompts/Set", b, Upload, 20, -1);
        ASSERT_TRUE(yd::test::waitUntil([&] { return replied; }));
    }
    // The recorder joins the slices as text before decoding: 8 + 4 characters give 6 + 2 bytes.
    EXPECT_EQ(storedPrompt("AiFace", 4), QByteArray("ABCDEFGH"));
}

// -- prompt sources and uploads ----------------------------------------------

class VoicePromptUpload : public VoicePromptSim {
protected:
    // Opens the source dialog of period `index`, runs `body` inside its modal
    // run and closes it.
    void withSource(int index, const std::function<void(Widget_VoicePrompts_set *)> &body)
    {
        // Queued before the click, because the click returns only after the dialog has run. The
        // body is captured by copy, while the rest of the test stays reachable by reference.
        drivers << [&, body](Dialog_Base &frame) {
            body(qobject_cast<Widget_VoicePrompts_set *>(frame.content()));
            return -1;
        };
        QTest::mouseClick(dialog->rows().value(index)->setButton(), Qt::LeftButton);
    }
    // Imports `path` in the source dialog and presses Upload in the upload
    // dialog; `after` sees the upload dialog once every packet was answered.
    void upload(Widget_VoicePrompts_set *source, const QString &path,
                const std::function<void(Widget_VoicePrompts_upload *)> &after)
    {
        chosen = QStringList{path};
        // Runs nested inside the driver of the source dialog, which has already been taken off the
        // list, so this one is next when Import opens the upload dialog.
        drivers << [&, after](Dialog_Base &frame) {
            auto *up = qobject_cast<Widget_VoicePrompts_upload *>(frame.content());
            QTest::mouseClick(up->uploadButton(), Qt::LeftButton);
            // Waits while the upload dialog is still open, so that the checks see its final bar
            // and messages and not a state halfway through.
            settle();
            after(up);
            return -1;
        };
        QTest::mouseClick(source->importButton(), Qt::LeftButton);
    }
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x21", 10);
};

TEST_F(VoicePromptUpload, APromptUploadsInPacketsThatTheRecorderJoins)
{
    open();
    // 6000 bytes become 8000 Base64 characters. With packets of 4096 characters that makes two, of
    // 4096 and 3904.
    const QString path = makeFile("door.mp3", id3, 6000);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    withSource(0, [&](Widget_VoicePrompts_set *source) {
        ASSERT_TRUE(source);
        for (QAbstractButton *b : source->findChildren<QAbstractButton *>())
            EXPECT_TRUE(!b->icon().pixmap(16, 16).isNull() || !b->text().isEmpty()) << b->objectName().toStdString();
        source->grab().save(promptShot("voice_prompt_source.png"));
        upload(source, path, [&](Widget_VoicePrompts_upload *up) {
            EXPECT_EQ(up->fileNameLabel()->text(), "door.mp3");
            EXPECT_EQ(up->fileSizeLabel()->text(), "5.86K");
            // The bar counts bytes of the file and not Base64 characters, so a finished upload
            // stands at 6000 and not at 8000.
            EXPECT_EQ(up->progressBar()->value(), 6000);
            EXPECT_FALSE(up->infoButton()->isVisibleTo(up));
            for (QAbstractButton *b : up->findChildren<QAbstractButton *>())
                EXPECT_TRUE(!b->icon().pixmap(16, 16).isNull() || !b->text().isEmpty()) << b->objectName().toStdString();
            up->grab().save(promptShot("voice_prompt_upload.png"));
        });
        EXPECT_EQ(source->packetCount(), 2);
        // The counter is back at 0 after the last packet, ready for the next upload from the same
        // dialog.
        EXPECT_EQ(source->packetIndex(), 0);
        EXPECT_TRUE(source->removeButton()->isEnabled());
    });
    EXPECT_EQ(storedPrompt("AiFace", 0), bytes);
    const QList<QJsonObject> s = sets();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].value("packet_index").toInt(), 0);
    EXPECT_EQ(s[0].value("package_size").toInt(), 4096);
    EXPECT_EQ(s[1].value("packet_index").toInt(), 1);
    EXPECT_EQ(s[1].value("package_size").toInt(), 3904);
    for (const QJsonObject &p : s) {
        EXPECT_EQ(p.value("file_count").toInt(), 2);
        EXPECT_EQ(p.value("file_name").toString(), "door.mp3");
        EXPECT_EQ(p.value("convert_mode").toString(), "File");
        EXPECT_EQ(p.value("command").toString(), "Upload");
        EXPECT_EQ(p.value("control_type").toString(), "AiFace");
        EXPECT_EQ(p.value("index").toInt(), 0);
    }
    EXPECT_TRUE(dialog->rows().value(0)->hasPrompt());
    // One success toast for the whole upload.
    EXPECT_EQ(toasts, QStringList{"+" + languageText(2294)});
}

TEST_F(VoicePromptUpload, AFailedUploadIsReportedAndKeepsTheOldPrompt)
{
    // Packets count from 0, so refusing packet 2 fails the third one. The first upload, 300 bytes
    // or 400 characters, fits into packet 0 and is not touched by the refusal.
    setState({{"vp_range", QJsonObject{{"language", QJsonObject{{"items", QJsonArray{"English"}}}},
                                       {"convert_mode", QJsonObject{{"items", QJsonArray{"File"}}}},
                                       {"package_size", QJsonObject{{"max", 1000}}}}},
              {"vp_refuse", QJsonObject{{"packet", 2}, {"error_code", "disk_full"}}}});
    open();
    const QString first = makeFile("old.mp3", id3, 300);
    withSource(0, [&](Widget_VoicePrompts_set *source) { upload(source, first, [](Widget_VoicePrompts_upload *) {}); });
    QFile f(first);
    f.open(QIODevice::ReadOnly);
    const QByteArray old = f.readAll();
    ASSERT_EQ(storedPrompt("AiFace", 0), old);
    toasts.clear();
    // Forgets the packets of the first upload, so that the count further down belongs to the
    // second one alone.
    setState({{"vp_sets", QJsonArray()}});

    const QString second = makeFile("new.mp3", id3, 3000); // 4000 Base64 characters: 4 packets
    withSource(0, [&](Widget_VoicePrompts_set *source) {
        upload(source, second, [&](Widget_VoicePrompts_upload *up) {
            // The bar shows the two packets the recorder took, and stays there.
            EXPECT_EQ(up->progressBar()->value(), 1500);
            EXPECT_TRUE(up->infoButton()->isVisibleTo(up));
            EXPECT_EQ(up->infoButton()->toolTip(), "disk_full");
            up->grab().save(promptShot("voice_prompt_upload_failed.png"));
            // Removing the file from the dialog leaves nothing to upload.
            QTest::mouseClick(up->removeButton(), Qt::LeftButton);
            EXPECT_FALSE(up->fileNameLabel()->isVisibleTo(up));
            EXPECT_FALSE(up->progressBar()->isVisibleTo(up));
            EXPECT_FALSE(up->infoButton()->isVisibleTo(up));
            EXPECT_FALSE(up->uploadButton()->isEnabled());
        });
        EXPECT_EQ(source->packetIndex(), 0);
    });
    // The fourth packet is not sent once the third has been refused, so the recorder sees three
    // and goes on holding the old prompt whole.
    EXPECT_EQ(sets().size(), 3);
    EXPECT_EQ(storedPrompt("AiFace", 0), old);
    EXPECT_TRUE(dialog->rows().value(0)->hasPrompt());
    // Two toasts for one failure: the general text and then the recorder's own error code.
    EXPECT_EQ(toasts, (QStringList{"-" + languageText(2295), "-disk_full"}));

    // On a period without a prompt, a failed upload leaves it without one.
    toasts.clear();
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // The refusal of packet 2 is still in force, so this upload fails at the same place as the one
    // before.
    withSource(1, [&](Widget_VoicePrompts_set *source) { upload(source, second, [](Widget_VoicePrompts_upload *) {}); });
    EXPECT_FALSE(dialog->rows().value(1)->hasPrompt());
    EXPECT_FALSE(dialog->rows().value(1)->clearButton()->isEnabled());
    EXPECT_TRUE(state().value("vp_prompts").toObject().value("AiFace").toObject().value("1").isUndefined());
}

TEST_F(VoicePromptUpload, OnlyAudioFilesUnderTheLimitAreSent)
{
    const QByteArray wavHead = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    struct Case {
        const char *name;
        QByteArray head;
        // 64 bits are needed for the last wave file: 3 << 30 is 3221225472, more than a signed
        // 32-bit integer can hold. The limit itself lies at 1048576 bytes, which is refused, while
        // one byte less is sent.
        qint64 size;
        const char *message; // empty: sent
    } cases[] = {
        {"LOUD.MP3", id3, 2000, ""},
        {"chime.wav", wavHead, 1048575, ""},
        {"chime2.wav", wavHead, 1048576, "File Size exceeds limit"},
        // Far more than memory holds as Base64 text: refused all the same.
        {"recording.wav", wavHead, qint64(3) << 30, "File Size exceeds limit"},
        {"notes.txt", QByteArray("plain text"), 100, "The file type is wrong"},
        {"album.mp3/notes.txt", id3, 100, "The file type is wrong"},
        {"fake.mp3", QByteArray("<html>not audio</html>"), 100, "The file type is wrong"},
        {"renamed.wav", id3, 100, "The file type is wrong"},
    };
    // Large packets keep the megabyte file to a few requests.
    QJsonObject range = state().value("vp_range").toObject();
    // 1048575 bytes are 1398100 Base64 characters, which makes 6 packets of this size against 342
    // of 4096. The range is read, changed in one field and written back whole, so that its other
    // fields are kept.
    range.insert("package_size", QJsonObject{{"max", 262144}});
    setState({{"vp_range", range}});
    open();
    for (const Case &c : cases) {
        const QString path = makeFile(c.name, c.head, c.size);
        // Cleared for each case, because an empty list is the proof that a refused file was not
        // sent at all.
        setState({{"vp_sets", QJsonArray()}});
        withSource(0, [&](Widget_VoicePrompts_set *source) {
            upload(source, path, [&](Widget_VoicePrompts_upload *up) {
                // The dialog names the file's real size.
                EXPECT_EQ(up->fileSizeLabel()->text(), Widget_VoicePrompts_upload::showFileSize(c.size)) << c.name;
                // True when the message is not empty, that is when the file has to be refused.
                if (*c.message) {
                    EXPECT_TRUE(up->infoButton()->isVisibleTo(up)) << c.name;
                    EXPECT_EQ(up->infoButton()->text(), QString(c.message)) << c.name;
                } else {
                    EXPECT_EQ(up->progressBar()->value(), c.size) << c.name;
                }
            });
        });
        EXPECT_EQ(sets().isEmpty(), *c.message != 0) << c.name;
    }
}

TEST_F(VoicePromptUpload, TextModesAndTheRecorderOffer)
{
    // Mode 2 is the plate mode, so the request checked at the end names AiPlate as its control
    // type.
    open(2);
    withSource(0, [&](Widget_VoicePrompts_set *source) {
        ASSERT_TRUE(source);
        // English, Chinese (hidden), German: the current language first chosen.
        QStringList langs;
        for (int i = 0; i < source->languageBox()->count(); ++i)
            langs << source->languageBox()->itemText(i);
        EXPECT_EQ(langs, (QStringList{"English", "German"}));
        EXPECT_EQ(source->languageBox()->currentText(), "German");
        EXPECT_EQ(source->packetSize(), 4096);
        EXPECT_FALSE(source->textEdit()->isVisibleTo(source));
        EXPECT_FALSE(source->removeButton()->isEnabled());

        // Local text needs no language, so that box is disabled, and Import stays disabled until
        // something has been typed.
        source->modeBox()->setCurrentIndex(source->modeBox()->findData("LocalText"));
        EXPECT_TRUE(source->textEdit()->isVisibleTo(source));
        EXPECT_FALSE(source->languageBox()->isEnabled());
        EXPECT_FALSE(source->importButton()->isEnabled());
        QTest::keyClicks(source->textEdit(), "Welcome");
        EXPECT_TRUE(source->importButton()->isEnabled());
        source->textEdit()->clear();
        EXPECT_FALSE(source->importButton()->isEnabled());

        source->modeBox()->setCurrentIndex(source->modeBox()->findData("NetworkText"));
        EXPECT_TRUE(source->languageBox()->isEnabled());
        QTest::keyClicks(source->textEdit(), "Hello");
        source->grab().save(promptShot("voice_prompt_source_text.png"));
        // With a text mode this button sends the text directly. No upload dialog comes up, which
        // is why no driver is queued for it.
        QTest::mouseClick(source->importButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(source->removeButton()->isEnabled());
    });
    const QJsonObject sent = sets().last();
    EXPECT_EQ(sent.value("convert_mode").toString(), "NetworkText");
    EXPECT_EQ(sent.value("language").toString(), "German");
    EXPECT_EQ(sent.value("text").toString(), "Hello");
    EXPECT_EQ(sent.value("license_plate").toString(), record.plate);
    EXPECT_EQ(sent.value("control_type").toString(), "AiPlate");
    EXPECT_TRUE(dialog->rows().value(0)->hasPrompt());

    // A recorder that gives no packet size gets packets of 4096 characters;
    // without a Range reply there is nothing to choose.
    struct Case {
        // Replies made by hand: a size of 0 falls back to 4096, while 512 is taken as it is. The
        // unknown mode "Other" is left out of the list, so that one of two modes remains.
        QJsonObject range;
        int size;
        int modes;
    } cases[] = {
        {QJsonObject{{"data", QJsonObject{{"package_size", QJsonObject{{"max", 0}}}}}}, 4096, 0},
        {QJsonObject{{"data", QJsonObject{{"package_size", QJsonObject{{"max", 512}}},
                                          {"convert_mode", QJsonObject{{"items", QJsonArray{"Other", "File"}}}}}}},
         512, 1},
        {QJsonObject(), 4096, 0},
    };
    for (const Case &c : cases) {
        // Built directly on an existing row and a given reply, so nothing has to be set up in the
        // recorder for these cases.
        Widget_VoicePrompts_set source(dialog->rows().value(0), c.range, "", "", 1);
        EXPECT_EQ(source.packetSize(), c.size);
        EXPECT_EQ(source.modeBox()->count(), c.modes);
    }
}

} // namespace
