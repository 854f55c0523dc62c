#pragma once
// Texts a speaker is to say, rendered by espeak-ng into A-law wave files
// (8000 Hz mono, what the speakers play), one file per distinct text for the
// rest of the run. The files live in the program's own speech folder beside
// the user settings, which is removed when the program quits.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class textToAudioFileManager : public QObject {
    Q_OBJECT
public:
    // A voice of the speech engine and the languages it speaks ("en-gb", ...).
    struct Voice {
        QString name;
        QStringList languages;
    };

    // The language prefixes a UI language code asks for ("ENU" -> "en"),
    // empty for a code without a speech language.
    static QStringList targetLanguages(const QString &uiCode);
    // Index of the voice to use: the first that speaks the target language,
    // else the first English one, else -1 (the engine's default voice).
    static int chooseVoice(const QList<Voice> &voices, const QStringList &target);

    // `folder` is the speech folder (created when missing); `uiCode` the
    // interface language.
    textToAudioFileManager(const QString &folder, const QString &uiCode, QObject *parent = nullptr);
    ~textToAudioFileManager() override;

    // The program's manager: the speech folder "AudioFile" beside the user
    // settings, the interface language's voice; deleted at quit.
    static textToAudioFileManager *instance();
    // The program's manager when one was made, else null (none is made).
    static textToAudioFileManager *existing();

    // The wave file of the text, rendered on first request; empty on failure.
    QString textToFile(const QString &text);
    // Deletes the text's file and forgets it; a failed deletion keeps both.
    void removeFile(const QString &text);

    QString folder() const { return m_folder; }
    // The voice chosen, empty for the engine's default.
    QString voiceName() const;
    // The language the chosen voice speaks the texts in ("fr-fr", ...).
    QString voiceLanguage() const;
    static constexpr int kMaxTextChars = 4000;

private:
    bool render(const QString &text, const QString &path);
    // Starts the engine and chooses the voice, once: listing the voices reads
    // every voice file the engine has, which the program's start should not
    // wait for when no text is spoken yet.
    void chooseVoiceOnce() const;

    QString m_folder;     // canonical path, empty when it could not be made
    QStringList m_target; // the interface language's speech languages
    mutable bool m_voiceChosen = false;
    mutable Voice m_voice;
    mutable QString m_voiceLanguage;
    QMap<QString, QString> m_files;  // text -> wave file
};
