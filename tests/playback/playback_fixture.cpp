#include "playback_fixture.h"

#include "databasewrap.h"
#include "test_support.h"
#include "widget_basic_playback.h"
#include "widget_playback.h"
#include "yddatetimeedit.h"
#include "ydchanneldata.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

namespace playbacktest {

void TestPlaybackEnv::logPlayback(const ydChannelData *ch, bool remote, bool start)
{
    logs << QStringLiteral("%1 %2 %3").arg(remote ? "remote" : "local", start ? "start" : "stop").arg(ch->row.ID);
}

void TestPlaybackEnv::setTreePlaybackMark(const ydChannelData *ch, int role, int value)
{
    marks << QStringLiteral("%1 %2 %3").arg(ch->row.ID).arg(role).arg(value);
}

QString TestPlaybackEnv::captureFilePath(const QDateTime &t, const ydChannelData *ch)
{
    return QDir(folder).filePath(QStringLiteral("snap_%1_%2.jpg").arg(ch ? ch->row.ID : 0).arg(t.toMSecsSinceEpoch()));
}

QString TestPlaybackEnv::recordFilePath(const QDateTime &t, const ydChannelData *ch)
{
    return QDir(folder).filePath(QStringLiteral("rec_%1_%2.mp4").arg(ch ? ch->row.ID : 0).arg(t.toMSecsSinceEpoch()));
}

bool TestPlaybackEnv::sawToast(const QString &text) const
{
    for (const Toast &t : toasts)
        if (t.text == text)
            return true;
    return false;
}

ActBeforeTheEnd::ActBeforeTheEnd(QObject *owner, int kind, std::function<void()> act)
    : m_owner(owner)
    , m_kind(kind)
    , m_act(std::move(act))
{
    qApp->installEventFilter(this);
}

ActBeforeTheEnd::~ActBeforeTheEnd() { qApp->removeEventFilter(this); }

bool ActBeforeTheEnd::eventFilter(QObject *watched, QEvent *event)
{
    if (acted || int(event->type()) != m_kind || (watched != m_owner && watched->parent() != m_owner) ||
        !static_cast<QDevDataEvent *>(event)->payload().contains("file play end"))
        return false;
    acted = true;
    m_act();
    return false;
}

OneWindow::OneWindow(int index) : window(std::make_unique<Widget_Playback_Video>(nullptr, &current))
{
    window->setWindowIndex(index);
    window->setTimeCtrl(&rows);
    window->resize(400, 269);
}

bool PlaybackSim::startRecorder(int channels, const QJsonArray &more)
{
    pbEnv.folder = dir.path();
    QJsonArray records{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                                   {"type", 1}}};
    for (const QJsonValue &r : more)
        records.append(r);
    return startDevice(channels, QJsonObject{{"records", records}});
}

void PlaybackSim::prepare(Widget_Playback_Video *w, PlaybackTimeRows &rows, int channelNo, const QString &begin,
                          const QString &end)
{
    w->setChannel(channel(channelNo));
    w->setPlayParams(begin, end, QStringLiteral("main stream"), 4294967295LL, QJsonValue());
    rows.clearRecords(w->windowIndex());
    rows.setRecordInfo(w->windowIndex(), segment(begin, end));
    w->setHasRecords(true);
}

PlaybackRecordSegment segment(const QString &begin, const QString &end)
{
    PlaybackRecordSegment s;
    s.begin = begin;
    s.end = end;
    s.rsp.setStart(s.beginTime());
    s.rsp.setEnd(s.endTime());
    return s;
}

QImage grabSurface(Widget_Playback_Video *w) { return w->videoSurface()->grab().toImage(); }

int distinctColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

QString screenshotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots/playback";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

bool PlaybackSim::openLocalCopy()
{
    const QString db = dir.file("Local.db");
    if (!QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", db))
        return false;
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
    w->setCreateKey(false);
    w->open(db);
    return true;
}

VideoProbe probeVideo(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_type:format=duration", "-of", "json",
                        path});
    VideoProbe out;
    if (!p.waitForFinished(30000))
        return out;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &s : o.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == "video")
            out.codec = s.toObject().value("codec_name").toString();
    out.duration = o.value("format").toObject().value("duration").toString().toDouble();
    return out;
}

widget_basic_playback *showBasicTab(Widget_Playback &page, const QDate &day)
{
    page.resize(1273, 832);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return nullptr;
    widget_basic_playback *basic = page.basicTab();
    basic->calendar()->setSelectedDate(day);
    return basic;
}

} // namespace playbacktest
