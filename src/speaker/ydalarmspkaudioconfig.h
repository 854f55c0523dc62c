#pragma once
// What one IP speaker plays when an alarm arrives: ten numbered rows, each
// an alarm kind, an audio file or a text to speak, and a play count; a row
// can be tried on this computer and on the speaker. Nothing is stored until
// saveConfig.

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class DeviceIteminfo;
class IPSpeakerManager;
class QLineEdit;
class QMediaPlayer;
class QSpinBox;
class QTextToSpeech;
class YdClientSvgPushBtn;
class YdFileComboBox;
class YdXPComboBox;
class textToAudioFileManager;
class ydSpeakerAlarmConfig;

// The customer builds that change which alarm kinds a speaker is offered.
struct SpeakerBuildFlags {
    bool koral = false;
    bool tessa = false;
    bool orvane = false;
};

class ydAlarmSpkAudioConfig : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 10;

    ydAlarmSpkAudioConfig(IPSpeakerManager *manager, ydSpeakerAlarmConfig *configs, textToAudioFileManager *tts,
                          const SpeakerBuildFlags &flags = {}, QWidget *parent = nullptr);
    ~ydAlarmSpkAudioConfig() override;

    // The alarm kinds a build offers, in list order: (kind code, name).
    static QVector<QPair<int, QString>> alarmTypeList(const SpeakerBuildFlags &flags);

    void setCurrentSpeaker(DeviceIteminfo *speaker);
    void refreshConfig();
    void saveConfig();

    void setToastHandler(std::function<void(const QString &, bool)> handler) { m_toast = std::move(handler); }

    // A row's widgets (1..10).
    YdXPComboBox *alarmTypeBox(int row) const { return m_alarmType.value(row); }
    YdXPComboBox *audioTypeBox(int row) const { return m_audioType.value(row); }
    YdFileComboBox *fileBox(int row) const { return m_sources.value(row).first; }
    QLineEdit *textField(int row) const { return m_sources.value(row).second; }
    QSpinBox *playCount(int row) const { return m_playCount.value(row); }
    YdClientSvgPushBtn *localButton(int row) const { return m_local.value(row); }
    YdClientSvgPushBtn *remoteButton(int row) const { return m_remote.value(row); }
    bool remotePlaying() const { return m_activeRemote != nullptr; }
    bool localPlaying() const { return m_activeLocal != nullptr; }

private slots:
    void selectedAlarmTypeChange();
    void selectedAudioTypeChange();
    void localPlayBtnClicked();
    void remotePlayBtnClicked();
    // The trial play on this computer ended: the player reached the end of
    // its file, or the speech engine is ready again.
    void localPlayerChanged();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void clearPage();
    void loadRows();
    QMediaPlayer *player();
    QTextToSpeech *speech();
    void stopLocal();
    void stopRemote();
    void speakerStatus(QObject *owner, DeviceIteminfo *speaker, int code, const QString &text);
    void forgetRemoteText();
    void toast(int text, bool success);
    // A text the speaker link reported.
    void showText(const QString &text, bool success);
    template <typename Map>
    int rowOf(const Map &map, QObject *widget) const;

    IPSpeakerManager *m_manager;
    ydSpeakerAlarmConfig *m_configs;
    textToAudioFileManager *m_tts;
    QMap<int, YdXPComboBox *> m_alarmType;
    QMap<int, YdXPComboBox *> m_audioType;
    QMap<int, QPair<YdFileComboBox *, QLineEdit *>> m_sources;
    QMap<int, QSpinBox *> m_playCount;
    QMap<int, YdClientSvgPushBtn *> m_local;
    QMap<int, YdClientSvgPushBtn *> m_remote;
    QMap<int, QString> m_nameByKind;
    QVector<QPair<int, QString>> m_alarmTypes;
    // Stored kinds this build does not list, by row: kept when saved back
    // while the row's kind was left alone.
    QMap<int, qint64> m_unlistedKind;
    QString m_lastRemoteText;
    DeviceIteminfo *m_speaker = nullptr;
    YdClientSvgPushBtn *m_activeLocal = nullptr;
    YdClientSvgPushBtn *m_activeRemote = nullptr;
    QMediaPlayer *m_player = nullptr;
    QTextToSpeech *m_speech = nullptr;
    std::function<void(const QString &, bool)> m_toast;
};
