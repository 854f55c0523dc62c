// The map pages with online maps on, in a program that does not link the
// online views: through the module built beside the program, and without it
// (the pages come up with the picture maps alone and say why once).

#include "emap_fixture.h"
#include "emap_webengine_env.h"

#include "alarm_tablemodel.h"
#include "model_settings.h"
#include "onlinemaps.h"
#include "ydcreateemapwidget.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"
#include "ydemapmonitor.h"
#include "ydemappage.h"
#include "ydemaptreemodel.h"
#include "ydlineedit.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <dlfcn.h>

namespace {

using emaptest::EmapTest;

// A library of this name is mapped into the process.
bool mapped(const char *library)
{
    // Looks for the name anywhere in the process's own list of mappings, so part of a file name is
    // enough. It is also false when that list cannot be opened.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The file that holds the code of `object`'s class.
QString fileOfClass(const QObject *object)
{
    // metaObject() is virtual and returns the static data of the most derived Q_OBJECT class, so
    // its address lies in the library that defines that class. The result is empty if no library
    // is found.
    Dl_info info{};
    return dladdr(object->metaObject(), &info) && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : QString();
}

// The log lines that say the online maps cannot be opened.
QStringList &refusals()
{
    // Shared by the tests of the process; SetUp() empties it so that each test counts its own
    // lines.
    static QStringList lines;
    return lines;
}

QtMessageHandler g_previous = nullptr;

// Keeps the matching lines and passes every message on to the handler that was there before, so
// the log stays complete.
void keepRefusals(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("online maps cannot be opened")))
        refusals() << text;
    if (g_previous)
        g_previous(type, context, text);
}

class MapModule : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        // The settings object outlives the test, so TearDown() switches this flag off again.
        Model_Settings::instance()->onlineMapFlags[2] = true;
        g_previous = qInstallMessageHandler(keepRefusals);
        refusals().clear();
        cameraId = addDeviceRows("Cam", 1, 2);
        loadAll(false);
        // Both maps must be in the database before loadModel() reads it. Floor gets a real picture
        // file, while Street is marked as an online map by its kind alone.
        floorMap = addPictureMap("Floor");
        streetMap = addMapRow("Street", 0, YdEmap::OnlineMapFirst);
        maps = std::make_unique<YdEMapsModel>();
        loadModel(*maps);
        emapTree = std::make_unique<YdEmapTreeModel>(maps.get());
    }
    void TearDown() override
    {
        // The page and the monitor were given plain pointers to the tree model and the maps, so
        // they go first, then the tree model, then the maps under it.
        page.reset();
        monitor.reset();
        emapTree.reset();
        maps.reset();
        // Taken back only after the widgets are gone, so that messages from their destruction
        // still pass through keepRefusals().
        qInstallMessageHandler(g_previous);
        Model_Settings::instance()->onlineMapFlags[2] = false;
        // Undoes the path set by the missing-module test; the other test expects the default path.
        yd::onlinemaps::setModulePath(QString());
        EmapTest::TearDown();
    }
    QString picturePath(const QString &name)
    {
        const QString path = dir.file(name + ".png");
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(QColor(200, 210, 190));
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Width and height repeat the 320 x 240 of the picture that picturePath() writes.
    qint64 addPictureMap(const QString &name)
    {
        return exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2,ZoomRate,Width,Height) VALUES(?,?,0,0,1,320,240)",
                    {name, picturePath(name)})
            .toLongLong();
    }
    YdEmap *map(qint64 id) const { return maps->emaps().value(id); }
    YdEmapPage *makePage()
    {
        page = shownPage(emapTree.get());
        return page.get();
    }
    YdEmapMonitor *makeMonitor()
    {
        monitor = std::make_unique<YdEmapMonitor>(maps.get(), emapTree.get(), &alarms);
        return monitor.get();
    }

    qint64 cameraId = 0, floorMap = 0, streetMap = 0;
    alarm_tablemodel alarms;
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEmapTreeModel> emapTree;
    std::unique_ptr<YdEmapPage> page;
    std::unique_ptr<YdEmapMonitor> monitor;
};

// Declared first: once the module is open it stays open in the process.
using MapModuleMissing = MapModule;

TEST_F(MapModuleMissing, PagesComeUpWithPictureMapsAloneAndSayWhyOnce)
{
    // Not even the folder exists, so opening the module must fail with "not found".
    const QString missing = dir.file("no-such-folder/libzezonlinemaps.so");
    yd::onlinemaps::setModulePath(missing);

    YdEmapPage *p = makePage();
    EXPECT_EQ(p->onlineView(YdEmap::OnlineMapFirst), nullptr);
    EXPECT_EQ(p->onlineView(YdEmap::OnlineMapSecond), nullptr);
    // The canvas is the one widget in the stack; no empty places are kept for the online views.
    EXPECT_EQ(p->stackedWidget()->count(), 1);
    // The picture map shows on the canvas; an online map leaves it there.
    p->showEmap(map(floorMap));
    EXPECT_EQ(p->canvas()->currentEmap(), map(floorMap));
    EXPECT_EQ(p->stackedWidget()->currentWidget(), p->canvas());
    EXPECT_TRUE(p->canvas()->isVisible());
    EXPECT_EQ(p->canvas()->picture().size(), QSize(320, 240));
    p->showEmap(map(streetMap));
    // Asking for a map without a view is ignored, and the floor map stays current.
    EXPECT_EQ(p->canvas()->currentEmap(), map(floorMap));

    // The create-map dialog offers the picture maps alone, and makes one.
    {
        YdCreateEmapWidget content(maps.get());
        EXPECT_EQ(content.webView(), nullptr);
        EXPECT_FALSE(content.onlineMode());
        // The dialog is never shown, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the button would show along with its dialog.
        EXPECT_FALSE(content.onlineButton()->isVisibleTo(&content));
        EXPECT_TRUE(content.pictureButton()->isChecked());
        content.nameEdit()->setText("Yard");
        content.setImageFile(picturePath("yard-source"));
        QTest::mouseClick(content.okButton(), Qt::LeftButton);
        ASSERT_NE(content.createdEmap(), nullptr);
        EXPECT_EQ(content.createdEmap()->Reserve2, int(YdEmap::PictureMap));
        // The dialog leaves the new map to its caller, so the test deletes it.
        delete content.createdEmap();
    }

    // The monitor as well.
    YdEmapMonitor *m = makeMonitor();
    EXPECT_EQ(m->onlineView(YdEmap::OnlineMapFirst), nullptr);
    EXPECT_EQ(m->onlineView(YdEmap::OnlineMapSecond), nullptr);
    EXPECT_EQ(m->mapStack()->count(), 1);
    m->openEmap(map(floorMap));
    EXPECT_EQ(m->shownEmap(), map(floorMap));

    // Said once, with why; the engine was never loaded.
    ASSERT_EQ(refusals().size(), 1) << refusals().join('\n').toStdString();
    EXPECT_TRUE(refusals().first().contains(missing + " not found")) << refusals().first().toStdString();
    EXPECT_FALSE(mapped("libQt5WebEngineCore"));
}

TEST_F(MapModule, PagesShowTheOnlineViewsOfTheModuleBesideTheProgram)
{
    ASSERT_TRUE(emaptest::g_xvfb) << "the web engine needs Xvfb";
    // Has to run before the first page is made. Only then does finding the engine mapped further
    // down prove that the module brought it in.
    ASSERT_FALSE(mapped("libQt5WebEngineCore")) << "this program does not link the web engine";
    const QString module = yd::test::binDir() + "/libzezonlinemaps.so";
    ASSERT_TRUE(QFile::exists(module));
    EXPECT_EQ(yd::onlinemaps::modulePath().toStdString(), module.toStdString()) << "beside the program by default";

    YdEmapPage *p = makePage();
    EXPECT_TRUE(refusals().isEmpty()) << refusals().join('\n').toStdString();
    // The canvas and one view for each of the two online kinds.
    ASSERT_EQ(p->stackedWidget()->count(), 3);
    for (int kind : {int(YdEmap::OnlineMapFirst), int(YdEmap::OnlineMapSecond)}) {
        yd::onlinemaps::View *view = p->onlineView(kind);
        ASSERT_NE(view, nullptr) << kind;
        EXPECT_EQ(view->kind(), kind);
        EXPECT_TRUE(view->isEditable());
        // An online map's kind is also the index of its view in the stack, so the order in which
        // the views are added matters.
        EXPECT_EQ(p->stackedWidget()->widget(kind), view->widget());
        // The class is checked by name through the meta object, since this program does not link
        // it and cannot cast to it.
        EXPECT_STREQ(view->widget()->metaObject()->className(), "YdEditWebEmapWidget");
        EXPECT_TRUE(view->widget()->inherits("QWebEngineView"));
        EXPECT_EQ(fileOfClass(view->widget()).toStdString(), module.toStdString());
    }
    EXPECT_TRUE(mapped("libQt5WebEngineCore"));
    // Each kind shows in its own view; the picture map still on the canvas.
    p->showEmap(map(streetMap));
    EXPECT_EQ(p->onlineView(YdEmap::OnlineMapFirst)->currentEmap(), map(streetMap));
    EXPECT_EQ(p->stackedWidget()->currentIndex(), int(YdEmap::OnlineMapFirst));
    p->showEmap(map(floorMap));
    EXPECT_EQ(p->canvas()->currentEmap(), map(floorMap));
    EXPECT_EQ(p->stackedWidget()->currentWidget(), p->canvas());

    // The create-map dialog's live map comes from the module too.
    {
        YdCreateEmapWidget content(maps.get());
        // The opposite of the missing-module test: with the module open the dialog has a live map
        // and starts in online mode.
        ASSERT_NE(content.webView(), nullptr);
        EXPECT_TRUE(content.webView()->inherits("QWebEngineView"));
        EXPECT_EQ(fileOfClass(content.webView()).toStdString(), module.toStdString());
        EXPECT_TRUE(content.onlineMode());
        EXPECT_TRUE(content.onlineButton()->isVisibleTo(&content));
    }

    // The monitor's read-only views.
    YdEmapMonitor *m = makeMonitor();
    ASSERT_EQ(m->mapStack()->count(), 3);
    for (int kind : {int(YdEmap::OnlineMapFirst), int(YdEmap::OnlineMapSecond)}) {
        yd::onlinemaps::View *view = m->onlineView(kind);
        ASSERT_NE(view, nullptr) << kind;
        // The same module serves both pages, but the monitor's views must not allow editing,
        // unlike those of the map page above.
        EXPECT_FALSE(view->isEditable());
        EXPECT_EQ(fileOfClass(view->widget()).toStdString(), module.toStdString());
    }
    m->openEmap(map(streetMap));
    // With a view for its kind, the online map really opens here instead of being ignored.
    EXPECT_EQ(m->shownEmap(), map(streetMap));
}

} // namespace
