/*
 * Supplies the tests with short ffmpeg clips, simulated devices that play them, and the steps to
 * log in and open streams through the facade. Devices refer to the clips by path, so a test is
 * skipped at its start when the clips could not be made. The first login creates the context,
 * later ones reuse it, and the fixture's recorder goes along as the user pointer. Callbacks append
 * to that recorder under its mutex while the wait helpers poll copies of what has come in. At the
 * end the context goes first and the scenario is reset after it.
 */
#include "hik_fixture.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace hiktest {

// A failed parse is not reported. Members that are missing read as "" or 0 in jsoncpp, so it is
// the caller's comparison that fails.
Json::Value parse(const std::string &text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

namespace {
// Starts ffmpeg making a clip of the test pattern.
QProcess *make(const QString &size, double seconds, const QString &out)
{
    // The caller owns the running process and has to wait for it. A key frame comes every 25
    // pictures, which is once a second at this rate, and there are no B-frames, so pictures are
    // stored in the order they are shown.
    auto *p = new QProcess;
    p->start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        QString("testsrc=size=%1:rate=25").arg(size), "-t", QString::number(seconds), "-c:v", "libx264",
                        "-preset", "ultrafast", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "mpegts", out});
    return p;
}
} // namespace

const clips &media()
{
    // Made once for the build: ctest runs every case in a process of its
    // own, and they all share these clips. A clip is written under a name of
    // its process and renamed into place, so that parallel cases never read
    // half a file.
    static clips c = [] {
        clips m;
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            return m;
        const QString dir = yd::test::binDir() + "/test-media/hik-v1";
        QDir().mkpath(dir);
        struct Want {
            QString *out;
            const char *name, *size;
            double seconds;
        } wants[] = {{&m.live, "live.ts", "320x240", 2},
                     {&m.sub, "sub.ts", "160x120", 2},
                     {&m.rec1, "rec1.ts", "176x144", 3},
                     {&m.rec2, "rec2.ts", "176x144", 3}};
        std::vector<std::pair<std::unique_ptr<QProcess>, const Want *>> runs;
        const QString tag = QString::number(QCoreApplication::applicationPid());
        for (const Want &w : wants) {
            const QString path = dir + "/" + w.name;
            // QFileInfo gives size 0 for a missing file, so missing and empty clips are both made
            // again.
            if (QFileInfo(path).size() > 0)
                continue;
            runs.emplace_back(make(w.size, w.seconds, path + "." + tag + ".ts"), &w);
        }
        // All encoders were started before the first wait, so they run side by side.
        for (auto &r : runs) {
            const QString path = dir + "/" + r.second->name, part = path + "." + tag + ".ts";
            // std::rename replaces a target that a parallel process put there first, where
            // QFile::rename would refuse. After a successful rename the removal below finds
            // nothing to delete.
            if (r.first->waitForFinished(60000) && r.first->exitCode() == 0)
                std::rename(part.toLocal8Bit().constData(), path.toLocal8Bit().constData());
            QFile::remove(part);
        }
        // All or nothing: with one clip missing the whole set is empty, so checking the live clip
        // alone is enough for SetUp.
        for (const Want &w : wants)
            if (QFileInfo(dir + "/" + w.name).size() <= 0)
                return clips{};
        for (const Want &w : wants)
            *w.out = dir + "/" + w.name;
        m.dir = dir;
        return m;
    }();
    return c;
}

QString probe(const QString &file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                        "-of", "csv=p=0", file});
    // A timeout and an ffprobe that doesn't start both end here, as does an error exit.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // MPEG-TS files list their streams once more under their program.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section('\n', 0, 0).trimmed();
}

// A call after the test has set closed is counted in late but still recorded. Null text is stored
// as "".
void Recorder::onStatus(const char *json, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    if (r->closed)
        r->late++;
    std::lock_guard<std::mutex> g(r->mu);
    r->statuses.push_back(json ? json : "");
}

void Recorder::onMessage(const char *kind, const char *json, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    std::lock_guard<std::mutex> g(r->mu);
    r->messages.emplace_back(kind ? kind : "", json ? json : "");
}

// Null and "" both become "", the end mark of a search.
void Recorder::onResult(const char *text, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    if (r->closed)
        r->late++;
    std::lock_guard<std::mutex> g(r->mu);
    r->results.push_back(text ? text : "");
}

// Returns a copy, so callers can loop over it while callbacks go on adding entries.
std::vector<std::string> Recorder::statusTexts()
{
    std::lock_guard<std::mutex> g(mu);
    std::vector<std::string> out;
    for (const auto &s : statuses)
        out.push_back(parse(s)["status"].asString());
    return out;
}

std::vector<Json::Value> Recorder::messagesNamed(const std::string &kind)
{
    std::lock_guard<std::mutex> g(mu);
    std::vector<Json::Value> out;
    for (const auto &m : messages)
        if (m.first == kind)
            out.push_back(parse(m.second));
    return out;
}

std::vector<std::string> Recorder::resultsCopy()
{
    std::lock_guard<std::mutex> g(mu);
    return results;
}

// Leaves closed and late as they are.
void Recorder::clear()
{
    std::lock_guard<std::mutex> g(mu);
    statuses.clear();
    messages.clear();
    results.clear();
}

// Each channel number is mapped to the live clip, so the clips have to exist before this is
// called. Counts are narrowed to uint8_t and must stay below 256.
hiksdk::device nvr(int analog, int ip, const std::string &password)
{
    hiksdk::device d;
    d.password = password;
    d.analog = uint8_t(analog);
    d.ip_count = uint8_t(ip);
    d.alarm_in = 4;
    d.alarm_out = 2;
    d.audio = 1;
    for (int i = 0; i < analog; ++i)
        d.media[d.first_analog + i] = media().live.toStdString();
    for (int i = 0; i < ip; ++i)
        d.media[d.first_digital + i] = media().live.toStdString();
    return d;
}

hik_time at(int y, int mo, int d, int h, int mi, int s)
{
    return hik_time{uint32_t(y), uint32_t(mo), uint32_t(d), uint32_t(h), uint32_t(mi), uint32_t(s)};
}

void HikRoad::SetUp()
{
    if (media().live.isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to make the clips";
    hiksdk::reset();
    // At 4 ms a picture, a 3 s clip of 75 pictures plays in about 0.3 s. Tests that need more time
    // raise the interval themselves.
    hiksdk::set_frame_interval_ms(4); // clips play out quickly
}

void HikRoad::TearDown()
{
    // GoogleTest runs TearDown after a skip in SetUp too, so there may be no context. It is
    // destroyed while the scenario still holds the device and the recorder is still alive.
    if (context) {
        EXPECT_EQ(sdk_destroy_device_context(kHik, context), 0);
    }
    context = nullptr;
    hiksdk::reset();
}

// Returns only whether the login was started; its outcome arrives later as a status in the
// recorder. The values go into the JSON unescaped, so a quote in a password would break it.
int HikRoad::login(const hiksdk::device &d, const std::string &password)
{
    if (!context)
        context = sdk_create_device_context(kHik);
    const std::string json = "{\"ip or id\": \"" + d.address + "\", \"media port\": " + std::to_string(d.port) +
                             ", \"user\": \"" + d.user + "\", \"password\": \"" + password + "\"}";
    return sdk_start_connection(kHik, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr, &rec);
}

// An older "success" in the recorder would satisfy the wait, so tests that log in repeatedly clear
// the recorder first.
bool HikRoad::loginOk(const hiksdk::device &d)
{
    return login(d, d.password) == 0 && waitStatus("success");
}

bool HikRoad::firstLoginAnswer(hiksdk::device &d, bool present, bool activated, const std::string &password)
{
    hiksdk::reset();
    // Cleared so that an answer to an earlier login can't pass for this one's.
    rec.clear();
    d = nvr(0, 4, "12345");
    d.activated = activated;
    if (present)
        hiksdk::add_device(d);
    return login(d, password) == 0 && yd::test::waitUntil([&] { return !rec.statusTexts().empty(); });
}

bool HikRoad::waitStatus(const std::string &text)
{
    return yd::test::waitUntil([&] {
        for (const auto &s : rec.statusTexts())
            if (s == text)
                return true;
        return false;
    });
}

// The extra text is pasted in before the closing brace, so it has to begin with a comma.
void *HikRoad::preview(unsigned channel, const std::string &extra)
{
    const std::string json = "{\"channel\": " + std::to_string(channel) + extra + "}";
    preview_request r{};
    r.context = context;
    r.json = json.c_str();
    return sdk_start_preview(kHik, &r);
}

// The highest handle counts as the newest. A default stream_info comes back when no stream of that
// kind exists.
hiksdk::stream_info HikRoad::lastStream(const std::string &kind)
{
    hiksdk::stream_info last;
    for (const auto &s : hiksdk::streams())
        if (s.kind == kind && s.handle > last.handle)
            last = s;
    return last;
}

} // namespace hiktest
