/*
 * Edits which sound a network speaker plays for which alarm, in a fixed number of rows, and lets
 * the user try each sound on this computer or on the speaker. The widgets of a row are kept in
 * maps keyed by its number from 1, and slots find their row by looking up the signal's sender.
 * Choosing a speaker clears the page and then loads its stored rows; saving reads all rows back
 * from the widgets. At most one local and one remote trial run at a time, each remembered by its
 * active button, which is reset when the trial ends.
 */
#include "ydalarmspkaudioconfig.h"

#include "deviceiteminfo.h"
#include "ipspeakermanager.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "texttoaudiofilemanager.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydspeakercaches.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QMediaPlayer>
#include <QSpinBox>
#include <QTextToSpeech>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTextAudioFile = 2808;
constexpr int kTextSpeech = 2809;
constexpr int kAudioConfigTextRefreshed = 209;
constexpr int kAudioConfigTextSaved = 1017;
constexpr int kAudioConfigTextSaveFailed = 691;
constexpr int kTextNoFile = 2874;
constexpr int kTextNoText = 2875;
constexpr int kAudioConfigTextNoSpeech = 2815;
constexpr int kAudioConfigTextOffline = 2858;
// The longest text, in characters, that the speech line of a row accepts.
constexpr int kMaxText = 256;

QIcon skinIcon(const char *name) { return QIcon(imagePath(QString::fromLatin1(name))); }

// Both Chinese codes map to the same language, as only the language and not the script is compared
// later. An unknown or empty code gives English.
QLocale::Language speechLanguage(const QString &code)
{
    static const QMap<QString, QLocale::Language> table = {
        {"ENU", QLocale::English},   {"CHS", QLocale::Chinese},    {"CHT", QLocale::Chinese},
        {"DEU", QLocale::German},    {"FRA", QLocale::French},     {"ITA", QLocale::Italian},
        {"JPN", QLocale::Japanese},  {"PLK", QLocale::Polish},     {"PTB", QLocale::Portuguese},
        {"RUS", QLocale::Russian},   {"ESN", QLocale::Spanish},    {"UKA", QLocale::Ukrainian},
    };
    return table.value(code, QLocale::English);
}

} // namespace

// Builds the list of alarm kinds for one set of build flags, in the order in which the boxes show
// them. The kind number is what gets stored, while the names are what the page compares, so two
// entries present together must not have the same text.
QVector<QPair<int, QString>> ydAlarmSpkAudioConfig::alarmTypeList(const SpeakerBuildFlags &f)
{
    struct Entry {
        int kind, category, item;
        bool present;
    };
    // Entries marked plain appear only when neither the orvane nor the koral flag is set.
    const bool plain = !f.orvane && !f.koral;
    // Each entry holds the stored kind, the text numbers of its category and its item, and whether
    // it is present. With koral set, for example, kinds 1 and 2 drop out and kind 42 comes in.
    // Changing a kind number would give rows already stored another meaning.
    const Entry entries[] = {
        {0, 751, 2059, true},        {1, 751, 2060, !f.koral},    {2, 751, 305, !f.koral},
        {8, 751, 186, true},         {42, 751, 230, f.koral},     {17, 1319, 2319, true},
        {14, 109, 2653, plain},      {5, 109, 2644, !f.orvane},   {6, 109, 2645, !f.orvane},
        {7, 109, 2652, !f.orvane},   {10, 109, 2314, !f.orvane},  {11, 109, 2642, !f.orvane},
        {12, 109, 2646, !f.orvane},  {23, 109, 2655, plain},      {19, 109, 2648, plain},
        {20, 109, 2649, plain},      {21, 109, 2650, plain},      {22, 109, 2651, plain},
        {9, 109, 2654, plain},       {43, 109, 2630, plain},      {44, 109, 2631, plain},
        {45, 109, 2632, plain},      {18, 109, 2643, true},       {36, 109, 2481, f.tessa},
        {37, 109, 2482, f.tessa},    {38, 109, 2483, f.tessa},    {39, 109, 2484, f.tessa},
        {16, 109, 1381, f.koral && !f.tessa},                      {46, 2672, 2673, plain},
        {47, 2672, 2674, plain},
    };
    QVector<QPair<int, QString>> out;
    for (const Entry &e : entries)
        if (e.present)
            out.append({e.kind, languageText(e.category) + QStringLiteral(" -- ") + languageText(e.item)});
    return out;
}

ydAlarmSpkAudioConfig::ydAlarmSpkAudioConfig(IPSpeakerManager *manager, ydSpeakerAlarmConfig *configs,
                                             textToAudioFileManager *tts, const SpeakerBuildFlags &flags,
                                             QWidget *parent)
    : QWidget(parent), m_manager(manager), m_configs(configs), m_tts(tts)
{
    // The manager is used without a null check here and when a remote trial starts or stops, so it
    // must be valid and outlive this page; the configs and the speech file manager may be null.
    setObjectName(QStringLiteral("ydAlarmSpkAudioConfig"));
    resize(658, 868);
    m_alarmTypes = alarmTypeList(flags);
    // The list keeps the order for display, and this map gives the name for a stored kind.
    for (const auto &t : qAsConst(m_alarmTypes))
        m_nameByKind.insert(t.first, t.second);
    // The empty name comes first and stands for a row without an alarm. Position i in `names` is
    // therefore entry i - 1 of m_alarmTypes.
    QStringList names{QString()};
    for (const auto &t : qAsConst(m_alarmTypes))
        names << t.second;

    auto *grid = new QGridLayout(this);
    const int headers[] = {2816, 2817, 2818, 2819, 2820};
    const char *headerNames[] = {"m_labAlarmType", "m_labAudioType", "m_labAudioText", "m_labPlayNum", "m_labPlay"};
    // The headers start at column 1 because column 0 holds the number badges.
    for (int c = 0; c < 5; ++c) {
        auto *l = new QLabel(languageText(headers[c]), this);
        l->setObjectName(QString::fromLatin1(headerNames[c]));
        grid->addWidget(l, 0, c + 1);
    }
    // Row n of the page is grid row n, map key n and stored number n alike; 0 is left free for
    // "not found" in rowOf.
    for (int n = 1; n <= kRows; ++n) {
        auto *badge = new QLabel(this);
        badge->setObjectName(QStringLiteral("m_label_%1").arg(n));
        // The row's number picture of the skin; a skin without it shows the
        // number as text, so that the rows stay told apart.
        const QPixmap picture(imagePath(QStringLiteral("common/%1-b").arg(n)));
        if (!picture.isNull())
            badge->setPixmap(picture);
        else
            badge->setText(QString::number(n));
        badge->setMinimumSize(20, 30);
        grid->addWidget(badge, n, 0);

        auto *type = new YdXPComboBox(this);
        type->setObjectName(QStringLiteral("m_pComboxType%1").arg(n));
        type->setMinimumWidth(100);
        // The box's own list view is the popup; kinds taken by other rows
        // are hidden rows of it.
        type->view()->setFixedHeight(352);
        // The items go in exactly as ordered in `names`, since selectedAlarmTypeChange uses a
        // position in that list as a row of the popup. The tooltip shows a name in full when the
        // box is too narrow for it.
        for (const QString &name : qAsConst(names)) {
            type->addItem(name);
            type->setItemData(type->count() - 1, name, Qt::ToolTipRole);
        }
        type->setCurrentText(QString());
        m_alarmType.insert(n, type);
        grid->addWidget(type, n, 1);

        auto *audio = new YdXPComboBox(this);
        audio->setObjectName(QStringLiteral("m_pCmbAudioType%1").arg(n));
        audio->addItems({languageText(kTextAudioFile), languageText(kTextSpeech)});
        audio->setCurrentText(languageText(kTextAudioFile));
        m_audioType.insert(n, audio);
        grid->addWidget(audio, n, 2);

        auto *file = new YdFileComboBox(this);
        file->setObjectName(QStringLiteral("m_pCmbFilePath%1").arg(n));
        file->setFileMode(1);
        file->setDialogMode(int(QFileDialog::ReadOnly));
        file->setNameFilter(tr("Audio File(*.wav *.mp3)"));
        // The file box and the text line share one grid cell and only one of them is visible. The
        // text line starts hidden to match the audio type chosen above.
        auto *text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("m_pCmbAudioData%1").arg(n));
        text->setMaxLength(kMaxText);
        text->hide();
        auto *source = new QVBoxLayout;
        source->addWidget(file);
        source->addWidget(text);
        m_sources.insert(n, {file, text});
        grid->addLayout(source, n, 3);

        auto *count = new QSpinBox(this);
        count->setObjectName(QStringLiteral("m_pSpBPlayTimes%1").arg(n));
        // loadRows clamps stored values to this same range.
        count->setRange(1, 99);
        m_playCount.insert(n, count);
        grid->addWidget(count, n, 4);

        auto *local = new YdClientSvgPushBtn(this);
        local->setObjectName(QStringLiteral("m_pBtPlayLocal%1").arg(n));
        local->setIcon(skinIcon("Alarm/AlarmLocalOff"));
        local->setIconSize(QSize(36, 36));
        auto *remote = new YdClientSvgPushBtn(this);
        remote->setObjectName(QStringLiteral("m_pBtPlayRemote%1").arg(n));
        remote->setIcon(skinIcon("Alarm/AlarmRemoteOff"));
        remote->setIconSize(QSize(36, 36));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(local);
        buttons->addWidget(remote);
        m_local.insert(n, local);
        m_remote.insert(n, remote);
        grid->addLayout(buttons, n, 5);

        // The signals are connected last, so that filling the row's own boxes above runs no slot
        // while the maps still lack some of its widgets.
        connect(type, &QComboBox::currentTextChanged, this, &ydAlarmSpkAudioConfig::selectedAlarmTypeChange);
        connect(audio, &QComboBox::currentTextChanged, this, &ydAlarmSpkAudioConfig::selectedAudioTypeChange);
        connect(local, &QPushButton::clicked, this, &ydAlarmSpkAudioConfig::localPlayBtnClicked);
        connect(remote, &QPushButton::clicked, this, &ydAlarmSpkAudioConfig::remotePlayBtnClicked);
        // A kind chosen by hand replaces a stored kind this build does not list.
        connect(type, QOverload<int>::of(&QComboBox::activated), this, [this, n] { m_unlistedKind.remove(n); });
    }

    grid->setRowStretch(kRows + 1, 1);  // rows keep to the top
    grid->setColumnStretch(3, 1);
    // The signal may concern any owner and speaker, so speakerStatus filters it. Having this page
    // as the context object ends the connection together with the page.
    connect(m_manager, &IPSpeakerManager::ipSpeakerStatusSig, this,
            [this](QObject *owner, DeviceIteminfo *speaker, int code, const QString &text, int, int) {
                speakerStatus(owner, speaker, code, text);
            });
}

ydAlarmSpkAudioConfig::~ydAlarmSpkAudioConfig()
{
    // The speaker plays on its own, so a trial still running has to be stopped here; a local one
    // ends with the player objects, which are children of this page.
    if (m_activeRemote && m_speaker)
        m_manager->stopPlayFile(m_speaker);
    // The rows outlive this body (the base class destroys them): a box that
    // loses its focus on the way out must not reach the maps, gone by then.
    for (int n = 1; n <= kRows; ++n) {
        m_alarmType[n]->disconnect(this);
        m_audioType[n]->disconnect(this);
        m_local[n]->disconnect(this);
        m_remote[n]->disconnect(this);
    }
}

// The players of trial plays on this computer are made on first use: the
// media back-end and the speech engine start only when somebody listens.
QMediaPlayer *ydAlarmSpkAudioConfig::player()
{
    if (m_player)
        return m_player;
    m_player = new QMediaPlayer(this);
    // Connected by name, like the speech engine's below: Qt Multimedia and
    // its speech module are opened on their first call
    // (src/platform/lazyload), and a connection by member would need their
    // classes' meta-objects, data that must be there as the program starts.
    connect(m_player, SIGNAL(mediaStatusChanged(QMediaPlayer::MediaStatus)), this, SLOT(localPlayerChanged()));
    return m_player;
}

QTextToSpeech *ydAlarmSpkAudioConfig::speech()
{
    if (m_speech)
        return m_speech;
    // Chooses a voice language once, at creation: the first locale in the program's language, else
    // the first English one, else the engine's own default. With code FRA and the locales en_US
    // and fr_FR, en_US is noted as the fallback and fr_FR is then chosen.
    m_speech = new QTextToSpeech(this);
    const QLocale::Language wanted =
        speechLanguage(Model_Settings::instance() ? Model_Settings::instance()->languageCode : QString());
    QLocale english(QLocale::C);
    bool found = false, haveEnglish = false;
    for (const QLocale &l : m_speech->availableLocales()) {
        if (l.language() == wanted) {
            m_speech->setLocale(l);
            found = true;
            break;
        }
        // Only the first English locale is noted, and the search goes on because the wanted
        // language may still follow.
        if (!haveEnglish && l.language() == QLocale::English) {
            english = l;
            haveEnglish = true;
        }
    }
    if (!found && haveEnglish)
        m_speech->setLocale(english);
    connect(m_speech, SIGNAL(stateChanged(QTextToSpeech::State)), this, SLOT(localPlayerChanged()));
    return m_speech;
}

// Serves both the media player and the speech engine, and sender() tells which of them changed.
void ydAlarmSpkAudioConfig::localPlayerChanged()
{
    // stopLocal clears the active button before it stops the players, so changes caused by that
    // stop end here.
    if (!m_activeLocal)
        return;
    // Only a real end counts: the end of the media for a file, or the engine being ready again for
    // a text. Changes such as loading or buffering leave the button on.
    const bool ended = (sender() == m_player && m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
                       || (sender() == m_speech && m_speech->state() == QTextToSpeech::Ready);
    if (!ended)
        return;
    m_activeLocal->setIcon(skinIcon("Alarm/AlarmLocalOff"));
    m_activeLocal = nullptr;
}

void ydAlarmSpkAudioConfig::toast(int text, bool success) { showText(languageText(text), success); }

// A handler set in m_toast takes the message in place of the program's message helper; with
// neither present the message is dropped.
void ydAlarmSpkAudioConfig::showText(const QString &text, bool success)
{
    if (m_toast)
        m_toast(text, success);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, 0, false, 3000);
}

// Searches by value and returns the row number, or 0 if the widget is in no row. The number of
// rows is small, so a plain walk through the map is enough.
template <typename Map>
int ydAlarmSpkAudioConfig::rowOf(const Map &map, QObject *widget) const
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (static_cast<QObject *>(it.value()) == widget)
            return it.key();
    return 0;
}

// Keeps a kind from being chosen in two rows by hiding, in each popup, the kinds that other rows
// have taken. It works out all boxes afresh on every change, which also brings a kind back once
// its row lets go of it.
void ydAlarmSpkAudioConfig::selectedAlarmTypeChange()
{
    QStringList names{QString()};
    for (const auto &t : qAsConst(m_alarmTypes))
        names << t.second;
    QMap<int, QString> used;
    // The key is the popup row of the name. Empty boxes are left out, so row 0, the empty choice,
    // is never hidden.
    for (YdXPComboBox *box : qAsConst(m_alarmType))
        if (!box->currentText().isEmpty())
            used.insert(names.indexOf(box->currentText()), box->currentText());
    for (YdXPComboBox *box : qAsConst(m_alarmType)) {
        // A box must keep its own kind visible. If row 1 holds the entry at position 3, position 3
        // is hidden in the other boxes but stays in the box of row 1. For an empty box own stays
        // 0.
        int own = 0;
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            if (it.value() == box->currentText()) {
                own = it.key();
                break;
            }
        auto *list = qobject_cast<QListView *>(box->view());
        if (!list)
            continue;
        // Only the view's row is hidden and the item stays in the box, so loadRows can still set
        // it by its text.
        for (int i = 0; i < box->count(); ++i)
            list->setRowHidden(i, used.contains(i) && i != own);
    }
}

// Relies on sender(), so it has an effect only when run by the signal of an audio type box. The
// hidden field keeps its content, and switching back shows it again.
void ydAlarmSpkAudioConfig::selectedAudioTypeChange()
{
    const int row = rowOf(m_audioType, sender());
    if (!row)
        return;
    const bool file = m_audioType[row]->currentText() == languageText(kTextAudioFile);
    m_sources[row].first->setVisible(file);
    m_sources[row].second->setVisible(!file);
}

// Does nothing when no local trial is running, so it may be called freely from clearPage and
// hideEvent.
void ydAlarmSpkAudioConfig::stopLocal()
{
    if (!m_activeLocal)
        return;
    m_activeLocal->setIcon(skinIcon("Alarm/AlarmLocalOff"));
    // Cleared before the players are stopped, because stopping may call localPlayerChanged at
    // once; with no active button that slot returns early.
    m_activeLocal = nullptr;
    if (m_player)
        m_player->stop();
    if (m_speech)
        m_speech->stop();
}

void ydAlarmSpkAudioConfig::stopRemote()
{
    if (!m_activeRemote)
        return;
    m_activeRemote->setIcon(skinIcon("Alarm/AlarmRemoteOff"));
    // Cleared before the speaker is told to stop, so that a status arriving during that call is
    // ignored by speakerStatus.
    m_activeRemote = nullptr;
    if (m_speaker)
        m_manager->stopPlayFile(m_speaker);
}

// Brings all rows back to their starting state and ends both trials. The remote trial is stopped
// on m_speaker, so this has to run before another speaker is set.
void ydAlarmSpkAudioConfig::clearPage()
{
    for (int n = 1; n <= kRows; ++n) {
        m_alarmType[n]->setCurrentText(QString());
        m_audioType[n]->setCurrentText(languageText(kTextAudioFile));
        m_sources[n].first->setCurrentText(QString());
        m_sources[n].second->clear();
        m_playCount[n]->setValue(1);
    }
    m_unlistedKind.clear();
    stopLocal();
    stopRemote();
}

// Writes the stored rows of the current speaker into the widgets. Rows without a stored record are
// left alone, which is why setCurrentSpeaker clears the page first.
void ydAlarmSpkAudioConfig::loadRows()
{
    if (!m_speaker || !m_configs)
        return;
    for (const SpeakerAlarmConfig &r : m_configs->configsOfSpeaker(m_speaker)) {
        // A stored number outside 1 to kRows has no widgets and is skipped.
        const int n = int(r.number);
        if (n < 1 || n > kRows)
            continue;
        // A stored kind missing from this build's list cannot be shown, so it is remembered per
        // row and saveConfig writes it back. Without the koral flag, a stored kind 42 appears as
        // an empty box and is still saved as 42.
        m_unlistedKind.remove(n);
        if (r.AlarmType != -1 && !m_nameByKind.contains(int(r.AlarmType)))
            m_unlistedKind.insert(n, r.AlarmType);
        // A stored -1 means no alarm. An unlisted kind also gives an empty name here, and only
        // m_unlistedKind tells the two apart.
        m_alarmType[n]->setCurrentText(r.AlarmType == -1 ? QString() : m_nameByKind.value(int(r.AlarmType)));
        m_audioType[n]->setCurrentText(languageText(r.Type == SpeakerAlarmConfig::File ? kTextAudioFile : kTextSpeech));
        // Path holds a file path or the text to speak, depending on Type, so it goes into one
        // field and the other is emptied.
        m_sources[n].first->setCurrentText(r.Type == SpeakerAlarmConfig::File ? r.Path : QString());
        m_sources[n].second->setText(r.Type == SpeakerAlarmConfig::File ? QString() : r.Path);
        // Clamped to the range of the spin box: a stored 0 becomes 1 and 150 becomes 99.
        m_playCount[n]->setValue(int(qBound<qint64>(1, r.PlayCount, 99)));
    }
}

void ydAlarmSpkAudioConfig::setCurrentSpeaker(DeviceIteminfo *speaker)
{
    // The page is cleared while m_speaker is still the previous speaker, so a running remote trial
    // is stopped on the right device. A null speaker leaves the page empty.
    clearPage();
    m_speaker = speaker;
    loadRows();
}

void ydAlarmSpkAudioConfig::refreshConfig()
{
    loadRows();
    toast(kAudioConfigTextRefreshed, true);
}

// Collects all rows, including those without an alarm, and hands them over as one list for the
// speaker.
void ydAlarmSpkAudioConfig::saveConfig()
{
    if (!m_speaker || !m_configs)
        return;
    QList<SpeakerAlarmConfig> rows;
    for (int n = 1; n <= kRows; ++n) {
        SpeakerAlarmConfig r;
        r.DeviceID = m_speaker->m_id;
        r.number = n;
        const QString kind = m_alarmType[n]->currentText();
        // The remembered kind counts only while the box is empty. Choosing an entry by hand
        // removes it, even if that is the empty entry, so the user can really clear such a row.
        if (m_unlistedKind.contains(n) && kind.isEmpty()) {
            r.AlarmType = m_unlistedKind.value(n);
        } else if (kind.isEmpty()) {
            r.AlarmType = -1;
        } else {
            r.AlarmType = 0;
            // Finds the kind by its name. The box offers only names from the same list, and if two
            // kinds had the same name the lower number would win, as the map is sorted by kind.
            for (auto it = m_nameByKind.cbegin(); it != m_nameByKind.cend(); ++it)
                if (it.value() == kind) {
                    r.AlarmType = it.key();
                    break;
                }
        }
        // The choice is recognised by its translated text, so the two texts must differ in every
        // language.
        r.Type = m_audioType[n]->currentText() == languageText(kTextAudioFile) ? SpeakerAlarmConfig::File
                                                                              : SpeakerAlarmConfig::Text;
        r.PlayCount = m_playCount[n]->value();
        r.Path = r.Type == SpeakerAlarmConfig::File ? m_sources[n].first->currentText() : m_sources[n].second->text();
        rows.append(r);
    }
    // The notice says what really happened to the rows.
    if (m_configs->saveConfigs(m_speaker, rows))
        toast(kAudioConfigTextSaved, true);
    else
        toast(kAudioConfigTextSaveFailed, false);
}

// Starts or stops a trial on this computer. While one is running, its own button stops it and the
// other local buttons do nothing.
void ydAlarmSpkAudioConfig::localPlayBtnClicked()
{
    if (!m_speaker)
        return;
    auto *button = qobject_cast<YdClientSvgPushBtn *>(sender());
    if (m_activeLocal) {
        if (button == m_activeLocal)
            stopLocal();
        return;
    }
    const int row = rowOf(m_local, button);
    if (!row)
        return;
    if (m_audioType[row]->currentText() == languageText(kTextAudioFile)) {
        const QString path = m_sources[row].first->currentText();
        // Checked before playing, so a path that is gone or names a folder gives a notice and the
        // button stays off.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            toast(kTextNoFile, false);
            return;
        }
        player()->setMedia(QUrl::fromLocalFile(path));
        player()->play();
    } else {
        const QString text = m_sources[row].second->text();
        if (text.isEmpty()) {
            toast(kTextNoText, false);
            return;
        }
        speech()->say(text);
    }
    // Reached only after playback was asked for; from here on localPlayerChanged can switch the
    // button off again.
    button->setIcon(skinIcon("Alarm/AlarmLocalOn"));
    m_activeLocal = button;
}

// Removes the speech file made for the last remote trial, unless a stored row uses the same text
// and so still needs it. After a trial of an audio file the remembered text is empty, so the
// user's own file is never removed.
void ydAlarmSpkAudioConfig::forgetRemoteText()
{
    if (!m_lastRemoteText.isEmpty() && !(m_configs && m_configs->isTextInUse(m_lastRemoteText)) && m_tts)
        m_tts->removeFile(m_lastRemoteText);
}

// Plays one row on the speaker itself. A text is first turned into a file, so both audio types end
// in the same playFile call.
void ydAlarmSpkAudioConfig::remotePlayBtnClicked()
{
    if (!m_speaker)
        return;
    if (!m_speaker->isOnline()) {
        toast(kAudioConfigTextOffline, false);
        return;
    }
    auto *button = qobject_cast<YdClientSvgPushBtn *>(sender());
    if (m_activeRemote) {
        // The same rule as for local trials: only the button that started the trial can end it.
        if (button == m_activeRemote) {
            forgetRemoteText();
            stopRemote();
        }
        return;
    }
    const int row = rowOf(m_remote, button);
    if (!row)
        return;
    QString file, text;
    if (m_audioType[row]->currentText() == languageText(kTextAudioFile)) {
        file = m_sources[row].first->currentText();
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            toast(kTextNoFile, false);
            return;
        }
    } else {
        text = m_sources[row].second->text();
        if (text.isEmpty()) {
            toast(kTextNoText, false);
            return;
        }
        // Without a speech file manager the name stays empty and is reported like a failed
        // conversion.
        file = m_tts ? m_tts->textToFile(text) : QString();
        if (file.isEmpty()) {
            toast(kAudioConfigTextNoSpeech, false);
            return;
        }
    }
    QString error;
    // This page is passed along as the owner, and speakerStatus reacts only to a status that names
    // it as owner.
    if (m_manager->playFile(m_speaker, -1, &error, file, 1, this)) {
        m_lastRemoteText = text;
        button->setIcon(skinIcon("Alarm/AlarmRemoteOn"));
        m_activeRemote = button;
        return;
    }
    // The play did not start, so the speech file just made is removed under the same rule as in
    // forgetRemoteText. The local text is used because m_lastRemoteText still belongs to the last
    // trial that did start.
    if (!text.isEmpty() && !(m_configs && m_configs->isTextInUse(text)) && m_tts)
        m_tts->removeFile(text);
    showText(error, false);
}

// Ends the remote trial when the speaker reports one of the codes listed here; other codes leave
// it running.
void ydAlarmSpkAudioConfig::speakerStatus(QObject *owner, DeviceIteminfo *speaker, int code, const QString &text)
{
    static const int ending[] = {2, 3, 4, 100, 102, 103, 104};
    // A status is dropped if it belongs to another owner or speaker, or comes after the trial has
    // already been stopped.
    if (owner != this || speaker != m_speaker || !m_activeRemote ||
        std::find(std::begin(ending), std::end(ending), code) == std::end(ending))
        return;
    stopRemote();
    forgetRemoteText();
    // An ending without a text closes the trial silently; a text is shown as a failure.
    if (!text.isEmpty())
        showText(text, false);
}

// Trials do not go on behind a hidden page, where the user would have no button in view to stop
// them.
void ydAlarmSpkAudioConfig::hideEvent(QHideEvent *event)
{
    stopLocal();
    stopRemote();
    QWidget::hideEvent(event);
}
