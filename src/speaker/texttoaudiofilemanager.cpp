/*
 * Turns texts into wave files and remembers them by text. On a first request render() has the
 * engine speak into a sample buffer through collect(), converts the samples to A-law, and writes
 * them behind the header that waveOf() builds. The engine is started and the voice chosen once,
 * when first needed, and the outcome serves all later texts. Files stay until removeFile() or the
 * destructor deletes them.
 */
#include "texttoaudiofilemanager.h"

#include "alaw_audio.h"
#include "model_settings.h"

#include <espeak-ng/speak_lib.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// Not owned by a parent; the destructor resets it, so existing() returns null after the manager is
// deleted.
textToAudioFileManager *g_ttsInstance = nullptr;

// The engine is one per process; it is set up once, on first use.
int engineRate()
{
    // Holds the engine's sample rate, or a negative value when the start failed. A failure is
    // remembered as well, so it is not tried again. In synchronous mode the samples go to the
    // callback instead of a sound device, in buffers of 200 ms.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
    return rate;
}

int collect(short *wav, int count, espeak_EVENT *events)
{
    if (wav && count > 0 && events && events->user_data) {
        // The events carry the vector that render() passed to espeak_Synth(). Its size is tested
        // before the append, so the last buffer may run past the limit; at 22050 Hz that is
        // 13,230,000 samples. Later buffers are dropped.
        auto *out = static_cast<std::vector<std::int16_t> *>(events->user_data);
        // Bounded: ten minutes of speech at most.
        if (out->size() < std::size_t(engineRate()) * 600)
            out->insert(out->end(), wav, wav + count);
    }
    // Zero tells the engine to go on; another value would abort the synthesis.
    return 0;
}

QList<textToAudioFileManager::Voice> installedVoices()
{
    QList<textToAudioFileManager::Voice> out;
    if (engineRate() <= 0)
        return out;
    const espeak_VOICE **voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i] && i < 2000; ++i) {
        textToAudioFileManager::Voice v;
        v.name = QString::fromUtf8(voices[i]->name);
        // Pairs of a priority byte and a zero-terminated language name,
        // ended by an empty name.
        const char *p = voices[i]->languages;
        for (int n = 0; p && *p && n < 32; ++n) {
            const QString lang = QString::fromUtf8(p + 1);
            if (!lang.isEmpty())
                v.languages << lang;
            // Skips the priority byte, the name and its zero. With 5 "en-gb" 0 2 "en" 0 0, the
            // first step is 1 + 5 + 1 = 7 bytes to the 2, the next 1 + 2 + 1 = 4 to the closing
            // zero, which ends the loop.
            p += 1 + std::strlen(p + 1) + 1;
        }
        out << v;
    }
    return out;
}

// The wave file of A-law audio: 8000 Hz mono, format tag 6, no extra
// format bytes.
QByteArray waveOf(const std::string &alaw)
{
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    // Counts everything after this field, including the pad byte: 101 audio bytes give 36 + 101 +
    // 1 = 138, while the data chunk below still states 101.
    u32(quint32(4 + 8 + 16 + 8 + alaw.size() + (alaw.size() & 1)));
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(6);      // A-law
    u16(1);      // channels
    u32(8000);   // samples per second
    u32(8000);   // bytes per second
    u16(1);      // block align
    u16(8);      // bits per sample
    out.append("data", 4);
    u32(quint32(alaw.size()));
    out.append(alaw.data(), int(alaw.size()));
    // RIFF chunks start at even offsets, so audio of odd length gets a pad byte.
    if (alaw.size() & 1)
        out.append('\0');
    return out;
}

bool primaryMatches(const QString &language, const QStringList &target)
{
    // "en-GB" is compared as "en", so the target list must hold lower-case primary tags.
    const QString primary = language.section(QLatin1Char('-'), 0, 0).toLower();
    return target.contains(primary);
}

} // namespace

QStringList textToAudioFileManager::targetLanguages(const QString &uiCode)
{
    static const QMap<QString, QStringList> table = {
        {"ENU", {"en"}}, {"CHS", {"cmn", "zh"}}, {"CHT", {"cmn", "zh"}}, {"DEU", {"de"}},
        {"FRA", {"fr"}}, {"ITA", {"it"}},        {"JPN", {"ja"}},        {"PLK", {"pl"}},
        {"PTB", {"pt"}}, {"RUS", {"ru"}},        {"ESN", {"es"}},        {"UKA", {"uk"}},
    };
    // An unknown code gives an empty list, which makes chooseVoice() settle for English.
    return table.value(uiCode.toUpper());
}

int textToAudioFileManager::chooseVoice(const QList<Voice> &voices, const QStringList &target)
{
    int english = -1;
    for (int i = 0; i < voices.size(); ++i) {
        for (const QString &lang : voices[i].languages) {
            // A target match wins at once, while English is just noted. For target "de" and voices
            // en, fr, de the result is 2; without the German voice it is 0.
            if (!target.isEmpty() && primaryMatches(lang, target))
                return i;
            if (english < 0 && primaryMatches(lang, {QStringLiteral("en")}))
                english = i;
        }
    }
    return english;
}

textToAudioFileManager::textToAudioFileManager(const QString &folder, const QString &uiCode, QObject *parent)
    : QObject(parent)
{
    // If the folder cannot be made, m_folder stays empty and textToFile() returns an empty string
    // for each text.
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        const QFileInfo info(folder);
        // A folder that is a link to somewhere else is not ours to fill or remove.
        if (!info.isSymLink())
            m_folder = info.canonicalFilePath();
    }
    m_target = targetLanguages(uiCode);
}

void textToAudioFileManager::chooseVoiceOnce() const
{
    if (m_voiceChosen)
        return;
    // Set before the search, so a search that finds no voice is not repeated for each text.
    m_voiceChosen = true;
    const QList<Voice> voices = installedVoices();
    const int chosen = chooseVoice(voices, m_target);
    if (chosen >= 0) {
        m_voice = voices[chosen];
        for (const QString &lang : m_voice.languages) {
            // The first language listed is the fallback, and a target match replaces it and ends
            // the loop. For target "fr" and the languages "en", "fr-fr", "fr-be" the result is
            // "fr-fr". For target "ja" with an English voice of "en-gb", "en" it stays "en-gb".
            if (primaryMatches(lang, m_target.isEmpty() ? QStringList{QStringLiteral("en")} : m_target) ||
                m_voiceLanguage.isEmpty())
                m_voiceLanguage = lang;
            if (primaryMatches(lang, m_target))
                break;
        }
    }
}

QString textToAudioFileManager::voiceName() const
{
    chooseVoiceOnce();
    return m_voice.name;
}

QString textToAudioFileManager::voiceLanguage() const
{
    chooseVoiceOnce();
    return m_voiceLanguage;
}

textToAudioFileManager::~textToAudioFileManager()
{
    // Only the speech folder this manager made is removed, and only while it
    // still is that folder.
    if (!m_folder.isEmpty()) {
        const QFileInfo info(m_folder);
        // If one of these checks fails, just the files this manager rendered are deleted, and
        // whatever else is in the folder stays.
        if (info.exists() && !info.isSymLink() && info.canonicalFilePath() == m_folder &&
            info.fileName() == QLatin1String("AudioFile"))
            QDir(m_folder).removeRecursively();
        else
            for (const QString &file : qAsConst(m_files))
                QFile::remove(file);
    }
    if (g_ttsInstance == this)
        g_ttsInstance = nullptr;
}

textToAudioFileManager *textToAudioFileManager::existing() { return g_ttsInstance; }

textToAudioFileManager *textToAudioFileManager::instance()
{
    if (!g_ttsInstance) {
        const QString ini = Model_Settings::userIniPath();
        const QString folder =
            ini.isEmpty() ? QString() : QFileInfo(ini).absoluteDir().absolutePath() + QStringLiteral("/AudioFile");
        Model_Settings *settings = Model_Settings::instance();
        g_ttsInstance = new textToAudioFileManager(folder, settings ? settings->languageCode : QString());
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, g_ttsInstance, &QObject::deleteLater);
    }
    return g_ttsInstance;
}

bool textToAudioFileManager::render(const QString &text, const QString &path)
{
    const int rate = engineRate();
    if (rate <= 0)
        return false;
    chooseVoiceOnce();
    espeak_SetSynthCallback(&collect);
    if (!m_voiceLanguage.isEmpty()) {
        espeak_VOICE spec{};
        // The voice description merely points to these bytes, so they must outlive the call below.
        const QByteArray lang = m_voiceLanguage.toUtf8();
        spec.languages = lang.constData();
        espeak_SetVoiceByProperties(&spec);
    }
    std::vector<std::int16_t> pcm;
    // The limit counts UTF-16 units. Longer text is spoken up to there, but textToFile() still
    // files it under the full text.
    const QByteArray utf8 = text.left(kMaxTextChars).toUtf8();
    // The size includes the terminating zero. The address of pcm travels as user data and comes
    // back to collect() in the events.
    if (espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &pcm) != EE_OK)
        return false;
    // Returns when all speech is done, so pcm is complete before it is converted.
    espeak_Synchronize();
    std::string alaw;
    // The engine's rate is passed on because waveOf() states 8000 Hz whatever that rate is.
    if (!ydipsound::pcmToAlaw(pcm.data(), pcm.size(), rate, &alaw))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray wave = waveOf(alaw);
    // A short write counts as a failure, and textToFile() then removes the partial file.
    return file.write(wave) == wave.size();
}

QString textToAudioFileManager::textToFile(const QString &text)
{
    auto it = m_files.constFind(text);
    if (it != m_files.constEnd())
        return *it;
    if (text.isEmpty() || m_folder.isEmpty())
        return QString();
    // A random name keeps the files of different texts apart without deriving a file name from the
    // text.
    const QString path = m_folder + QStringLiteral("/%1.wav").arg(QUuid::createUuid().toString());
    if (!render(text, path)) {
        // Nothing is stored for a failed text, so the next request renders it anew.
        QFile::remove(path);
        qWarning() << "text to speech failed";
        return QString();
    }
    m_files.insert(text, path);
    return path;
}

void textToAudioFileManager::removeFile(const QString &text)
{
    auto it = m_files.find(text);
    if (it == m_files.end())
        return;
    // A file that is already gone counts as deleted; otherwise textToFile() would keep handing out
    // a path with nothing behind it.
    if (QFile::remove(*it) || !QFileInfo::exists(*it))
        m_files.erase(it);
}
