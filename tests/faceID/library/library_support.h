/*
 * Starts one simulator for each recorder and wires a device record to it, so a page under test
 * sends real requests whose log can be read back afterwards. LibraryTest owns the recorders, the
 * temporary folder with their database files and the collected toasts, while SimRecorder passes
 * state to its simulator and reads state and requests from it. A test adds its recorders, hands
 * devices() to the page, then checks bodies(), paths() or toasted(). The two global hook sets are
 * saved before they are changed and put back before the recorders go, because the installed hooks
 * point into the fixture.
 */
#pragma once
// Simulated recorders for the library pages: each a device record wired to
// its own simulator, logged in and online, with a plate library file of its
// own; the pages' hooks record toasts and answer choosers and dialogs.

#include "deviceapi_test_support.h"
#include "faceconfighooks.h"
#include "facepage_support.h"
#include "faceoperateobj.h"
#include "libraryhooks.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace librarytest {

struct SimRecorder {
    yd::test::DevSimProcess sim;
    // Declared after sim, so it is destroyed first, while the simulator it talks to still exists.
    std::unique_ptr<DeviceIteminfo> device;
    QString plateDb;

    void set(const QJsonObject &state) { sim.command("http_api", "device", {{"set", state}}); }
    QJsonObject state() { return sim.command("http_api", "device"); }
    // Read from the simulator's own state, not from the device record, so it shows what the
    // recorder really holds; a missing key gives an empty array.
    QJsonArray plates() { return state().value("device").toObject().value("ai_plates").toArray(); }
    // The bodies ("data") the recorder got on `path`, in order.
    QList<QJsonObject> bodies(const QString &path)
    {
        // The log holds each body as text. One that does not parse or has no "data" object still
        // adds an empty object, so the size equals the number of requests on the path.
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8())
                           .object()
                           .value("data")
                           .toObject();
        return out;
    }
    // Every request the recorder got has been answered (or found its
    // client gone), and the record has taken every answer.
    bool settled()
    {
        return yd::test::waitUntil([&] {
            for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
                if (!v.toObject().value("done").toBool() && !v.toObject().value("write_failed").toBool())
                    return false;
            // The client's side is checked too, since an answer can be sent before the record has
            // taken it.
            return !device->m_httpObj || device->m_httpObj->pendingCount() == 0;
        }, 20000);
    }
    QStringList paths()
    {
        QStringList out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            out << v.toObject().value("path").toString();
        return out;
    }
};

// Upper-case hex digest. A file that cannot be opened gives an empty string, while an empty file
// still gives a full digest.
inline QString md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper());
}

class LibraryTest : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        facepagetest::loadTexts();
        ASSERT_TRUE(dir.isValid());
        savedHooks = FaceConfigHooks::get();
        savedLibrary = LibraryHooks::get();
        // The hooks read the fixture's members when called, so a test can change mayConfigure or
        // password midway.
        FaceConfigHooks::get().canConfigureAI = [this] { return mayConfigure; };
        FaceConfigHooks::get().message = [this](const QString &text, bool success, int kind) {
            toasts << Toast{text, success, kind};
        };
        FaceConfigHooks::get().askPassword = [this](QWidget *) { return password; };
    }
    void TearDown() override
    {
        FaceConfigHooks::get() = savedHooks;
        LibraryHooks::get() = savedLibrary;
        // The fixture deletes what createForDevice made while the device still exists; clearing
        // the recorders then ends the devices.
        for (auto &r : recorders)
            delete r->device->m_faceOperate;
        recorders.clear();
        DeviceApiTest::TearDown();
    }
    SimRecorder *addRecorder(const QString &name)
    {
        recorders.push_back(std::make_unique<SimRecorder>());
        SimRecorder *r = recorders.back().get();
        EXPECT_TRUE(r->sim.start({"http_api"})) << r->sim.error().toStdString();
        // The size is taken after the push, so the first recorder gets plates1.db, faces1.db and
        // device id 201.
        r->plateDb = dir.filePath(QString("plates%1.db").arg(recorders.size()));
        r->set({{"ai_plate_db", r->plateDb}, {"ai_face_db", dir.filePath(QString("faces%1.db").arg(recorders.size()))}});
        r->device = std::make_unique<DeviceIteminfo>(true);
        DeviceIteminfo *d = r->device.get();
        wire(d);
        d->m_id = 200 + qint64(recorders.size());
        d->m_name = name;
        d->m_webPort = r->sim.port("http_api");
        d->m_onlineState = 0;
        d->m_loggedIn = true;
        d->m_supportFaceOp = true;
        d->m_supportLicensePlate = true;
        d->m_connStatus = 1;
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
        return r;
    }
    QList<DeviceIteminfo *> devices() const
    {
        QList<DeviceIteminfo *> out;
        for (const auto &r : recorders)
            out << r->device.get();
        return out;
    }
    bool toasted(int text) const
    {
        for (const Toast &t : toasts)
            if (t.text == languageText(text))
                return true;
        return false;
    }
    // The plates "P<first>".."P<first + n - 1>" of group `group`, each with a
    // remark of `remarkSize` characters.
    static QJsonArray makePlates(int n, int group, int first = 1, int remarkSize = 4)
    {
        QJsonArray out;
        // The number is padded to four digits, so makePlates(5, 1) gives P0001 to P0005. Number 27
        // gets PlateColor 3, Sex 1 and a remark of "b"s.
        for (int i = first; i < first + n; ++i)
            out << QJsonObject{{"Id", QString("P%1").arg(i, 4, 10, QChar('0'))},
                               {"GrpId", group},
                               {"PlateColor", i % 6},
                               {"Owner", QString("Owner %1").arg(i)},
                               {"Sex", i % 2},
                               {"Remark", QString(remarkSize, QChar('a' + i % 26))}};
        return out;
    }

    struct Toast {
        QString text;
        bool success;
        int kind;
    };
    QTemporaryDir dir;
    FaceConfigHooks savedHooks;
    LibraryHooks savedLibrary;
    std::vector<std::unique_ptr<SimRecorder>> recorders;
    QList<Toast> toasts;
    bool mayConfigure = true;
    QString password = "Admin123!";
};

} // namespace librarytest
