// The alarm audio page of a speaker: the alarm kinds each customer build
// offers, a kind chosen once per speaker, rows loaded and saved through the
// tables (a kind this build does not list keeps its stored kind), and rows
// tried on the simulator's speaker.

#include "tree_fixture.h"

#include "devsim_process.h"
#include "ipspeakermanager.h"
#include "texttoaudiofilemanager.h"
#include "ydalarmspkaudioconfig.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "skin_paths.h"
#include "speakerprogram.h"
#include "ydspeakercaches.h"
#include "tone_wave.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QProcess>
#include <QResource>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QStyle>
#include "databasewrap.h"
#include <QTest>

namespace {

TEST(SpeakerAlarmKinds, EachCustomerBuildOffersItsKinds)
{
    const QList<int> plain{0, 1, 2, 8, 17, 14, 5, 6, 7, 10, 11, 12, 23, 19, 20, 21, 22, 9, 43, 44, 45, 18, 46, 47};
    struct Case {
        const char *build;
        SpeakerBuildFlags flags;
        QList<int> kinds;
    } cases[] = {
        {"none", {}, plain},
        {"tessa", {false, true, false},
         {0, 1, 2, 8, 17, 14, 5, 6, 7, 10, 11, 12, 23, 19, 20, 21, 22, 9, 43, 44, 45, 18, 36, 37, 38, 39, 46, 47}},
        {"orvane", {false, false, true}, {0, 1, 2, 8, 17, 18}},
        {"koral", {true, false, false}, {0, 8, 42, 17, 5, 6, 7, 10, 11, 12, 18, 16}},
        {"koral and tessa", {true, true, false}, {0, 8, 42, 17, 5, 6, 7, 10, 11, 12, 18, 36, 37, 38, 39}},
    };
    for (const Case &c : cases) {
        QList<int> got;
        for (const auto &entry : ydAlarmSpkAudioConfig::alarmTypeList(c.flags))
            got << entry.first;
        EXPECT_EQ(got, c.kinds) << c.build;
    }
}

QString audioShot(const QString &name)
{
    const QString d = yd::test::binDir() + "/../screenshots/speaker";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

class SpeakerAudioPage : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        port = face.startFace("ipspeaker", QJsonObject{{"user", "hall"}, {"password", "pw:Hall#1"}});
        ASSERT_NE(port, 0);
        speakerId = addDeviceRows("Hall speaker", 1, 0, 1000);
        cameraId = addDeviceRows("Cam B", 1, 2, 4);
        loadAll(false);
        speaker = list->findDevice(quint64(speakerId));
        ASSERT_TRUE(speaker);
        // The list's record would log in over the device protocol to whatever
        // listens on its port: it speaks to the speaker only through the links.
        speaker->m_enabled = false;
        speaker->m_port = 80;
        IPSpeakerManager::setVoicePort(port);
        speaker->m_user = "hall";
        speaker->m_password = "pw:Hall#1";
        speaker->m_connStatus = 1;
        tts = std::make_unique<textToAudioFileManager>(dir.file("AudioFile"), "ENU");
        configs = std::make_unique<ydSpeakerAlarmConfig>();
        configs->setTextToSpeech(tts.get());
        manager = std::make_unique<IPSpeakerManager>();
        manager->setToastHandler([](const QString &) {});
        page = std::make_unique<ydAlarmSpkAudioConfig>(manager.get(), configs.get(), tts.get());
        page->setToastHandler([this](const QString &t, bool ok) { toasts << (ok ? "+" : "-") + t; });
        page->show();
    }
    void TearDown() override
    {
        IPSpeakerManager::setVoicePort(IPSpeakerManager::kVoicePort);
        page.reset();
        manager.reset();
        configs.reset();
        tts.reset();
        TreeTest::TearDown();
    }
    QString kindName(int kind) const
    {
        for (const auto &e : ydAlarmSpkAudioConfig::alarmTypeList({}))
            if (e.first == kind)
                return e.second;
        return {};
    }
    bool offered(int row, const QString &name) const
    {
        YdXPComboBox *box = page->alarmTypeBox(row);
        auto *list = qobject_cast<QListView *>(box->view());
        const int i = box->findText(name, Qt::MatchExactly);
        return list && i >= 0 && !list->isRowHidden(i);
    }

    yd::test::DevSimProcess face;
    quint16 port = 0;
    qint64 speakerId = 0, cameraId = 0;
    DeviceIteminfo *speaker = nullptr;
    std::unique_ptr<textToAudioFileManager> tts;
    std::unique_ptr<ydSpeakerAlarmConfig> configs;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydAlarmSpkAudioConfig> page;
    QStringList toasts;
};

TEST_F(SpeakerAudioPage, AKindIsChosenOncePerSpeakerAndRowsGoThroughTheTables)
{
    page->setCurrentSpeaker(speaker);
    // Saved untouched: ten unassigned file rows.
    page->saveConfig();
    EXPECT_EQ(toasts.last(), "+" + languageText(1017));
    const QList<SpeakerAlarmConfig> defaults = configs->configsOfSpeaker(speaker);
    ASSERT_EQ(defaults.size(), 10);
    for (const SpeakerAlarmConfig &r : defaults)
        EXPECT_TRUE(r.AlarmType == -1 && r.Type == 1 && r.Path.isEmpty() && r.PlayCount == 1);

    const QString motion = kindName(0);
    page->alarmTypeBox(3)->setCurrentText(motion);
    EXPECT_TRUE(offered(3, motion)) << "a row still sees its own choice";
    for (int row : {1, 2, 4, 10})
        EXPECT_FALSE(offered(row, motion)) << row;
    EXPECT_TRUE(offered(1, QString())) << "the empty entry is always offered";
    page->alarmTypeBox(3)->setCurrentText(QString());
    EXPECT_TRUE(offered(7, motion));

    // A text row, saved and loaded back.
    page->alarmTypeBox(2)->setCurrentText(kindName(8));
    page->audioTypeBox(2)->setCurrentText(languageText(2809));
    EXPECT_TRUE(page->fileBox(2)->isHidden());
    EXPECT_FALSE(page->textField(2)->isHidden());
    page->textField(2)->setText("Motion in the hall");
    page->playCount(2)->setValue(3);
    page->saveConfig();
    const SpeakerAlarmConfig row2 = configs->configsOfSpeaker(speaker)[1];
    EXPECT_EQ(row2.AlarmType, 8);
    EXPECT_EQ(row2.Type, 2);
    EXPECT_EQ(row2.Path, "Motion in the hall");
    EXPECT_EQ(row2.PlayCount, 3);
    page->setCurrentSpeaker(nullptr);
    page->setCurrentSpeaker(speaker);
    EXPECT_EQ(page->textField(2)->text(), "Motion in the hall");
    EXPECT_TRUE(page->fileBox(2)->isHidden());
    EXPECT_EQ(page->alarmTypeBox(2)->currentText(), kindName(8));
    page->grab().save(audioShot("alarm_audio_page.png"));
}

// Numbered pictures put where the skin keeps its own, for those the skin
// lacks: drawn, packed by Qt's resource compiler and mapped under the skin's
// picture folder. Empty when the compiler is missing.
QString provideBadgePictures(const QString &folder)
{
    const QString rcc = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/rcc";
    if (!QFile::exists(rcc))
        return {};
    QDir().mkpath(folder + "/common");
    QString qrc = "<RCC><qresource prefix=\"/\">";
    for (int n = 1; n <= 10; ++n) {
        QImage picture(24, 30, QImage::Format_ARGB32);
        picture.fill(QColor(20 * n, 255 - 20 * n, 90));
        QPainter(&picture).drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
        const QString name = QString("common/%1-b.png").arg(n);
        if (!picture.save(folder + "/" + name))
            return {};
        qrc += "<file>" + name + "</file>";
    }
    qrc += "</qresource></RCC>";
    QFile f(folder + "/badges.qrc");
    if (!f.open(QIODevice::WriteOnly) || f.write(qrc.toUtf8()) < 0)
        return {};
    f.close();
    const QString out = folder + "/badges.rcc";
    if (QProcess::execute(rcc, {"-binary", f.fileName(), "-o", out}) != 0)
        return {};
    return out;
}

TEST_F(SpeakerAudioPage, EachRowShowsItsNumberPictureOrItsNumber)
{
    const auto badgesOf = [](ydAlarmSpkAudioConfig &p, int n) {
        return p.findChild<QLabel *>(QString("m_label_%1").arg(n));
    };
    // As the skin stands: its picture where it has one, else the number.
    for (int n = 1; n <= 10; ++n) {
        QLabel *badge = badgesOf(*page, n);
        ASSERT_NE(badge, nullptr) << n;
        EXPECT_GE(badge->minimumWidth(), 20);
        EXPECT_GE(badge->minimumHeight(), 30);
        const QImage skin(imagePath(QString("common/%1-b").arg(n)));
        if (skin.isNull()) {
            EXPECT_EQ(badge->text(), QString::number(n)) << n;
        } else {
            ASSERT_FALSE(badge->pixmap(Qt::ReturnByValue).isNull()) << n;
            EXPECT_EQ(badge->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                      skin.convertToFormat(QImage::Format_ARGB32)) << n;
        }
    }
    // With the ten pictures in the skin's folder the rows show them.
    const QString root = "/png/res/" + skinName + "/png";
    const bool skinHasThem = QFile::exists(imagePath("common/1-b"));
    const QString pack = skinHasThem ? QString() : provideBadgePictures(dir.file("badges"));
    if (!skinHasThem && pack.isEmpty())
        GTEST_SKIP() << "no resource compiler to pack the pictures with";
    if (!pack.isEmpty()) {
        ASSERT_TRUE(QResource::registerResource(pack, root));
    }
    {
        ydAlarmSpkAudioConfig other(manager.get(), configs.get(), tts.get());
        for (int n = 1; n <= 10; ++n) {
            QLabel *badge = badgesOf(other, n);
            ASSERT_NE(badge, nullptr) << n;
            const QImage picture(imagePath(QString("common/%1-b").arg(n)));
            ASSERT_FALSE(picture.isNull()) << n;
            ASSERT_FALSE(badge->pixmap(Qt::ReturnByValue).isNull()) << n << ": shows \"" << badge->text().toStdString() << "\"";
            EXPECT_EQ(badge->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                      picture.convertToFormat(QImage::Format_ARGB32)) << n;
            EXPECT_TRUE(badge->text().isEmpty()) << n;
        }
    }
    if (!pack.isEmpty())
        QResource::unregisterResource(pack, root);
}

// The skin has the ten row numbers of its own: every row shows its number's
// picture, none the plain number, and no two rows the same picture. What the
// operator sees (the label drawn offscreen) is the picture, not the text.
TEST_F(SpeakerAudioPage, EachRowShowsTheSkinsPictureOfItsNumber)
{
    QList<QImage> shown;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const QImage skin = QImage(imagePath(QString("common/%1-b").arg(n))).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(skin.isNull()) << "the skin has no picture of row " << n;
        auto *badge = page->findChild<QLabel *>(QString("m_label_%1").arg(n));
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->text().isEmpty()) << "shows \"" << badge->text().toStdString() << "\"";
        ASSERT_FALSE(badge->pixmap(Qt::ReturnByValue).isNull());
        const QImage picture = badge->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(picture, skin);
        for (int other = 0; other < shown.size(); ++other)
            EXPECT_NE(picture, shown[other]) << "row " << n << " shows row " << other + 1 << "'s picture";
        shown << picture;
        // The drawn label holds the picture's pixels where the picture
        // draws (the label centres nothing else there).
        const QImage drawn = badge->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect at = QStyle::alignedRect(badge->layoutDirection(), QStyle::visualAlignment(badge->layoutDirection(), badge->alignment()),
                                             skin.size(), badge->contentsRect());
        int same = 0, opaque = 0;
        for (int y = 0; y < skin.height(); ++y)
            for (int x = 0; x < skin.width(); ++x)
                if (qAlpha(skin.pixel(x, y)) == 255) {
                    ++opaque;
                    same += drawn.pixel(at.x() + x, at.y() + y) == skin.pixel(x, y);
                }
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(same, opaque) << "the label does not draw the picture";
    }
}

TEST_F(SpeakerAudioPage, AStoredKindThisBuildDoesNotListIsKept)
{
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    rows[4].AlarmType = 42;  // offered by another customer build only
    rows[4].Path = "/sounds/sensor.wav";
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    page->setCurrentSpeaker(speaker);
    EXPECT_TRUE(page->alarmTypeBox(5)->currentText().isEmpty());
    page->playCount(5)->setValue(2);
    page->saveConfig();
    EXPECT_EQ(configs->configsOfSpeaker(speaker)[4].AlarmType, 42);
    EXPECT_EQ(configs->configsOfSpeaker(speaker)[4].PlayCount, 2);
}

TEST_F(SpeakerAudioPage, ARowIsTriedOnTheSpeaker)
{
    page->setCurrentSpeaker(speaker);
    // What cannot play says why.
    QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
    QTest::mouseClick(page->localButton(1), Qt::LeftButton);
    page->audioTypeBox(1)->setCurrentText(languageText(2809));
    QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
    EXPECT_EQ(toasts, (QStringList{"-" + languageText(2874), "-" + languageText(2874), "-" + languageText(2875)}));

    page->textField(1)->setText("Door open");
    QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
    ASSERT_TRUE(page->remotePlaying());
    QTest::mouseClick(page->remoteButton(4), Qt::LeftButton);  // another row: nothing
    EXPECT_TRUE(page->remotePlaying());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->remotePlaying(); }, 20000)) << "the play ends by itself";
    const QJsonArray heard = face.command("ipspeaker", "sessions")["sessions"].toArray();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].toObject()["plays"].toInt(), 1);
    EXPECT_TRUE(QDir(dir.file("AudioFile")).entryList(QDir::Files).isEmpty()) << "no stored row says the text";

    speaker->m_connStatus = 0;
    toasts.clear();
    QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
    EXPECT_EQ(toasts, QStringList{"-" + languageText(2858)});
}

// The trial play on this computer: a row's file plays here, and its button
// is free again once the file has played to its end.
TEST_F(SpeakerAudioPage, ARowIsTriedOnThisComputerUntilItsFileEnds)
{
    const QString tone = dir.file("tone.wav");
    ASSERT_TRUE(yd::test::writeToneWave(tone, 8000, 300, 440.0, 8000));
    page->setCurrentSpeaker(speaker);
    page->audioTypeBox(1)->setCurrentText(languageText(2808));
    page->fileBox(1)->setEditText(tone);
    ASSERT_EQ(page->fileBox(1)->currentText(), tone);
    QTest::mouseClick(page->localButton(1), Qt::LeftButton);
    ASSERT_TRUE(page->localPlaying()) << toasts.join(", ").toStdString();
    QTest::mouseClick(page->localButton(4), Qt::LeftButton);  // another row while one plays: nothing
    EXPECT_TRUE(page->localPlaying());
    EXPECT_TRUE(yd::test::waitUntil([&] { return !page->localPlaying(); }, 20000)) << "the play ends with its file";
    // Free again: the row plays once more.
    QTest::mouseClick(page->localButton(1), Qt::LeftButton);
    EXPECT_TRUE(page->localPlaying());
    QTest::mouseClick(page->localButton(1), Qt::LeftButton);  // its own button stops it
    EXPECT_FALSE(page->localPlaying());
}

TEST_F(SpeakerAudioPage, AnAlarmOnARelatedCameraPlaysItsRowOnTheSpeaker)
{
    const QList<ydChannelData *> cams = tree->channelsOfDeviceAll(quint64(cameraId));
    ASSERT_EQ(cams.size(), 2);
    page.reset();  // the alarm road alone
    ydSpeakerRelation relation;
    relation.setSpeakerManager(manager.get());
    QString message;
    ASSERT_TRUE(relation.setSpeakerChannels(speaker, {cams[1]}, &message));
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    rows[0].AlarmType = 0;
    rows[0].Type = SpeakerAlarmConfig::Text;
    rows[0].Path = "Motion at the gate";
    rows[0].PlayCount = 2;
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));

    yd::speaker::alarmStarted(cams[0], 0);  // a camera the speaker does not serve
    yd::speaker::alarmStarted(cams[1], 8);  // a kind without a row
    EXPECT_EQ(IPSpeakerManager::instance()->modeOf(speaker), 0);
    yd::speaker::alarmStarted(cams[1], 0);
    EXPECT_EQ(IPSpeakerManager::instance()->modeOf(speaker), IPSpeakerManager::AlarmQueue);
    EXPECT_EQ(IPSpeakerManager::instance()->channelOf(speaker), qint64(cams[1]->id()));
    ASSERT_TRUE(yd::test::waitUntil([&] { return IPSpeakerManager::instance()->modeOf(speaker) == 0; }, 20000));
    const QJsonArray heard = face.command("ipspeaker", "sessions")["sessions"].toArray();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].toObject()["plays"].toInt(), 2);
    EXPECT_GT(heard[0].toObject()["bytes"].toInt(), 4000) << "the spoken text";
}

TEST_F(SpeakerAudioPage, ARemotePlayStopsOnItsOwnButtonOrASpeakerChangeAndKeepsAStoredRowsText)
{
    // Row 1 of the stored rows says the text that row 5 tries.
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    rows[0].Type = SpeakerAlarmConfig::Text;
    rows[0].Path = "Gate open";
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    page->setCurrentSpeaker(speaker);
    page->audioTypeBox(5)->setCurrentText(languageText(2809));
    page->textField(5)->setText("Gate open");
    page->textField(2)->setText("Other");
    page->audioTypeBox(2)->setCurrentText(languageText(2809));

    struct Case {
        const char *how;
        bool bySpeakerChange;
    } cases[] = {{"its own button", false}, {"another speaker chosen", true}};
    for (const Case &c : cases) {
        QTest::mouseClick(page->remoteButton(5), Qt::LeftButton);
        ASSERT_TRUE(page->remotePlaying()) << c.how;
        ASSERT_EQ(manager->modeOf(speaker), IPSpeakerManager::PlayFile) << c.how;
        QTest::mouseClick(page->remoteButton(2), Qt::LeftButton);  // another row: nothing
        EXPECT_TRUE(page->remotePlaying()) << c.how;
        EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::PlayFile) << c.how;
        if (c.bySpeakerChange)
            page->setCurrentSpeaker(nullptr);
        else
            QTest::mouseClick(page->remoteButton(5), Qt::LeftButton);
        EXPECT_FALSE(page->remotePlaying()) << c.how;
        EXPECT_EQ(manager->modeOf(speaker), 0) << c.how << ": the play stopped on the speaker";
        EXPECT_EQ(QDir(dir.file("AudioFile")).entryList(QDir::Files).size(), 1)
            << c.how << ": a stored row still says the text";
        page->setCurrentSpeaker(speaker);
        page->audioTypeBox(5)->setCurrentText(languageText(2809));
        page->textField(5)->setText("Gate open");
    }
}

// Regression: a row's box that lost its focus while the page was being
// destroyed reached the page's row maps after they were gone (a heap
// corruption that aborted the test program at the latest on the next
// allocation).
TEST_F(SpeakerAudioPage, ClosingThePageAfterAKindWasChosenTouchesNoFreedRows)
{
    ydSpeakerRelation relation;
    QString message;
    relation.setSpeakerChannels(speaker, {}, &message);
    page->setCurrentSpeaker(speaker);
    page->alarmTypeBox(1)->setCurrentText(kindName(0));
    page->alarmTypeBox(1)->setFocus();
    yd::test::waitUntil([] { return false; }, 300);  // events the page's widgets have pending
    page.reset();
    EXPECT_EQ(configs->configsOfSpeaker(speaker).size(), 10) << "the program goes on";
}

} // namespace

namespace {

// A save the table refuses says so, and the rows stay as they were stored.
TEST_F(SpeakerAudioPage, ASaveTheTableRefusesSaysSoAndKeepsTheStoredRows)
{
    page->setCurrentSpeaker(speaker);
    page->saveConfig();
    ASSERT_EQ(toasts.last(), "+" + languageText(1017));
    bool made = false;
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        made = db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TSpeakerAlarmConfig WHEN "
                                       "NEW.PlayCount = 7 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    ASSERT_TRUE(made);
    page->playCount(2)->setValue(7);
    page->saveConfig();
    EXPECT_EQ(toasts.last(), "-" + languageText(691)) << "not the saved notice";
    const QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[1].PlayCount, 1);
    DataBaseWrap::instance("Alarm")->sendSql([](ydDataBase *db) { db->exec(QStringLiteral("DROP TRIGGER refuse")); });
}

} // namespace

namespace {

// A row tried on a speaker that fails: it refuses the link though its
// record says online, or it drops the link in the middle of the play. The
// page says so, its button comes back, the speaker is left without a link
// and nothing was stored.
TEST_F(SpeakerAudioPage, ARemotePlayOnAFailingSpeakerEndsWithItsReason)
{
    page->setCurrentSpeaker(speaker);
    page->audioTypeBox(1)->setCurrentText(languageText(2809));
    struct Case {
        const char *name;
        QString text;
        bool dropMidway;
        int reason;
    } cases[] = {
        {"the speaker refuses the link", "Door open", false, 2802},
        {"the speaker drops the link midway",
         "The north gate has been open for a long time. Please close the north gate now. The north gate is still open.",
         true, 2859},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        face.command("ipspeaker", "clear");
        face.command("ipspeaker", c.dropMidway ? "online" : "offline");
        const QString stored = configs->configsOfSpeaker(speaker).value(0).Path;
        page->textField(1)->setText(c.text);
        toasts.clear();
        QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
        if (c.dropMidway) {
            ASSERT_TRUE(page->remotePlaying());
            ASSERT_TRUE(yd::test::waitUntil([&] {
                const QJsonArray s = face.command("ipspeaker", "sessions")["sessions"].toArray();
                return !s.isEmpty() && s[0].toObject()["bytes"].toInt() > 0;
            }, 20000));
            face.command("ipspeaker", "offline");
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->remotePlaying() && !toasts.isEmpty(); }, 20000));
        EXPECT_TRUE(toasts.last().startsWith("-")) << toasts.join("|").toStdString();
        EXPECT_TRUE(toasts.last().contains(languageText(c.reason))) << toasts.join("|").toStdString();
        EXPECT_EQ(manager->modeOf(speaker), 0) << "no link is left open";
        EXPECT_EQ(configs->configsOfSpeaker(speaker).value(0).Path, stored) << "the play stores nothing";
        // The button plays again once the speaker is back.
        face.command("ipspeaker", "online");
    }
    face.command("ipspeaker", "clear");
    page->textField(1)->setText("Door open");
    QTest::mouseClick(page->remoteButton(1), Qt::LeftButton);
    ASSERT_TRUE(page->remotePlaying());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->remotePlaying(); }, 20000));
    EXPECT_EQ(face.command("ipspeaker", "sessions")["sessions"].toArray().size(), 1);
}

} // namespace
