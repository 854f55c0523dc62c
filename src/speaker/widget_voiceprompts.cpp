#include "widget_voiceprompts.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "voicepromptformat.h"
#include "widget_voiceprompts_set.h"
#include "ydalarmoutwidget.h"
#include "ydfiledialog.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace voiceprompt {

namespace {

constexpr int kNoPrompt = 255;
constexpr int kTimeoutSeconds = 20;
constexpr int kPromptsTextAdd = 539;
constexpr int kTextOutputChannel = 751;
constexpr int kTextOk = 715;
constexpr int kTextCancel = 28;
constexpr int kTextSound = 253;
constexpr int kTextStartNotEarlier = 473;
constexpr int kTextOverlap = 2425;
constexpr int kTextRemoved = 2292;
constexpr int kTextRemoveFailed = 2293;
constexpr int kTextNotRead = 51;
constexpr int kTextUploaded = 2294;
constexpr int kTextUploadFailed = 2295;

const QString kRange = QStringLiteral("/API/AlarmConfig/VoicePrompts/Range");
const QString kGet = QStringLiteral("/API/AlarmConfig/VoicePrompts/Get");
const QString kSet = QStringLiteral("/API/AlarmConfig/VoicePrompts/Set");

} // namespace

QJsonObject controlFields(int mode, const QString &plate)
{
    QJsonObject d;
    if (mode == 2) {
        d.insert(QStringLiteral("license_plate"), plate);
        d.insert(QStringLiteral("control_type"), QStringLiteral("AiPlate"));
    } else if (mode == 1) {
        d.insert(QStringLiteral("control_type"), QStringLiteral("AiFace"));
    } else {
        d.insert(QStringLiteral("control_type"), QStringLiteral("Normal"));
    }
    return d;
}

Hooks &hooks()
{
    static Hooks h;
    return h;
}

void showToast(const QString &text, bool success)
{
    if (hooks().toast)
        hooks().toast(text, success);
    else if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

int runModal(Dialog_Base &frame)
{
    if (hooks().runModal)
        return hooks().runModal(frame);
    return frame.exec();
}

} // namespace voiceprompt

using namespace voiceprompt;

namespace {

QJsonObject periodObject(const QTime &start, const QTime &end)
{
    return QJsonObject{{QStringLiteral("StartHour"), start.hour()}, {QStringLiteral("StartMinute"), start.minute()},
                       {QStringLiteral("StartSecond"), start.second()}, {QStringLiteral("EndHour"), end.hour()},
                       {QStringLiteral("EndMinute"), end.minute()}, {QStringLiteral("EndSecond"), end.second()}};
}

QJsonObject defaultPeriod() { return periodObject(QTime(0, 0, 0), QTime(23, 59, 59)); }

// A time of a period object; a missing or wrong value reads 0 and the parts
// are held to their ranges, so a bad stored entry cannot make an invalid time.
QTime timeOf(const QJsonObject &o, const char *h, const char *m, const char *s)
{
    auto part = [&](const char *key, int max) {
        return qBound(0, o.value(QLatin1String(key)).toInt(0), max);
    };
    return QTime(part(h, 23), part(m, 59), part(s, 59));
}

QTime startOf(const QJsonObject &o) { return timeOf(o, "StartHour", "StartMinute", "StartSecond"); }
QTime endOf(const QJsonObject &o) { return timeOf(o, "EndHour", "EndMinute", "EndSecond"); }

// An output mask word as stored: a JSON number, maybe written unsigned.
quint32 maskWord(const QJsonValue &v) { return quint32(qint64(v.toDouble(0)) & 0xffffffffLL); }

bool succeeded(const QJsonObject &obj, int res)
{
    return res == 0 && obj.value(QStringLiteral("result")).toString() == QLatin1String("success");
}

} // namespace

// ---------------------------------------------------------------------------
// TimeList

TimeList::TimeList(int index, bool hasPrompt, QWidget *parent)
    : QWidget(parent), m_index(index), m_hasPrompt(hasPrompt)
{
    m_indexText = index < 10 ? QStringLiteral("0%1").arg(index) : QString::number(index);
    setObjectName(QStringLiteral("TimeList"));
    setFixedSize(516, 44);
    auto *line = new QHBoxLayout(this);
    line->setSpacing(10);
    line->setContentsMargins(0, 0, 0, 0);

    m_btnRemove = new QPushButton(this);
    m_btnRemove->setObjectName(QStringLiteral("btnRemove"));
    m_btnRemove->setMaximumSize(24, 24);
    m_btnRemove->setIcon(QIcon(imagePath(QStringLiteral("preview/-Btn"))));
    m_btnRemove->setIconSize(QSize(24, 24));
    m_btnRemove->setObjectName(QStringLiteral("tablebtn"));

    m_start = new QTimeEdit(this);
    m_start->setObjectName(QStringLiteral("timeEditStart"));
    m_start->setFixedSize(120, 30);
    m_start->setAlignment(Qt::AlignCenter);
    m_start->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    auto *tilde = new QLabel(QStringLiteral("~"), this);
    m_end = new QTimeEdit(this);
    m_end->setObjectName(QStringLiteral("timeEditEnd"));
    m_end->setFixedHeight(30);
    m_end->setAlignment(Qt::AlignCenter);
    m_end->setDisplayFormat(QStringLiteral("hh:mm:ss"));

    auto tool = [this](const char *name, const char *icon, int size) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(imagePath(QLatin1String(icon))));
        b->setIconSize(QSize(size, size));
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("background: #00000000"));
        return b;
    };
    m_btnSet = tool("btnSet", "preview/Speed+", 24);
    m_btnSet->setFixedSize(24, 24);
    m_btnSet->setToolTip(languageText(kTextSound));
    m_btnClear = tool("btnClear", "faceID/delete_red", 28);
    m_btnClear->setFixedSize(28, 28);
    m_btnSound = tool("btnSound", "preview/soundOn", 24);
    m_btnSound->setMaximumSize(24, 24);
    m_btnSound->setToolTip(languageText(kTextSound));

    line->addStretch();
    line->addWidget(m_btnRemove);
    line->addStretch();
    line->addWidget(m_start);
    line->addWidget(tilde);
    line->addWidget(m_end);
    line->addWidget(m_btnSet);
    line->addWidget(m_btnClear);
    line->addWidget(m_btnSound);
    line->addSpacing(40);

    if (index == 0)
        m_btnRemove->hide();
    setPromptShown(hasPrompt);

    connect(m_btnRemove, &QPushButton::clicked, this, [this] { emit timeItemRemove(this); });
    connect(m_btnSet, &QToolButton::clicked, this, &TimeList::btnSetRequest);
    connect(m_btnSound, &QToolButton::clicked, this, [this] { emit btnSoundRequest(Transform); });
    connect(m_btnClear, &QToolButton::clicked, this, [this] { emit btnSoundRequest(Remove); });
}

void TimeList::setPeriod(const QTime &start, const QTime &end)
{
    m_start->setTime(start);
    m_end->setTime(end);
}

QPair<QTime, QTime> TimeList::period() const { return {m_start->time(), m_end->time()}; }

void TimeList::setPromptShown(bool has)
{
    m_hasPrompt = has;
    m_btnClear->setEnabled(has);
    m_btnSound->setEnabled(has);
}

void TimeList::Parserhttpespond(int index, QJsonObject obj, int res)
{
    const bool ok = succeeded(obj, res);
    if (ok)
        qDebug() << "remove or play success!";
    if (index == Remove) {
        if (ok) {
            showToast(languageText(kTextRemoved), true);
            setPromptShown(false);
            emit ChangeVoiceStatus(false);
        } else {
            showToast(languageText(kTextRemoveFailed), false);
        }
    } else if (index == Upload) {
        const bool ends = m_uploadEnds;
        m_uploadEnds = true;
        if (!ok) {
            showToast(languageText(kTextUploadFailed), false);
        } else if (ends) {
            showToast(languageText(kTextUploaded), true);
            setPromptShown(true);
            emit ChangeVoiceStatus(true);
        }
        emit SendHttpInfoToSubWidget(Upload, obj, res);
    } else if (index == Transform) {
        play();
    }
}

void TimeList::play()
{
    if (!m_player)
        m_player = new QMediaPlayer(this);
    if (m_player->state() == QMediaPlayer::PlayingState) {
        m_player->stop();
        return;
    }
    if (m_playUrl.isEmpty()) {
        // The recorder named no prompt URL of its own: nothing is fetched.
        qDebug() << "voice prompt: no play URL for period" << m_index;
        return;
    }
    QString url = fileUrl(m_playUrl, m_indexText + QStringLiteral(".mp3"));
    url += QLatin1Char('?') + formatDateTime(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_player->setMedia(QUrl(url));
    m_player->play();
}

// ---------------------------------------------------------------------------
// Widget_VoicePrompts

Widget_VoicePrompts::Widget_VoicePrompts(LPInfoRecord *record, int mode, QWidget *parent)
    : Widget_DialogBase(parent), m_record(record), m_mode(mode)
{
    if (m_record)
        m_original = *m_record;

    m_btnAdd = new QPushButton(this);
    m_btnAdd->setFixedSize(20, 20);
    m_btnAdd->setIcon(QIcon(imagePath(QStringLiteral("preview/+Btn"))));
    m_btnAdd->setToolTip(languageText(kPromptsTextAdd));
    m_btnAdd->setObjectName(QStringLiteral("tablebtn"));
    auto textButton = [this](int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setFixedSize(70, 30);
        b->setToolTip(languageText(text));
        b->setObjectName(QStringLiteral("tablebtn"));
        return b;
    };
    m_btnChannel = textButton(kTextOutputChannel);
    m_btnOk = textButton(kTextOk);
    m_btnCancel = textButton(kTextCancel);

    setFixedWidth(516);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(m_btnAdd);
    m_buttonRow->addWidget(m_btnChannel);
    m_buttonRow->addWidget(m_btnOk);
    m_buttonRow->addWidget(m_btnCancel);
    m_buttonRow->setSpacing(15);
    m_periodList = new QVBoxLayout;
    m_periodList->setSpacing(15);
    m_outer = new QVBoxLayout(this);
    m_outer->addLayout(m_periodList);
    m_outer->addLayout(m_buttonRow);
    m_outer->setSpacing(25);

    if (m_record) {
        const QJsonArray chn = m_record->VoicePromptsChn;
        const QJsonArray tm = m_record->VoicePromptsTm;
        for (int i = 0; i < chn.size(); ++i) {
            const int c = chn.at(i).toInt(kNoPrompt);
            if (c == kNoPrompt && i > 0)
                continue;
            if (i >= tm.size() || !tm.at(i).isObject() || tm.at(i).toObject().isEmpty())
                continue;
            if (m_rows.contains(i) || i >= kMaxRows)
                continue;
            addRow(i, c != kNoPrompt, tm.at(i).toObject(), i > 0);
        }
        if (tm.isEmpty()) {
            QJsonArray periods, none;
            for (int i = 0; i < kMaxRows; ++i) {
                periods.append(defaultPeriod());
                none.append(kNoPrompt);
            }
            m_record->VoicePromptsTm = periods;
            m_record->VoicePromptsChn = none;
            if (m_record->VoicePromptsSel.isEmpty())
                m_record->VoicePromptsSel = QJsonArray{1, 0, 0, 0};
            if (!m_rows.contains(0))
                addRow(0, false, defaultPeriod(), false);
        }
    }
    updateHeight();

    m_wireCheck.setSingleShot(true);
    connect(&m_wireCheck, &QTimer::timeout, this, &Widget_VoicePrompts::checkLostReply);
    connect(m_btnAdd, &QPushButton::clicked, this, &Widget_VoicePrompts::onBtnAddClicked);
    connect(m_btnChannel, &QPushButton::clicked, this, &Widget_VoicePrompts::onBtnChannelClicked);
    connect(m_btnOk, &QPushButton::clicked, this, &Widget_VoicePrompts::onBtnOKClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &Widget_VoicePrompts::onBtnCancelClicked);

    const QJsonObject open = [this] {
        QJsonObject d = controlFields(m_mode, m_record ? m_record->plate : QString());
        d.insert(QStringLiteral("download_mode"), QStringLiteral("mp3"));
        return d;
    }();
    post(Range, open);
    post(Get, open);
}

Widget_VoicePrompts::~Widget_VoicePrompts()
{
    if (!m_accepted)
        restoreRecord();
    QJsonObject d = controlFields(m_mode, m_record ? m_record->plate : QString());
    d.insert(QStringLiteral("download_mode"), QStringLiteral("mp3"));
    d.insert(QStringLiteral("command"), QStringLiteral("Exit"));
    post(Exit, d);
}

void Widget_VoicePrompts::restoreRecord()
{
    if (!m_record)
        return;
    m_record->VoicePromptsChn = m_original.VoicePromptsChn;
    m_record->VoicePromptsSel = m_original.VoicePromptsSel;
    m_record->VoicePromptsTm = m_original.VoicePromptsTm;
}

TimeList *Widget_VoicePrompts::addRow(int index, bool hasPrompt, const QJsonObject &times, bool connectRemove)
{
    auto *row = new TimeList(index, hasPrompt, this);
    row->setPeriod(startOf(times), endOf(times));
    connectRow(row, connectRemove);
    // The list stays in period order: the new row goes before the first row
    // of a higher period.
    int position = 0;
    for (auto it = m_rows.cbegin(); it != m_rows.cend() && it.key() < index; ++it)
        ++position;
    m_periodList->insertWidget(position, row);
    m_rows.insert(index, row);
    ++m_rowCount;
    return row;
}

void Widget_VoicePrompts::connectRow(TimeList *row, bool connectRemove)
{
    if (connectRemove)
        connect(row, &TimeList::timeItemRemove, this, &Widget_VoicePrompts::timeItemRemoveRespond);
    connect(row, &TimeList::btnSetRequest, this, &Widget_VoicePrompts::btnSetRespond);
    connect(row, &TimeList::btnSoundRequest, this, &Widget_VoicePrompts::btnSoundRespond);
}

void Widget_VoicePrompts::updateHeight() { setFixedHeight(m_baseHeight + kRowHeight * m_rowCount); }

QJsonObject Widget_VoicePrompts::body(const QJsonObject &data) const
{
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

void Widget_VoicePrompts::post(int index, const QJsonObject &data)
{
    DeviceIteminfo *dev = m_record ? m_record->device : nullptr;
    httpObj *http = dev ? dev->httpClient() : nullptr;
    if (!http)
        return;
    const QString path = index == Range ? kRange : index == Get ? kGet : kSet;
    http->postJson(path, body(data), index, kTimeoutSeconds, -1);
}

void Widget_VoicePrompts::queueSet(int index, TimeList *row, const QJsonObject &data, bool endsUpload)
{
    m_currentRow = row;
    m_queue.append(PendingSet{index, row, data, endsUpload});
    sendNextSet();
}

void Widget_VoicePrompts::sendNextSet()
{
    if (m_setOnWire || m_queue.isEmpty())
        return;
    const PendingSet &head = m_queue.first();
    DeviceIteminfo *dev = m_record ? m_record->device : nullptr;
    httpObj *http = dev ? dev->httpClient() : nullptr;
    if (!http || !http->postJson(kSet, body(head.data), head.index, kTimeoutSeconds, -1)) {
        // Nothing went out: the asking row hears of the failure at once.
        const PendingSet failed = m_queue.takeFirst();
        if (TimeList *row = failed.row) {
            row->setUploadEnds(failed.endsUpload);
            row->Parserhttpespond(failed.index, QJsonObject(), httpObj::ResultFailed);
        }
        sendNextSet();
        return;
    }
    m_setOnWire = true;
    m_wireCheck.start(hooks().lostReplyCheckMs > 0 ? hooks().lostReplyCheckMs : (kTimeoutSeconds + 5) * 1000);
}

void Widget_VoicePrompts::checkLostReply()
{
    if (!m_setOnWire || m_queue.isEmpty())
        return;
    DeviceIteminfo *dev = m_record ? m_record->device : nullptr;
    httpObj *http = dev ? dev->httpClient() : nullptr;
    if (http && http->hasPendingRequest(m_queue.first().index)) {
        m_wireCheck.start();
        return;
    }
    // No reply will come: the asking row hears of the failure, and the
    // commands behind it go out.
    qWarning() << "voice prompt: request" << m_queue.first().index << "was dropped without a reply";
    const PendingSet lost = m_queue.takeFirst();
    m_setOnWire = false;
    if (TimeList *row = lost.row) {
        row->setUploadEnds(lost.endsUpload);
        row->Parserhttpespond(lost.index, QJsonObject(), httpObj::ResultFailed);
    }
    sendNextSet();
}

void Widget_VoicePrompts::ParseSendJson(int index, QJsonObject obj, int res)
{
    qDebug().noquote() << "Widget_VoicePrompts obj:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if ((index == Range || index == Get) && !succeeded(obj, res)) {
        // What the recorder could not give stays unknown: the output choice
        // and the prompt sources are not built from an error. One notice for
        // both replies.
        qWarning() << "voice prompt: the recorder's" << (index == Range ? "range" : "settings") << "reply failed"
                   << res;
        if (!m_readFailed)
            showToast(languageText(kTextNotRead), false);
        m_readFailed = true;
        return;
    }
    if (index == Range) {
        m_rangeReply = obj;
        return;
    }
    if (index == Get) {
        m_getReply = obj;
        const QString url = obj.value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("info"))
                                .toObject()
                                .value(QStringLiteral("url"))
                                .toString();
        DeviceIteminfo *dev = m_record ? m_record->device : nullptr;
        const HttpSessionInfo web = dev ? dev->httpSessionInfo() : HttpSessionInfo();
        m_urlTemplate = fillUrlTemplate(url, web.address, web.port);
        if (m_urlTemplate.isEmpty() && !url.isEmpty())
            qWarning() << "voice prompt: the recorder's prompt URL does not lead to the recorder; not used";
        return;
    }
    if (index < Upload || index > Transform)
        return;
    if (!m_setOnWire)
        return; // nothing of ours is on the wire: a late or foreign reply
    qDebug().noquote() << "Widget_VoicePrompts set obj:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (m_queue.isEmpty() || m_queue.first().index != index) {
        qWarning() << "voice prompt: a reply" << index << "that no request waits for; dropped";
        return;
    }
    const PendingSet head = m_queue.takeFirst();
    m_setOnWire = false;
    m_wireCheck.stop();
    if (TimeList *row = head.row) {
        if (index == Transform)
            row->setPlayUrl(m_urlTemplate);
        row->setUploadEnds(head.endsUpload);
        row->Parserhttpespond(index, obj, res);
    }
    sendNextSet();
}

void Widget_VoicePrompts::btnSoundRespond(int index)
{
    auto *row = qobject_cast<TimeList *>(sender());
    if (!row)
        return;
    QJsonObject d = controlFields(m_mode, m_record ? m_record->plate : QString());
    d.insert(QStringLiteral("command"), index == Transform ? QStringLiteral("Transform") : QStringLiteral("Remove"));
    d.insert(QStringLiteral("download_mode"), QStringLiteral("mp3"));
    d.insert(QStringLiteral("index"), row->index());
    queueSet(index == Transform ? Transform : Remove, row, d, true);
}

void Widget_VoicePrompts::btnSetRespond()
{
    auto *row = qobject_cast<TimeList *>(sender());
    if (!row)
        return;
    const QString language = m_getReply.value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("info"))
                                 .toObject()
                                 .value(QStringLiteral("language"))
                                 .toString();
    auto *source = new Widget_VoicePrompts_set(row, m_rangeReply, language, m_record ? m_record->plate : QString(),
                                               m_mode);
    connect(source, &Widget_VoicePrompts_set::SendVoicePromptsSig, this, &Widget_VoicePrompts::SendVoicePromptsReq);
    Dialog_Base frame(source, languageText(kTextSound), this, 0);
    emit promptSourceOpened(source);
    runModal(frame);
}

void Widget_VoicePrompts::SendVoicePromptsReq()
{
    auto *source = qobject_cast<Widget_VoicePrompts_set *>(sender());
    if (!source || !source->row())
        return;
    bool ends = true;
    const QJsonObject data = source->buildUploadRequest(&ends);
    queueSet(Upload, source->row(), data, ends);
}

void Widget_VoicePrompts::onBtnAddClicked()
{
    if (m_rows.size() >= kMaxRows)
        return;
    int i = 0;
    while (i < kMaxRows && m_rows.contains(i))
        ++i;
    if (i == 0 || i >= kMaxRows)
        return;
    const QJsonArray tm = m_record ? m_record->VoicePromptsTm : QJsonArray();
    const QJsonObject times = i < tm.size() && tm.at(i).isObject() ? tm.at(i).toObject() : defaultPeriod();
    addRow(i, false, times, true);
    updateHeight();
}

void Widget_VoicePrompts::timeItemRemoveRespond(QWidget *widget)
{
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (it.value() != widget)
            continue;
        TimeList *row = it.value();
        m_rows.erase(it);
        m_periodList->removeWidget(row);
        row->hide();
        row->deleteLater();
        --m_rowCount;
        updateHeight();
        return;
    }
}

void Widget_VoicePrompts::onBtnChannelClicked()
{
    if (m_getReply.isEmpty() || !m_record)
        return;
    DeviceIteminfo *dev = m_record->device;
    auto nameOf = [dev](int n) {
        return n == 0 ? QStringLiteral("Local") : dev ? dev->channelName(uint(n - 1)) : QString::number(n);
    };
    QMap<int, QString> outputs;
    outputs.insert(0, QStringLiteral("Local"));
    const QJsonArray channels = m_getReply.value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("info"))
                                    .toObject()
                                    .value(QStringLiteral("ipc_channel_info"))
                                    .toArray();
    for (const QJsonValue &v : channels) {
        // Output n + 1 must fit the 128-bit mask; other numbers are refused.
        const double ch = v.toDouble(-1);
        if (!v.isDouble() || ch < 0 || ch > 126 || ch != double(int(ch))) {
            qWarning() << "voice prompt: channel number out of range in the recorder's reply";
            continue;
        }
        outputs.insert(int(ch) + 1, nameOf(int(ch) + 1));
    }
    QStringList ticked;
    const QJsonArray sel = m_record->VoicePromptsSel;
    for (int j = 0; j < sel.size() && j < 4; ++j) {
        const quint32 word = maskWord(sel.at(j));
        for (int k = 0; k < 32; ++k)
            if (word & (1u << k))
                ticked << nameOf(32 * j + k);
    }
    auto *choice = new ydAlarmOutWidget(outputs, ticked, false);
    Dialog_Base frame(choice, languageText(kTextSound), this, 0);
    if (runModal(frame) != 0)
        return;
    qint32 w[4] = {0, 0, 0, 0};
    choice->getAlarmOutMasks(&w[0], &w[1], &w[2], &w[3]);
    QJsonArray next = m_record->VoicePromptsSel;
    for (int j = 0; j < 4; ++j) {
        const double value = double(quint32(w[j]));
        if (j < next.size())
            next[j] = value;
        else
            next.append(value);
    }
    m_record->VoicePromptsSel = next;
}

void Widget_VoicePrompts::onBtnOKClicked()
{
    if (!m_record)
        return;
    QJsonArray t = m_record->VoicePromptsTm;
    QJsonArray c = m_record->VoicePromptsChn;
    QList<QPair<QTime, QTime>> spans;
    for (int i = 0; i < c.size(); ++i) {
        TimeList *row = m_rows.value(i);
        if (!row) {
            c[i] = kNoPrompt;
            continue;
        }
        // A shown row without prompt has none, also when its prompt was
        // removed while the dialog was open.
        if (!row->hasPrompt()) {
            c[i] = kNoPrompt;
            continue;
        }
        c[i] = i;
        const auto span = row->period();
        if (span.first >= span.second) {
            showToast(languageText(kTextStartNotEarlier), false);
            return;
        }
        spans.append(span);
        // A prompted period beyond the stored times: the array grows with
        // default periods up to it, so that its times are kept at index i.
        while (t.size() <= i)
            t.append(defaultPeriod());
        t[i] = periodObject(span.first, span.second);
    }
    for (int a = 0; a < spans.size(); ++a) {
        for (int b = a + 1; b < spans.size(); ++b) {
            if (spans[a].first <= spans[b].second && spans[b].first <= spans[a].second) {
                showToast(languageText(kTextOverlap), false);
                return;
            }
        }
    }
    m_record->VoicePromptsTm = t;
    m_record->VoicePromptsChn = c;
    m_accepted = true;
    emit doneRequest(1, this);
}

void Widget_VoicePrompts::onBtnCancelClicked()
{
    restoreRecord();
    emit doneRequest(-1, this);
}
