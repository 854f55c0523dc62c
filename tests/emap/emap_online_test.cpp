// Online maps in a real web engine against the map simulator (tools/mapsim,
// HTTPS on 127.0.0.1 with a test CA trusted through an NSS store of the
// test's own): the bridge's keys and alerts, both provider pages loading
// their scripts with the keys from the settings, markers at their projected
// pixels, labels, alarm texts, menus, a dragged marker and a dropped channel
// stored, and screenshots of both maps.

#include "ydfiledialog.h"
#include "emap_fixture.h"
#include "emap_webengine_env.h"

#include "language_text.h"
#include "alarm_modelitem.h"
#include "deviceiteminfo.h"
#include "mapchannel.h"
#include "model_msghelper.h"
#include "widget_dialogbase.h"
#include "widget_emap_dialogs.h"
#include "widget_emap_panels.h"
#include "widget_popup.h"
#include "ydcreateemapwidget.h"
#include "ydlineedit.h"
#include "model_settings.h"
#include "ydeditwebemapwidget.h"
#include "onlinemapsmodule.h"
#include "ydeditemapwidget.h"
#include "ydemappage.h"
#include <QStackedWidget>
#include "ydemaptreemodel.h"
#include "alarm_tablemodel.h"
#include "ydemapmonitor.h"
#include "ydemapvideoscreen.h"
#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QRadioButton>
#include <QPushButton>
#include <QImage>
#include <QtMath>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace {

using emaptest::EmapTest;

using emaptest::g_xvfb;

const char kFirstKey[] = "AIzaTestKeyFirst0123456789abcdefghijklm";
const char kAltKey[] = "AIzaTestKeyAltern0123456789abcdefghijkl";
const char kSecondKey[] = "b1d2test0123456789abcdefABCDEF01";

QSettings *settings() { return Model_Settings::qsettings(); }

TEST(MapChannelBridge, KeysAlertsAndStrings)
{
    settings()->setValue("emap/FirstProviderKey", kFirstKey);
    settings()->setValue("emap/FirstProviderAltKey", kAltKey);
    settings()->setValue("emap/SecondProviderKey", kSecondKey);
    struct Case { int type; bool alt; const char *key; };
    for (const Case &c : {Case{0, false, kFirstKey}, Case{0, true, kAltKey}, Case{1, false, kSecondKey},
                          Case{1, true, kSecondKey}, Case{7, false, kFirstKey}}) {
        Model_Settings::instance()->alternativeMapKey = c.alt;
        MapChannel ch;
        QSignalSpy keys(&ch, &MapChannel::sendMapKey);
        ch.LoadMapJS(c.type);
        ASSERT_EQ(keys.size(), 1);
        EXPECT_EQ(keys.at(0).at(0).toString(), QString(c.key)) << c.type << c.alt;
    }
    Model_Settings::instance()->alternativeMapKey = false;

    struct Alert { const char *msg; int id; };
    for (const Alert &a : {Alert{"Invalid Request", 2403}, Alert{"Request Denied", 2404}, Alert{"Request TimeOut", 2405},
                           Alert{"Request come to nothing", 2406}, Alert{"request denied", 291},
                           Alert{"Unknown error", 291}, Alert{"", 291}})
        EXPECT_EQ(MapChannel::alertTextId(a.msg), a.id) << a.msg;

    EXPECT_EQ(MapChannel::jsString(QStringLiteral("a\"b\\c\nd")), QStringLiteral("\"a\\\"b\\\\c\\nd\""));
    // The view a page is sent: every digit, in the C locale.
    EXPECT_EQ(MapChannel::centerAndScaleScript(116.40437, -39.9151234567, 17),
              "SetCenterAndScale({x:116.40437, y:-39.9151234567, scale:17})");

    // The page's drop report reaches the owner only as a place on the earth
    // with a whole id.
    MapChannel ch;
    QSignalSpy drops(&ch, &MapChannel::onMarkerDragEndRecv);
    const QVariantMap bad[] = {
        {{"x", 200.0}, {"y", 1.0}, {"id", 3}}, {{"x", 1.0}, {"y", -91.0}, {"id", 3}},
        {{"x", "east"}, {"y", 1.0}, {"id", 3}}, {{"x", 1.0}, {"y", 1.0}, {"id", "three"}},
        {{"x", 1.0}, {"y", 1.0}},
    };
    for (const QVariantMap &m : bad)
        ch.onMarkerDragEnd(m);
    EXPECT_EQ(drops.size(), 0);
    ch.onMarkerDragEnd(QVariantMap{{"x", 13.5}, {"y", 52.25}, {"id", 7}});
    ASSERT_EQ(drops.size(), 1);
    EXPECT_DOUBLE_EQ(drops.at(0).at(0).toDouble(), 13.5);
    EXPECT_DOUBLE_EQ(drops.at(0).at(1).toDouble(), 52.25);
    EXPECT_EQ(drops.at(0).at(2).toULongLong(), 7u);
}

// The simulator with its CA trusted by the web engine (NSS store in a HOME
// of the suite's own, made before the engine's network stack starts).
class MapSim {
public:
    bool start()
    {
        if (port)
            return true;
        home = std::make_unique<QTemporaryDir>();
        const QString dir = home->path() + "/mapsim";
        proc.setProgram("python3");
        proc.setArguments({yd::test::sourceDir() + "/tools/mapsim/mapsim.py", "--dir", dir, "--city",
                           "Beijing,116.3,39.9"});
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start();
        if (!g_xvfb)
            return false;
        if (!proc.waitForStarted() || !yd::test::waitUntil([&] { return proc.canReadLine(); }, 30000))
            return false;
        const QJsonObject ready = QJsonDocument::fromJson(proc.readLine()).object();
        port = quint16(ready.value("port").toInt());
        ca = ready.value("ca").toString();
        const QString nss = home->path() + "/.pki/nssdb";
        QDir().mkpath(nss);
        if (QProcess::execute("certutil", {"-N", "-d", "sql:" + nss, "--empty-password"}) != 0)
            return false;
        if (QProcess::execute("certutil", {"-A", "-d", "sql:" + nss, "-n", "zez-mapsim", "-t", "C,,", "-i", ca}) != 0)
            return false;
        qputenv("HOME", home->path().toLocal8Bit());
        return port != 0;
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // The simulator's request log.
    QJsonArray log() const
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(QStringLiteral("https://%1/__log").arg(host())));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(ca));
        req.setSslConfiguration(ssl);
        QNetworkReply *r = nam.get(req);
        yd::test::waitUntil([&] { return r->isFinished(); });
        const QJsonArray out = QJsonDocument::fromJson(r->readAll()).array();
        r->deleteLater();
        return out;
    }
    ~MapSim()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished();
        }
    }

    QProcess proc;
    quint16 port = 0;
    QString ca;
    std::unique_ptr<QTemporaryDir> home;
};

MapSim &sim()
{
    static MapSim s;
    return s;
}

QVariant runJs(QWebEnginePage *page, const QString &script)
{
    QVariant out;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) {
        out = v;
        done = true;
    });
    yd::test::waitUntil([&] { return done; });
    return out;
}

// Web Mercator: the container pixel of (lng, lat) with the map centred on
// (clng, clat) at `zoom` in a view of `size`.
QPointF projected(double lng, double lat, double clng, double clat, double zoom, QSize size)
{
    auto world = [zoom](double lo, double la) {
        const double scale = 256.0 * std::pow(2.0, zoom);
        const double s = std::sin(qDegreesToRadians(la));
        return QPointF((lo + 180.0) / 360.0 * scale, (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * scale);
    };
    return world(lng, lat) - world(clng, clat) + QPointF(size.width() / 2.0, size.height() / 2.0);
}

class OnlineMap : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        // The views linked into this program, not the module's.
        yd::onlinemaps::setBuiltIn(yd::onlinemaps::builtInMaps());
        ASSERT_TRUE(sim().start());
        settings()->setValue("emap/FirstProviderKey", kFirstKey);
        settings()->setValue("emap/SecondProviderKey", kSecondKey);
        settings()->setValue("emap/FirstProviderHost", sim().host());
        settings()->setValue("emap/SecondProviderHost", sim().host());
        settings()->setValue(Model_Settings::instance()->customizeLanguageCurrent.key, 1);
        cameraId = addDeviceRows("Cam", 1, 3, 4);
        loadAll(false);
        channels = tree->channelsOfDeviceAll(quint64(cameraId));
        ASSERT_EQ(channels.size(), 3);
        YdEditWebEmapWidget::setConfirm([this](const QString &q, QWidget *) {
            questions << q;
            return true;
        });
    }
    void TearDown() override
    {
        YdEditWebEmapWidget::setConfirm(nullptr);
        YdEditWebEmapWidget::setObjectEditor(nullptr);
        yd::onlinemaps::setBuiltIn(nullptr);
        EmapTest::TearDown();
    }
    qint64 addOnlineMap(const QString &name, int kind, double lng, double lat, double zoom)
    {
        const qint64 id = addMapRow(name, 0, kind);
        exec("UPDATE TEmap SET CoordinateX=?, CoordinateY=?, ZoomRate=? WHERE ID=?", {lng, lat, zoom, id});
        return id;
    }
    qint64 addMarkerRow(qint64 map, quint64 channel, const QString &name, double lng, double lat, int picType = 0)
    {
        const qint64 id = addObjectRow(map, 0, channel, 0);
        exec("UPDATE TEmapObject SET CoordinateX=?, CoordinateY=?, Name=?, picType=?, ColorName='red', Reserve4='yellow' "
             "WHERE ID=?",
             {lng, lat, name, picType, id});
        return id;
    }
    // Shows `view` and waits for its page's one InitLoadEmap and markers.
    bool showAndWait(YdEditWebEmapWidget &view, YdEmap *map, int markers, QSignalSpy &inits)
    {
        view.resize(800, 600);
        view.show();
        view.setCurrentEmap(map);
        return yd::test::waitUntil(
            [&] {
                return inits.size() >= 1
                       && runJs(view.page(), "Object.keys(markers).length").toInt() == markers;
            },
            60000);
    }
    QString labelOf(YdEditWebEmapWidget &view, qint64 id)
    {
        const QString js = view.kind() == 1 ? QStringLiteral("markers[%1].label.div.textContent")
                                            : QStringLiteral("markers[%1].label._div.textContent");
        return runJs(view.page(), js.arg(id)).toString();
    }
    // The bottom centre of a marker's icon in view pixels.
    QPointF markerPixel(YdEditWebEmapWidget &view, qint64 id)
    {
        const QVariantMap r =
            runJs(view.page(), QStringLiteral("(function(){var el=markers[%1].marker._l.getElement();"
                                              "var b=el.getBoundingClientRect();"
                                              "return {x:b.left+b.width/2,y:b.bottom};})()")
                                   .arg(id))
                .toMap();
        return QPointF(r.value("x").toDouble(), r.value("y").toDouble());
    }
    void screenshot(QWidget &w, const QString &name)
    {
        const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots");
        QDir().mkpath(dir);
        QTest::qWait(800); // tiles
        w.grab().save(dir + "/" + name);
    }

    qint64 cameraId = 0;
    QList<ydChannelData *> channels;
    QStringList questions;
};

TEST_F(OnlineMap, FirstProviderPageMarkersLabelsAlarmsMenusAndDrag)
{
    const qint64 mapId = addOnlineMap("Midtown", 1, -73.985, 40.7485, 15);
    const qint64 eight = addMarkerRow(mapId, channels[0]->id(), "12345678", -73.987, 40.7495);
    const qint64 nine = addMarkerRow(mapId, channels[1]->id(), "123456789", -73.982, 40.7470, 1);
    YdEMapsModel model;
    loadModel(model);
    YdEmap *map = model.emaps().value(mapId);
    ASSERT_TRUE(map);

    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, map, 2, inits));
    QTest::qWait(500);
    EXPECT_EQ(inits.size(), 1);

    // The script came from the host in the settings, with its key.
    int scripts = 0;
    for (const QJsonValue &v : sim().log()) {
        const QJsonObject r = v.toObject();
        if (r.value("path").toString() != "/maps/api/js")
            continue;
        ++scripts;
        EXPECT_EQ(r.value("query").toString(),
                  QStringLiteral("key=%1&sensor=false&language=en-US&libraries=places,drawing,geometry"
                                 "&callback=initialize")
                      .arg(kFirstKey));
    }
    EXPECT_EQ(scripts, 1);

    // Centred where the map was stored, markers where the projection puts them.
    const QVariantMap c = runJs(view.page(), "GetCenterAndScale()").toMap();
    // Within a pixel: the engine keeps its centre on whole pixels (at zoom 15
    // a pixel is 4.3e-5 degrees of longitude).
    const double clng = c.value("x").toDouble(), clat = c.value("y").toDouble();
    EXPECT_NEAR(clng, -73.985, 4.3e-5);
    EXPECT_NEAR(clat, 40.7485, 4.3e-5);
    EXPECT_EQ(c.value("scale").toInt(), 15);
    const QSize size = view.size();
    struct Spot { qint64 id; double lng, lat; };
    for (const Spot &s : {Spot{eight, -73.987, 40.7495}, Spot{nine, -73.982, 40.7470}}) {
        const QPointF want = projected(s.lng, s.lat, clng, clat, 15, size);
        const QPointF got = markerPixel(view, s.id);
        EXPECT_NEAR(got.x(), want.x(), 1.5) << s.id;
        EXPECT_NEAR(got.y(), want.y(), 1.5) << s.id;
    }
    // And the page's own answer for a pixel is the inverse.
    const QPointF p = projected(-73.987, 40.7495, clng, clat, 15, size);
    const QVariantMap ll = runJs(view.page(), QStringLiteral("getLngLat({x:%1, y:%2})").arg(p.x()).arg(p.y())).toMap();
    EXPECT_NEAR(ll.value("x").toDouble(), -73.987, 1e-7);
    EXPECT_NEAR(ll.value("y").toDouble(), 40.7495, 1e-7);

    EXPECT_EQ(labelOf(view, eight), "12345678");
    EXPECT_EQ(labelOf(view, nine), "12345...");
    EXPECT_EQ(runJs(view.page(), QStringLiteral("markers[%1].marker.getTitle()").arg(nine)).toString(), "123456789");

    // Alarm texts; -2 points without a text, -1 restores the name.
    MapChannel *ctx = view.mapChannel();
    struct Alarm { int code; const char *label; bool bouncing; };
    for (const Alarm &a : {Alarm{0, "MOTION", true}, Alarm{18, "HD&VD", true}, Alarm{44, "Region Entrance", true},
                           Alarm{47, "Measure", true}, Alarm{-1, "12345...", false}, Alarm{-2, "12345...", true},
                           Alarm{3, "12345...", true}, Alarm{-1, "12345...", false}}) {
        emit ctx->sendAlarmSig(a.code, int(nine));
        QTest::qWait(50);
        EXPECT_EQ(labelOf(view, nine), QString(a.label)) << a.code;
        EXPECT_EQ(runJs(view.page(), QStringLiteral("markers[%1].marker.getAnimation()===1").arg(nine)).toBool(),
                  a.bouncing)
            << a.code;
    }
    emit ctx->sendAlarmSig(17, int(eight));
    QTest::qWait(50);
    EXPECT_EQ(labelOf(view, eight), "Offline");
    screenshot(view, "emap_online_google_alarm.png");
    view.processClearAllAlarmReq();
    QTest::qWait(50);
    EXPECT_EQ(labelOf(view, eight), "12345678");

    // The marker menu in the UI language of the settings.
    struct Menu { int language; QStringList words; };
    const QString openMenu = QStringLiteral(
        "(function(){var m=markers[%1].marker;m._l.fire('contextmenu',{latlng:m._l.getLatLng()});"
        "return Array.prototype.map.call(document.querySelectorAll('.ydmenu div'),function(d){return d.textContent;});})()");
    for (const Menu &m : {Menu{2, {QString::fromUtf8("编辑"), QString::fromUtf8("删除")}},
                          Menu{65536, {QString::fromUtf8("編輯"), QString::fromUtf8("删除")}},
                          Menu{1, {"Edit", "Delete"}}}) {
        settings()->setValue(Model_Settings::instance()->customizeLanguageCurrent.key, m.language);
        view.InitWebEmap();
        ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view.page(), "Object.keys(markers).length").toInt() == 2; }));
        EXPECT_EQ(runJs(view.page(), openMenu.arg(eight)).toStringList(), m.words) << m.language;
    }

    // "Edit" opens the object editor on a copy; what it confirms is stored
    // and shown, what it cancels changes nothing.
    bool confirm = false;
    YdEditWebEmapWidget::setObjectEditor([&](YdEmapObject *copy, QWidget *) {
        copy->Name = QStringLiteral("Lobby east");
        copy->ColorName = QStringLiteral("blue");
        copy->picType = 1;
        return confirm;
    });
    QSignalSpy modelChanges(&model, &YdEMapsModel::updateEmapobjSig);
    for (bool yes : {false, true}) {
        confirm = yes;
        runJs(view.page(), openMenu.arg(eight));
        runJs(view.page(), "document.querySelectorAll('.ydmenu div')[0].click()");
        QTest::qWait(300);
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return labelOf(view, eight) == "Lobby..."; }));
    EXPECT_EQ(modelChanges.size(), 1);
    EXPECT_EQ(exec("SELECT Name FROM TEmapObject WHERE ID=?", {eight}).toString(), "Lobby east");
    EXPECT_EQ(exec("SELECT picType FROM TEmapObject WHERE ID=?", {eight}).toInt(), 1);
    EXPECT_EQ(runJs(view.page(), QStringLiteral("markers[%1].label.div.style.color").arg(eight)).toString(), "blue");

    // A marker dragged to a new place keeps it in the table.
    runJs(view.page(), QStringLiteral("(function(){var m=markers[%1].marker._l;m.fire('dragstart');"
                                      "m.setLatLng([40.75, -73.99]);m.fire('dragend');})()")
                           .arg(eight));
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return qAbs(exec("SELECT CoordinateX FROM TEmapObject WHERE ID=?", {eight}).toDouble() + 73.99) < 1e-9; }));
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateY FROM TEmapObject WHERE ID=?", {eight}).toDouble(), 40.75);

    // "Delete" in the menu asks with the name and removes row and marker.
    runJs(view.page(), openMenu.arg(nine));
    runJs(view.page(), "document.querySelectorAll('.ydmenu div')[1].click()");
    ASSERT_TRUE(yd::test::waitUntil([&] { return questions.size() == 1; }));
    EXPECT_TRUE(questions.at(0).endsWith("[123456789]")) << questions.at(0).toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view.page(), "Object.keys(markers).length").toInt() == 1; }));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ID=?", {nine}).toInt(), 0);
    EXPECT_EQ(view.objects().size(), 1);
    EXPECT_EQ(channels[1]->mapMark, 0);
    screenshot(view, "emap_online_google.png");
}

TEST_F(OnlineMap, AMoveTheTableRefusesPutsTheMarkerBackWhereItIsStored)
{
    const qint64 mapId = addOnlineMap("Refuse", 1, 2.35, 48.85, 15);
    const qint64 spot = addMarkerRow(mapId, channels[0]->id(), "Door", 2.351, 48.851);
    YdEMapsModel model;
    loadModel(model);
    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, model.emaps().value(mapId), 1, inits));
    exec("CREATE TRIGGER refuse_moves BEFORE UPDATE ON TEmapObject BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QSignalSpy changes(&model, &YdEMapsModel::updateEmapobjSig);
    runJs(view.page(), QStringLiteral("(function(){var m=markers[%1].marker._l;m.fire('dragstart');"
                                      "m.setLatLng([48.86, 2.36]);m.fire('dragend');})()")
                           .arg(spot));
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return qAbs(runJs(view.page(), QStringLiteral("markers[%1].marker.getPosition().lng()").arg(spot)).toDouble()
                    - 2.351) < 1e-9;
    }));
    EXPECT_DOUBLE_EQ(runJs(view.page(), QStringLiteral("markers[%1].marker.getPosition().lat()").arg(spot)).toDouble(),
                     48.851);
    EXPECT_DOUBLE_EQ(view.objects().at(0)->CoordinateX, 2.351);
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmapObject WHERE ID=?", {spot}).toDouble(), 2.351);
    EXPECT_EQ(changes.size(), 0);
    exec("DROP TRIGGER refuse_moves");
}

TEST_F(OnlineMap, DeleteQuestionShowsTheMarkersNameAsText)
{
    const qint64 mapId = addOnlineMap("Names", 1, 2.35, 48.85, 15);
    const qint64 spot = addMarkerRow(mapId, channels[0]->id(), "<b>Door</b>", 2.351, 48.851);
    YdEMapsModel model;
    loadModel(model);
    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, model.emaps().value(mapId), 1, inits));
    YdEditWebEmapWidget::setConfirm(nullptr); // the program's own question box
    QList<Qt::TextFormat> formats;
    QStringList texts;
    bool answered = false, over = false;
    std::function<void()> answer = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = modal ? modal->findChild<Widget_ConfirmBox *>() : nullptr;
        if (!box) {
            if (!over)
                QTimer::singleShot(20, &view, answer);
            return;
        }
        for (QLabel *l : box->findChildren<QLabel *>()) {
            formats << l->textFormat();
            texts << l->text();
        }
        const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 3);
        buttons.at(2)->click(); // cancel
        answered = true;
    };
    QTimer::singleShot(0, &view, answer);
    view.removeMarker("<b>Door</b>", int(spot));
    over = true;
    ASSERT_TRUE(answered);
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_TRUE(texts.join("|").contains("[<b>Door</b>]"));
    for (Qt::TextFormat f : formats)
        EXPECT_EQ(f, Qt::PlainText);
    EXPECT_EQ(view.objects().size(), 1); // cancelled: nothing deleted
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ID=?", {spot}).toInt(), 1);
}

TEST_F(OnlineMap, EditOpensTheProgramsObjectEditorAndStoresWhatItConfirms)
{
    const qint64 mapId = addOnlineMap("Edits", 1, 2.35, 48.85, 15);
    const qint64 spot = addMarkerRow(mapId, channels[0]->id(), "Door", 2.351, 48.851);
    YdEMapsModel model;
    loadModel(model);
    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, model.emaps().value(mapId), 1, inits));
    YdEditWebEmapWidget::setObjectEditor(nullptr); // the program's own editor
    QString title;
    bool answered = false, over = false;
    std::function<void()> answer = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *editor = modal ? modal->findChild<Widget_emap_modify_object *>() : nullptr;
        if (!editor) {
            if (!over)
                QTimer::singleShot(20, &view, answer);
            return;
        }
        title = modal->windowTitle();
        editor->nameEdit()->setText("Back door");
        editor->yesButton()->click();
        answered = true;
    };
    QTimer::singleShot(0, &view, answer);
    view.modifyMarker(int(spot));
    over = true;
    ASSERT_TRUE(answered);
    EXPECT_EQ(title, languageText(1076));
    EXPECT_EQ(view.objects().at(0)->Name, "Back door");
    EXPECT_EQ(exec("SELECT Name FROM TEmapObject WHERE ID=?", {spot}).toString(), "Back door");
    ASSERT_TRUE(yd::test::waitUntil([&] { return labelOf(view, spot) == "Back ..."; }));
}

TEST_F(OnlineMap, AnObjectDeletedWhileItsEditorIsOpenIsNotWrittenBack)
{
    const qint64 mapId = addOnlineMap("Gone", 1, 2.35, 48.85, 15);
    const qint64 spot = addMarkerRow(mapId, channels[0]->id(), "Door", 2.351, 48.851);
    YdEMapsModel model;
    loadModel(model);
    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, model.emaps().value(mapId), 1, inits));
    QSignalSpy changes(&model, &YdEMapsModel::updateEmapobjSig);
    YdEditWebEmapWidget::setObjectEditor([&](YdEmapObject *copy, QWidget *) {
        // The channel disappears while the operator edits its marker.
        view.deleteEmapObject(view.objects().at(0));
        copy->Name = "Renamed";
        return true;
    });
    view.modifyMarker(int(spot));
    EXPECT_TRUE(view.objects().isEmpty());
    ASSERT_EQ(changes.size(), 1); // the deletion only
    ASSERT_TRUE(yd::test::waitUntil([&] { return exec("SELECT COUNT(*) FROM TEmapObject WHERE ID=?", {spot}).toInt() == 0; }));
}

TEST_F(OnlineMap, DroppedChannelIsStoredAtThePixelItWasDroppedOn)
{
    const qint64 mapId = addOnlineMap("Drop", 1, 13.4, 52.52, 16);
    YdEMapsModel model;
    loadModel(model);
    YdEmap *map = model.emaps().value(mapId);
    YdEditWebEmapWidget view(1, nullptr, true, &model, tree.get());
    QSignalSpy inits(view.mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(view, map, 0, inits));

    // A wheel step zooms one level in on the point under the mouse and
    // reports the view, which the map keeps in memory.
    const QVariantMap under = runJs(view.page(), "getLngLat({x:200, y:150})").toMap();
    QSignalSpy reports(view.mapChannel(), &MapChannel::ChangeEmapCenterAndScaleRecv);
    runJs(view.page(), "document.getElementById('map').dispatchEvent(new WheelEvent('wheel',"
                       "{deltaY:-100, clientX:200, clientY:150, bubbles:true, cancelable:true}))");
    ASSERT_TRUE(yd::test::waitUntil([&] { return reports.size() == 1; }));
    EXPECT_DOUBLE_EQ(map->ZoomRate, 17);
    EXPECT_NEAR(map->CoordinateX, under.value("x").toDouble(), 2e-5);
    EXPECT_NEAR(map->CoordinateY, under.value("y").toDouble(), 2e-5);
    runJs(view.page(), "SetCenterAndScale({x:13.4, y:52.52, scale:16})");

    YdEmapTreeModel treeModel(&model);
    YdEmapTreeView source;
    source.setModel(&treeModel);
    source.setCurrentIndex(treeModel.indexForItem(map));
    ASSERT_TRUE(source.currentIndex().isValid());
    auto mimeFor = [](const char *format, qint64 id) {
        auto *mime = new QMimeData;
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << id;
        mime->setData(format, bytes);
        return mime;
    };
    const QPoint at(300, 200);
    // From anything but the map tree (no source: another program), nothing.
    QWidget stranger;
    for (QObject *from : {static_cast<QObject *>(nullptr), static_cast<QObject *>(&stranger)}) {
        std::unique_ptr<QMimeData> mime(mimeFor(YdEmapTreeView::kChannelFormat, qint64(channels[2]->id())));
        EXPECT_FALSE(view.handleDrop(mime.get(), from, at));
    }
    // The map onto itself: nothing, and nothing said.
    {
        std::unique_ptr<QMimeData> mime(mimeFor(YdEmapTreeView::kMapFormat, mapId));
        EXPECT_FALSE(view.handleDrop(mime.get(), &source, at));
    }
    QTest::qWait(200);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);
    EXPECT_EQ(channels[2]->mapMark, 0);

    std::unique_ptr<QMimeData> mime(mimeFor(YdEmapTreeView::kChannelFormat, qint64(channels[2]->id())));
    QSignalSpy changes(&model, &YdEMapsModel::updateEmapobjSig);
    EXPECT_TRUE(view.handleDrop(mime.get(), &source, at));
    EXPECT_EQ(channels[2]->mapMark, 1); // at once, before the page answers
    ASSERT_TRUE(yd::test::waitUntil([&] { return exec("SELECT COUNT(*) FROM TEmapObject").toInt() == 1; }));
    const double lng = exec("SELECT CoordinateX FROM TEmapObject").toDouble();
    const double lat = exec("SELECT CoordinateY FROM TEmapObject").toDouble();
    const QVariantMap c = runJs(view.page(), "GetCenterAndScale()").toMap();
    const QPointF back = projected(lng, lat, c.value("x").toDouble(), c.value("y").toDouble(), 16, view.size());
    EXPECT_NEAR(back.x(), at.x(), 0.5);
    EXPECT_NEAR(back.y(), at.y(), 0.5);
    EXPECT_EQ(channels[2]->mapMark, 1);
    EXPECT_EQ(changes.size(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view.page(), "Object.keys(markers).length").toInt() == 1; }));
}

TEST_F(OnlineMap, DropThatThePageCannotPlaceOrThatTheViewOutlivesStoresNothing)
{
    const qint64 mapId = addOnlineMap("Drop", 1, 13.4, 52.52, 16);
    YdEMapsModel model;
    loadModel(model);
    YdEmap *map = model.emaps().value(mapId);
    YdEmapTreeModel treeModel(&model);
    YdEmapTreeView source;
    source.setModel(&treeModel);
    source.setCurrentIndex(treeModel.indexForItem(map));
    ASSERT_TRUE(source.currentIndex().isValid());
    auto channelMime = [&] {
        auto mime = std::make_unique<QMimeData>();
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << qint64(channels[2]->id());
        mime->setData(YdEmapTreeView::kChannelFormat, bytes);
        return mime;
    };
    struct Case {
        const char *name;
        const char *pageAnswer; // replaces the page's getLngLat
        bool closeAtOnce;
    };
    const Case cases[] = {
        {"no value", "getLngLat = function() { return null; }", false},
        {"not a place", "getLngLat = function() { return {x: 'a', y: 91}; }", false},
        {"view closed first", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_unique<YdEditWebEmapWidget>(1, nullptr, true, &model, tree.get());
        QSignalSpy inits(view->mapChannel(), &MapChannel::LoadEmapRecv);
        ASSERT_TRUE(showAndWait(*view, map, 0, inits));
        if (c.pageAnswer)
            runJs(view->page(), c.pageAnswer);
        auto mime = channelMime();
        ASSERT_TRUE(view->handleDrop(mime.get(), &source, QPoint(300, 200)));
        EXPECT_EQ(channels[2]->mapMark, 1);
        if (c.closeAtOnce)
            view.reset();
        else
            ASSERT_TRUE(yd::test::waitUntil([&] { return channels[2]->mapMark == 0; }));
        QTest::qWait(300);
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);
        EXPECT_EQ(channels[2]->mapMark, 0);
        if (view) {
            EXPECT_TRUE(view->objects().isEmpty());
        }
    }
    // Nothing waits at 0,0 for the next start either.
    YdEMapsModel again;
    loadModel(again);
    EXPECT_TRUE(again.objectsOfEmap(mapId).isEmpty());
}

TEST_F(OnlineMap, SecondProviderPageKeyOneInitNamesAsTextVisibilityAndSaves)
{
    const qint64 mapId = addOnlineMap("Beijing", 2, 116.40, 39.91, 16);
    const qint64 other = addOnlineMap("Other", 2, 116.30, 39.95, 14);
    const qint64 odd = addMarkerRow(mapId, channels[0]->id(), "<b>Gate</b>", 116.401, 39.911);
    const qint64 dome = addMarkerRow(mapId, channels[1]->id(), "Dome", 116.398, 39.909, 1);
    const qint64 twice = addMarkerRow(mapId, channels[0]->id(), "Again", 116.399, 39.912);
    YdEMapsModel model;
    loadModel(model);
    YdEmap *map = model.emaps().value(mapId);
    ASSERT_TRUE(map);
    const int scriptsBefore = [] {
        int n = 0;
        for (const QJsonValue &v : sim().log())
            n += v.toObject().value("path").toString() == "/api";
        return n;
    }();

    auto view = std::make_unique<YdEditWebEmapWidget>(2, nullptr, false, &model, tree.get());
    QSignalSpy inits(view->mapChannel(), &MapChannel::LoadEmapRecv);
    ASSERT_TRUE(showAndWait(*view, map, 3, inits));
    QTest::qWait(500);
    EXPECT_EQ(inits.size(), 1);
    QStringList queries;
    for (const QJsonValue &v : sim().log())
        if (v.toObject().value("path").toString() == "/api")
            queries << v.toObject().value("query").toString();
    ASSERT_EQ(queries.size(), scriptsBefore + 1);
    EXPECT_EQ(queries.last(), QStringLiteral("v=3.0&ak=%1&callback=onBMapCallback").arg(kSecondKey));

    // The provider's label takes markup; a name is shown as the text it is.
    EXPECT_EQ(labelOf(*view, odd), "<b>Ga...");
    EXPECT_EQ(runJs(view->page(), QStringLiteral("markers[%1].label._div.querySelector('b')===null").arg(odd)).toBool(),
              true);
    // Read-only: no drag, no menu.
    EXPECT_FALSE(runJs(view->page(), QStringLiteral("markers[%1].marker._drag===true").arg(dome)).toBool());
    runJs(view->page(), QStringLiteral("markers[%1].marker._l.fire('contextmenu',{latlng:markers[%1].marker._l.getLatLng(),"
                                       "containerPoint:{x:1,y:1}})").arg(dome));
    EXPECT_EQ(runJs(view->page(), "document.querySelectorAll('.BMap_contextMenu').length").toInt(), 0);

    const QVariantMap c = runJs(view->page(), "GetCenterAndScale()").toMap();
    const QPointF want = projected(116.398, 39.909, c.value("x").toDouble(), c.value("y").toDouble(), 16, view->size());
    const QPointF got = markerPixel(*view, dome);
    EXPECT_NEAR(got.x(), want.x(), 1.5);
    EXPECT_NEAR(got.y(), want.y(), 1.5);

    // Dome cameras hidden: the dome marker only.
    view->showDomeCamera = false;
    view->applyHotSpotVisibility();
    QTest::qWait(100);
    auto shown = [&](qint64 id) {
        return runJs(view->page(), QStringLiteral("markers[%1].marker.isVisible()").arg(id)).toBool();
    };
    EXPECT_TRUE(shown(odd));
    EXPECT_FALSE(shown(dome));
    EXPECT_FALSE(view->markerRecord(view->objects().at(1)).value("Visible").toBool());
    view->showDomeCamera = true;
    view->applyHotSpotVisibility();

    // An alarm of a channel placed twice animates its first marker only;
    // pointing at a channel stops the previous one.
    QSignalSpy alarms(view->mapChannel(), &MapChannel::sendAlarmSig);
    view->locateChannel(channels[0]->id());
    view->locateChannel(channels[2]->id());
    ASSERT_EQ(alarms.size(), 3);
    EXPECT_EQ(alarms.at(0).at(0).toInt(), -1);
    EXPECT_EQ(alarms.at(1), (QVariantList{-2, int(odd)}));
    EXPECT_EQ(alarms.at(2), (QVariantList{-1, int(odd)}));
    QTest::qWait(100);
    EXPECT_EQ(runJs(view->page(), QStringLiteral("markers[%1].marker.getAnimation()").arg(twice)).toInt(), 0);
    // An alarm of the channel placed twice: its first marker only, and the
    // end of the alarm stops it.
    DeviceIteminfo *device = list->allDevices().value(0);
    ASSERT_TRUE(device);
    AlarmCacheEntry entry;
    entry.kind = 8;
    entry.state = 1;
    entry.time = QDateTime::currentDateTime();
    alarm_modelitem started(device, entry, channels[0]);
    alarms.clear();
    view->AlarmAnimation(&started, channels[0]->id());
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms.at(0), (QVariantList{8, int(odd)}));
    QTest::qWait(100);
    EXPECT_EQ(labelOf(*view, odd), "PIR Alarm");
    EXPECT_EQ(labelOf(*view, twice), "Again");
    screenshot(*view, "emap_online_baidu_alarm.png");
    entry.state = 0;
    alarm_modelitem ended(device, entry, channels[0]);
    view->AlarmAnimation(&ended, channels[0]->id());
    ASSERT_EQ(alarms.size(), 2);
    EXPECT_EQ(alarms.at(1), (QVariantList{-1, int(odd)}));
    QTest::qWait(100);
    EXPECT_EQ(labelOf(*view, odd), "<b>Ga...");
    screenshot(*view, "emap_online_baidu.png");

    // The view as moved is kept in memory and saved once.
    view->mapChannel()->ChangeEmapCenterAndScale(QVariantMap{{"x", 116.5}, {"y", 39.8}, {"scale", 13}});
    EXPECT_DOUBLE_EQ(map->CoordinateX, 116.5);
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmap WHERE ID=?", {mapId}).toDouble(), 116.40);
    view->saveStateToDB();
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmap WHERE ID=?", {mapId}).toDouble(), 116.5);
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID=?", {mapId}).toDouble(), 13);
    view->mapChannel()->ChangeEmapCenterAndScale(QVariantMap{{"x", 116.6}, {"y", 39.7}, {"scale", 12}});
    view->saveStateToDB();
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmap WHERE ID=?", {mapId}).toDouble(), 116.5);
    // A report that is no place changes nothing.
    view->mapChannel()->ChangeEmapCenterAndScale(QVariantMap{{"x", 500}, {"y", 39.7}, {"scale", 12}});
    EXPECT_DOUBLE_EQ(map->CoordinateX, 116.6);

    // Switching maps saves the old one and reuses the loaded page, which
    // takes the second map's centre to the last digit.
    YdEmap *second = model.emaps().value(other);
    second->setView(116.30437218, 39.91512347, 14);
    view->setCurrentEmap(second);
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmap WHERE ID=?", {mapId}).toDouble(), 116.6);
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view->page(), "Object.keys(markers).length").toInt() == 0; }));
    const QVariantMap c2 = runJs(view->page(), "GetCenterAndScale()").toMap();
    EXPECT_NEAR(c2.value("x").toDouble(), 116.30437218, 1e-9);
    EXPECT_NEAR(c2.value("y").toDouble(), 39.91512347, 1e-9);
    EXPECT_EQ(c2.value("scale").toInt(), 14);
    EXPECT_EQ(inits.size(), 1);

    // Forgotten: the next map loads the page afresh.
    view->clearCurrentEmap();
    view->setCurrentEmap(map);
    ASSERT_TRUE(yd::test::waitUntil([&] { return inits.size() == 2; }, 60000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view->page(), "Object.keys(markers).length").toInt() == 3; }));
}

// The map monitor with online maps on: its two online views, an alarm that
// switches to an online map and bounces the marker with the alarm's name,
// the camera boxes, a press on the live wall pointing at the marker, and the
// model's changes reaching the online view that shows the map.
TEST_F(OnlineMap, MonitorBouncesTheMarkerOfAnAlarmOnAnOnlineMap)
{
    Model_Settings::instance()->onlineMapFlags[0] = true;
    const qint64 mapId = addOnlineMap("Midtown", 1, -73.985, 40.7485, 15);
    const qint64 box = addMarkerRow(mapId, channels[0]->id(), "Gate", -73.987, 40.7495);
    const qint64 dome = addMarkerRow(mapId, channels[1]->id(), "Hall", -73.982, 40.7470, 1);
    const qint64 plan = addMapRow("Plan", 0, 0);
    addObjectRow(plan, 0, channels[2]->id(), -1);
    YdEMapsModel model;
    loadModel(model);
    YdEmapTreeModel emapTree(&model);
    alarm_tablemodel alarms;
    auto monitor = std::make_unique<YdEmapMonitor>(&model, &emapTree, &alarms);
    Model_Settings::instance()->onlineMapFlags[0] = false;
    ASSERT_EQ(monitor->mapStack()->count(), 3);
    auto *view = dynamic_cast<YdEditWebEmapWidget *>(monitor->onlineView(1));
    ASSERT_TRUE(view && monitor->onlineView(2));
    EXPECT_EQ(monitor->mapStack()->widget(1), view);
    EXPECT_EQ(monitor->onlineView(2)->kind(), 2);
    EXPECT_FALSE(view->isEditable());
    monitor->resize(1293, 755);
    monitor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.get()));

    monitor->openEmap(model.emaps().value(plan));
    ASSERT_EQ(monitor->shownEmap(), model.emaps().value(plan));
    QSignalSpy inits(view->mapChannel(), &MapChannel::LoadEmapRecv);
    QSignalSpy toPage(view->mapChannel(), &MapChannel::sendAlarmSig);
    AlarmCacheEntry entry;
    entry.kind = 0;
    entry.state = 1;
    alarm_modelitem started(nullptr, entry, channels[0]);
    started.kind = 0;
    started.state = 1;
    emit alarms.sendAlarmInfoForEmap(&started, channels[0]->id());
    EXPECT_EQ(monitor->shownEmap(), model.emaps().value(mapId)) << "switched to the online map";
    EXPECT_EQ(monitor->mapStack()->currentWidget(), view);
    EXPECT_EQ(monitor->alarmCount(), 1);
    // The alarm came while the page was still loading: it is shown once the
    // page has its markers, without a second alarm.
    EXPECT_TRUE(toPage.isEmpty());
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return inits.size() >= 1 && runJs(view->page(), "Object.keys(markers).length").toInt() == 2; }, 60000));
    ASSERT_EQ(toPage.size(), 1);
    EXPECT_EQ(toPage.last(), (QVariantList{0, int(box)}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return labelOf(*view, box) == "MOTION"; }, 3000));
    EXPECT_TRUE(runJs(view->page(), QStringLiteral("markers[%1].marker.getAnimation()===1").arg(box)).toBool());
    screenshot(*monitor, "emap_monitor_online_alarm.png");

    // Clearing stops the page's animations and the counter.
    monitor->clearButton()->click();
    QTest::qWait(100);
    EXPECT_FALSE(runJs(view->page(), QStringLiteral("markers[%1].marker.getAnimation()===1").arg(box)).toBool());
    EXPECT_EQ(monitor->alarmCount(), 0);

    // The dome box hides the dome marker on the online map.
    monitor->domeCameraBox()->setChecked(false);
    QTest::qWait(100);
    EXPECT_FALSE(view->showDomeCamera);
    EXPECT_FALSE(runJs(view->page(), QStringLiteral("markers[%1].marker.getVisible()").arg(dome)).toBool());
    EXPECT_TRUE(runJs(view->page(), QStringLiteral("markers[%1].marker.getVisible()").arg(box)).toBool());
    monitor->domeCameraBox()->setChecked(true);

    // A press on the channel's live window points at its marker.
    monitor->openEmap(model.emaps().value(plan));
    toPage.clear();
    emit monitor->videoWall()->pressPreview(channels[1]->id());
    EXPECT_EQ(monitor->shownEmap(), model.emaps().value(mapId));
    ASSERT_FALSE(toPage.isEmpty());
    EXPECT_EQ(toPage.last(), (QVariantList{-2, int(dome)}));

    // A marker deleted in the model leaves the shown online map.
    YdEmapObject *gone = model.objectOfChannel(channels[1]->id());
    ASSERT_TRUE(gone);
    emit model.updateEmapobjSig(model.emaps().value(mapId), gone, YdEMapsModel::ObjectDeleted);
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(view->page(), "Object.keys(markers).length").toInt() == 1; }));
    monitor.reset();
}
} // namespace

namespace {

// The results a dialog content ends with.
struct Ends {
    explicit Ends(Widget_DialogBase *w)
    {
        QObject::connect(w, &Widget_DialogBase::doneRequest, [this](int r, QObject *) { results << r; });
    }
    int size() const { return results.size(); }
    QList<int> results;
};

class NewMapDialog : public OnlineMap {
protected:
    void TearDown() override
    {
        Model_Settings::instance()->onlineMapFlags[2] = false;
        OnlineMap::TearDown();
    }
    QString makePicture(const QString &name, const QColor &colour)
    {
        const QString path = pictures.path() + "/" + name;
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    QTemporaryDir pictures;
};

TEST_F(NewMapDialog, PictureMapIsCopiedUnderANameOfItsOwnInsideTheMapFolder)
{
    Model_Settings::instance()->onlineMapFlags[2] = false;
    YdEMapsModel model;
    loadModel(model);
    const QString folder = YdCreateEmapWidget::mapFolder();
    ASSERT_TRUE(folder.endsWith("/E-Map/"));
    QDir().mkpath(folder);
    {
        QFile old(folder + "Hall.jpeg");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    const QString plan = makePicture("plan.jpeg", Qt::red);

    // Without online maps: picture mode only, and no page is ever loaded:
    // the web engine is not even started.
    YdCreateEmapWidget dialog(&model);
    EXPECT_FALSE(dialog.onlineMode());
    EXPECT_TRUE(dialog.onlineButton()->isHidden());
    EXPECT_EQ(dialog.webView(), nullptr);
    EXPECT_TRUE(dialog.searchButton()->isHidden());
    EXPECT_FALSE(dialog.fileButton()->isHidden());
    EXPECT_FALSE(dialog.fileButton()->icon().isNull());
    Ends done(&dialog);

    // No name, then no file: a tooltip, nothing made.
    dialog.okButton()->click();
    dialog.nameEdit()->setText("Hall");
    dialog.okButton()->click();
    EXPECT_EQ(QToolTip::text(), languageText(1086));
    EXPECT_EQ(done.size(), 0);

    dialog.setImageFile(plan);
    EXPECT_EQ(dialog.locationEdit()->text(), plan);
    EXPECT_EQ(YdCreateEmapWidget::lastFolder(), pictures.path());
    EXPECT_EQ(lastUsedFolder(), pictures.path()) << "the folder is the program's";
    dialog.okButton()->click();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.results.at(0), 1);
    std::unique_ptr<YdEmap> made(dialog.createdEmap());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name, "Hall");
    EXPECT_EQ(made->Reserve2, 0);
    EXPECT_EQ(QFileInfo(made->Path).canonicalPath(), QFileInfo(folder).canonicalFilePath());
    EXPECT_GT(QImage(made->Path).pixelColor(3, 3).red(), 240);
    EXPECT_LT(QImage(made->Path).pixelColor(3, 3).green(), 16);
    // The file already named after the map is left as it was.
    QFile old(folder + "Hall.jpeg");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old picture"));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmap").toInt(), 0);          // the dialog stores nothing

    // Names that are no file names make maps of that name, their pictures
    // inside the folder.
    for (const char *name : {"../../escape", "a/b\\c", "x:y*?\"<>|", "tab\there", ".."}) {
        YdCreateEmapWidget d(&model);
        Ends end(&d);
        d.nameEdit()->setText(name);
        d.setImageFile(makePicture("p.png", Qt::blue));
        d.okButton()->click();
        ASSERT_EQ(end.size(), 1) << name;
        std::unique_ptr<YdEmap> m(d.createdEmap());
        EXPECT_EQ(QFileInfo(m->Path).canonicalPath(), QFileInfo(folder).canonicalFilePath()) << name;
        EXPECT_EQ(m->Name, QString(name)); // the map keeps its name
    }
    // A picture that cannot be read makes nothing and says so.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    YdCreateEmapWidget gone(&model);
    Ends end(&gone);
    gone.nameEdit()->setText("Gone");
    gone.setImageFile(pictures.path() + "/missing.png");
    gone.okButton()->click();
    EXPECT_EQ(end.size(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

// Two maps of one name, the second made from another picture, and a map
// made again from the picture an older map already has in the folder: each
// map keeps a picture of its own, and no earlier picture is replaced.
TEST_F(NewMapDialog, AMapNamedAsAnotherKeepsTheOthersPicture)
{
    Model_Settings::instance()->onlineMapFlags[2] = false;
    YdEMapsModel model;
    loadModel(model);
    auto make = [&](const QString &name, const QString &picture) -> QString {
        YdCreateEmapWidget d(&model);
        Ends end(&d);
        d.nameEdit()->setText(name);
        d.setImageFile(picture);
        d.okButton()->click();
        EXPECT_EQ(end.size(), 1) << name.toStdString();
        std::unique_ptr<YdEmap> m(d.createdEmap());
        return m ? m->Path : QString();
    };
    auto colourOf = [](const QString &path) { return QImage(path).pixelColor(3, 3); };
    const QString first = make("Floor 1", makePicture("a.png", Qt::red));
    const QString second = make("Floor 1", makePicture("b.png", Qt::blue));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(colourOf(first), QColor(Qt::red)) << "the first map's floor plan is kept";
    EXPECT_EQ(colourOf(second), QColor(Qt::blue));
    // Made again from the first map's own copy: that copy stays.
    const QString again = make("Floor 1", first);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_NE(again, first);
    ASSERT_TRUE(QFile::exists(first));
    EXPECT_EQ(colourOf(first), QColor(Qt::red));
    EXPECT_EQ(colourOf(again), QColor(Qt::red));
}

TEST_F(NewMapDialog, OnlineMapTakesTheCentreOfTheLivePageAndSearchesAreCached)
{
    Model_Settings::instance()->onlineMapFlags[2] = true;
    const qint64 parentId = addMapRow("Parent", 0, 1);
    YdEMapsModel model;
    loadModel(model);
    qDeleteAll(YdCreateEmapWidget::searchCache());
    YdCreateEmapWidget::searchCache().clear();

    YdCreateEmapWidget dialog(&model);
    dialog.selectParentEmap(model.emaps().value(parentId));
    dialog.show();
    EXPECT_TRUE(dialog.onlineMode());
    EXPECT_TRUE(dialog.onlineButton()->isChecked());
    auto *web = qobject_cast<QWebEngineView *>(dialog.webView());
    ASSERT_TRUE(web);
    QWebEnginePage *page = web->page();
    ASSERT_TRUE(yd::test::waitUntil([&] { return runJs(page, "map !== null && typeof map === 'object'").toBool(); },
                                    60000));

    // A found place is centred and remembered under its text.
    dialog.locationEdit()->setText("Berlin");
    dialog.searchButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return YdCreateEmapWidget::searchCache().contains("Berlin"); }));
    EXPECT_NEAR(YdCreateEmapWidget::searchCache().value("Berlin")->CoordinateX, 13.404954, 1e-4);
    // Quotes and backslashes reach the page as typed.
    dialog.locationEdit()->setText("He said \"hi\" \\ there");
    dialog.searchButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return YdCreateEmapWidget::searchCache().size() == 2; }));
    EXPECT_NEAR(YdCreateEmapWidget::searchCache().value("He said \"hi\" \\ there")->CoordinateY, 35.0, 1e-4);
    // Again: from the cache, without asking the provider.
    auto geocodes = [] {
        int n = 0;
        for (const QJsonValue &v : sim().log())
            n += v.toObject().value("path").toString() == "/maps/api/geocode/json";
        return n;
    };
    const int asked = geocodes();
    runJs(page, "SetCenterAndScale({x:2, y:3, scale:12})");
    dialog.locationEdit()->setText("Berlin");
    dialog.searchButton()->click();
    QTest::qWait(300);
    EXPECT_EQ(geocodes(), asked);
    // The cached centre in full.
    EXPECT_NEAR(runJs(page, "GetCenterAndScale().x").toDouble(),
                YdCreateEmapWidget::searchCache().value("Berlin")->CoordinateX, 1e-9);
    EXPECT_NEAR(runJs(page, "GetCenterAndScale().y").toDouble(),
                YdCreateEmapWidget::searchCache().value("Berlin")->CoordinateY, 1e-9);

    // An eleventh new text evicts the one that sorts first.
    for (int i = 0; i < 8; ++i)
        YdCreateEmapWidget::searchCache().insert(QStringLiteral("zz%1").arg(i), new YdEmap);
    ASSERT_EQ(YdCreateEmapWidget::searchCache().size(), 10);
    dialog.locationEdit()->setText("Paris");
    dialog.searchButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return YdCreateEmapWidget::searchCache().contains("Paris"); }));
    EXPECT_FALSE(YdCreateEmapWidget::searchCache().contains("Berlin"));
    EXPECT_EQ(YdCreateEmapWidget::searchCache().size(), 10);

    // A failed search is told in the words of its status.
    static Model_MsgHelper *helper = new Model_MsgHelper;
    Model_MsgHelper *before = Model_MsgHelper::instance();
    Model_MsgHelper::setInstance(helper);
    struct Failed { const char *text; int id; };
    for (const Failed &f : {Failed{"!denied", 2404}, Failed{"!limit", 2405}, Failed{"Atlantis", 2406},
                            Failed{"!invalid", 2403}, Failed{"!odd", 291}}) {
        if (helper->popup())
            helper->popup()->setMessage(QString(), 0);
        dialog.locationEdit()->setText(f.text);
        dialog.searchButton()->click();
        ASSERT_TRUE(yd::test::waitUntil([&] { return helper->popup() && !helper->popup()->messageText().isEmpty(); }))
            << f.text;
        EXPECT_EQ(helper->popup()->messageText(), languageText(f.id)) << f.text;
        EXPECT_FALSE(YdCreateEmapWidget::searchCache().contains(f.text));
    }
    Model_MsgHelper::setInstance(before);

    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    QTest::qWait(800);
    dialog.grab().save(yd::test::binDir() + "/../screenshots/emap_new_online_map.png");

    Ends done(&dialog);
    dialog.nameEdit()->setText("Paris office");
    dialog.okButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done.results.at(0), 1);
    std::unique_ptr<YdEmap> made(dialog.createdEmap());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Reserve2, 1);
    EXPECT_EQ(made->Path, "qrc:/png/res/darkgreen/onlineMap/google.html");
    EXPECT_NEAR(made->CoordinateX, 2.352222, 1e-3);
    EXPECT_NEAR(made->CoordinateY, 48.856613, 1e-3);
    EXPECT_EQ(made->ZoomRate, 15);
    EXPECT_EQ(dialog.parentEmap(), model.emaps().value(parentId));
    EXPECT_EQ(made->Reserve1, quint64(parentId));
}

// The map configuration page with online maps on: the first provider's
// view is the page the page starts on, each map shows in the view of its
// kind, and a channel that goes leaves the online map it is shown on.
class OnlineMapPage : public OnlineMap {
protected:
    void SetUp() override
    {
        OnlineMap::SetUp();
        Model_Settings::instance()->onlineMapFlags[2] = true;
    }
    void TearDown() override
    {
        page.reset();
        emapTree.reset();
        maps.reset();
        Model_Settings::instance()->onlineMapFlags[2] = false;
        OnlineMap::TearDown();
    }
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEmapTreeModel> emapTree;
    std::unique_ptr<YdEmapPage> page;
};

TEST_F(OnlineMapPage, EachMapShowsInTheViewOfItsKind)
{
    const qint64 first = addOnlineMap("Midtown", 1, -73.985, 40.7485, 15);
    const qint64 second = addOnlineMap("Harbour", 2, 116.3, 39.9, 14);
    const qint64 picture = addMapRow("Floor", 0, 0);
    addMarkerRow(first, channels[0]->id(), "Lobby", -73.986, 40.749);
    addMarkerRow(first, channels[1]->id(), "Gate", -73.984, 40.748);
    maps = std::make_unique<YdEMapsModel>();
    loadModel(*maps);
    emapTree = std::make_unique<YdEmapTreeModel>(maps.get());
    YdEmapPage::Sources sources;
    sources.emapTree = emapTree.get();
    sources.channelTree = tree.get();
    sources.devices = list.get();
    page = std::make_unique<YdEmapPage>(nullptr, sources);
    page->resize(1200, 760);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

    ASSERT_EQ(page->stackedWidget()->count(), 3);
    auto *firstView = dynamic_cast<YdEditWebEmapWidget *>(page->onlineView(1));
    auto *secondView = dynamic_cast<YdEditWebEmapWidget *>(page->onlineView(2));
    ASSERT_TRUE(firstView && secondView);
    EXPECT_EQ(page->stackedWidget()->widget(1), firstView);
    EXPECT_EQ(page->stackedWidget()->widget(2), secondView);
    EXPECT_TRUE(firstView->isEditable());
    EXPECT_EQ(firstView->currentEmap(), maps->emaps().value(first));
    EXPECT_EQ(page->stackedWidget()->currentIndex(), 1);
    EXPECT_TRUE(firstView->isVisible());
    EXPECT_EQ(page->indexOfShownEmap(), emapTree->indexForItem(maps->emaps().value(first)));
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return runJs(firstView->page(), "typeof markers === 'object' && Object.keys(markers).length").toInt() == 2; },
        60000));

    // A channel that goes leaves the map it is shown on, through the view.
    QList<int> deletions;
    QObject::connect(maps.get(), &YdEMapsModel::updateEmapobjSig, page.get(),
                     [&deletions](YdEmap *, YdEmapObject *, YdEMapsModel::UPDATEOBJ type) { deletions << int(type); });
    const quint64 going = channels[0]->id();
    tree->removeChannel(going);
    EXPECT_EQ(deletions, QList<int>{2});
    EXPECT_FALSE(maps->isChannelOnEmap(going));
    EXPECT_EQ(firstView->objects().size(), 1);
    EXPECT_TRUE(yd::test::waitUntil([&] { return runJs(firstView->page(), "Object.keys(markers).length").toInt() == 1; }));
    screenshot(*page, "emap_config_page_online.png");

    // The picture map in the canvas, the second provider's map in its view.
    struct Step { qint64 map; int page; };
    for (const Step &s : {Step{picture, 0}, Step{second, 2}, Step{first, 1}}) {
        YdEmap *m = maps->emaps().value(s.map);
        page->setselEmap(m);
        EXPECT_EQ(page->stackedWidget()->currentIndex(), s.page) << m->Name.toStdString();
        EXPECT_TRUE(page->stackedWidget()->currentWidget()->isVisible());
        EXPECT_EQ(page->currentEmap(), m);
        EXPECT_EQ(page->indexOfShownEmap(), emapTree->indexForItem(m));
    }
    EXPECT_EQ(page->canvas()->currentEmap(), maps->emaps().value(picture));
    EXPECT_EQ(secondView->currentEmap(), maps->emaps().value(second));

    // The second provider's map is deleted: only its view lets go of it; the
    // canvas keeps its map as it was left (zoom unsaved) and the first
    // provider's view its map and markers.
    page->canvas()->movePanel()->slider()->setValue(150);
    const double zoom = page->canvas()->zoom();
    ASSERT_TRUE(emapTree->applyEmapChange(maps->emaps().value(second), YdEmapTreeModel::DeleteEmap));
    EXPECT_EQ(secondView->currentEmap(), nullptr);
    EXPECT_EQ(firstView->currentEmap(), maps->emaps().value(first));
    EXPECT_EQ(firstView->objects().size(), 1);
    EXPECT_EQ(page->canvas()->currentEmap(), maps->emaps().value(picture));
    EXPECT_DOUBLE_EQ(page->canvas()->zoom(), zoom);
}

} // namespace
