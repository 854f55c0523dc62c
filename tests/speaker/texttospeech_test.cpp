// Texts rendered by the speech engine into the A-law wave files the
// speakers play: checked by soxi and ffprobe, not silent, one per text, the
// interface language's voice, and at quit only the program's own speech
// folder goes.

#include "texttoaudiofilemanager.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using yd::test::TempDir;
using Voice = textToAudioFileManager::Voice;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).trimmed();
}

TEST(SpeechVoice, TheInterfaceLanguagesVoiceElseEnglishElseTheDefault)
{
    const Voice en{"English", {"en-gb", "en"}}, us{"American", {"en-us"}}, fr{"French", {"fr-fr", "fr"}},
        de{"German", {"de"}}, es{"Spanish", {"es"}}, cmn{"Chinese", {"cmn", "zh-cmn"}}, pt{"Brazil", {"pt-br"}};
    struct Case {
        const char *ui;
        QList<Voice> voices;
        int chosen;
    } cases[] = {
        {"FRA", {en, fr}, 1},
        {"FRA", {en, de}, 0},
        {"DEU", {es, fr}, -1},
        {"CHS", {en, cmn}, 1},
        {"CHT", {en, cmn}, 1},
        {"PTB", {es, pt, en}, 1},
        {"XYZ", {de, us, en}, 1},
        {"ENU", {de, us}, 1},
        {"enu", {de, en}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textToAudioFileManager::chooseVoice(c.voices, textToAudioFileManager::targetLanguages(c.ui)),
                  c.chosen)
            << c.ui;
}

class Speech : public ::testing::Test {
protected:
    TempDir dir;
    QString folder() const { return dir.file(QStringLiteral("AudioFile")); }
};

TEST_F(Speech, ATextBecomesAnAlawWaveThatIsNotSilentOncePerText)
{
    textToAudioFileManager tts(folder(), QStringLiteral("ENU"));
    EXPECT_TRUE(tts.voiceLanguage().startsWith("en")) << tts.voiceLanguage().toStdString();
    const QString file = tts.textToFile(QStringLiteral("Intruder in the hall"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder()).canonicalFilePath());
    EXPECT_TRUE(QRegularExpression(R"(^\{[0-9a-f-]{36}\}\.wav$)").match(QFileInfo(file).fileName()).hasMatch())
        << file.toStdString();

    EXPECT_EQ(run("soxi", {"-e", file}), "A-law");
    EXPECT_EQ(run("soxi", {"-r", file}), "8000");
    EXPECT_EQ(run("soxi", {"-c", file}), "1");
    EXPECT_EQ(run("soxi", {"-b", file}), "8");
    const QString probe = run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                          "-of", "default=noprint_wrappers=1", file});
    EXPECT_TRUE(probe.contains("codec_name=pcm_alaw")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("sample_rate=8000")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("channels=1")) << probe.toStdString();
    const QString stat = run("sox", {file, "-n", "stat"});
    const QRegularExpressionMatch rms = QRegularExpression(R"(RMS\s+amplitude:\s+([0-9.]+))").match(stat);
    ASSERT_TRUE(rms.hasMatch()) << stat.toStdString();
    EXPECT_GT(rms.captured(1).toDouble(), 0.01) << "speech, not silence";
    const QString seconds = run("soxi", {"-D", file});
    EXPECT_GT(seconds.toDouble(), 0.5);

    // One file per text, case counts; a removal renders anew.
    EXPECT_EQ(tts.textToFile(QStringLiteral("Intruder in the hall")), file);
    const QString other = tts.textToFile(QStringLiteral("intruder in the hall"));
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, file);
    tts.removeFile(QStringLiteral("never rendered"));
    EXPECT_TRUE(QFile::exists(file));
    tts.removeFile(QStringLiteral("Intruder in the hall"));
    EXPECT_FALSE(QFile::exists(file));
    const QString again = tts.textToFile(QStringLiteral("Intruder in the hall"));
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, file);
    EXPECT_TRUE(tts.textToFile(QString()).isEmpty());
}

TEST_F(Speech, AFrenchInterfaceSpeaksFrench)
{
    textToAudioFileManager tts(folder(), QStringLiteral("FRA"));
    EXPECT_TRUE(tts.voiceLanguage().startsWith("fr")) << tts.voiceLanguage().toStdString();
    EXPECT_FALSE(tts.textToFile(QStringLiteral("Intrusion dans le hall")).isEmpty());

    // The voice is chosen when first needed: a text spoken before anyone
    // asked for the voice is spoken in the interface's language all the same,
    // not in the voice another manager left set in the engine.
    textToAudioFileManager english(folder(), QStringLiteral("ENU"));
    const QString englishFile = english.textToFile(QStringLiteral("Intruder in the hall"));
    textToAudioFileManager renderedFirst(folder(), QStringLiteral("FRA"));
    const QString frenchFile = renderedFirst.textToFile(QStringLiteral("Intruder in the hall"));
    ASSERT_FALSE(englishFile.isEmpty());
    ASSERT_FALSE(frenchFile.isEmpty());
    EXPECT_TRUE(renderedFirst.voiceLanguage().startsWith("fr")) << renderedFirst.voiceLanguage().toStdString();
    // The same text read by the rules of two languages is not as long.
    QFile a(englishFile), b(frenchFile);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_NE(a.size(), b.size());
}

TEST_F(Speech, AtQuitOnlyTheProgramsOwnSpeechFolderIsRemoved)
{
    // The folder of the program's own: removed with everything in it.
    {
        auto *tts = new textToAudioFileManager(folder(), QStringLiteral("ENU"));
        ASSERT_FALSE(tts->textToFile(QStringLiteral("Door open")).isEmpty());
        delete tts;
        EXPECT_FALSE(QFileInfo::exists(folder()));
    }
    // A speech folder that is a link into the user's files: never used,
    // never emptied.
    {
        const QString keep = dir.write(QStringLiteral("Documents/keep.txt"), "mine");
        ASSERT_TRUE(QFile::link(QFileInfo(keep).absolutePath(), folder()));
        auto *tts = new textToAudioFileManager(folder(), QStringLiteral("ENU"));
        EXPECT_TRUE(tts->textToFile(QStringLiteral("Door open")).isEmpty());
        delete tts;
        EXPECT_TRUE(QFile::exists(keep));
        QFile::remove(folder());
    }
    // A folder that is not the speech folder: only the rendered files go.
    {
        const QString keep = dir.write(QStringLiteral("Shared/keep.txt"), "mine");
        auto *tts = new textToAudioFileManager(QFileInfo(keep).absolutePath(), QStringLiteral("ENU"));
        const QString file = tts->textToFile(QStringLiteral("Door open"));
        ASSERT_FALSE(file.isEmpty());
        delete tts;
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(QFile::exists(keep));
    }
}

} // namespace
