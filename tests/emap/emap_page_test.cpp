// The map configuration page on offscreen widgets with online maps off:
// maps made through the new-map dialog, edited and deleted through the
// modify dialog and the confirmation, the notice when no map is chosen,
// what the page shows after a delete, and how the channel tree, the map
// views and the device list reach the maps (double click on a channel,
// presses on hot spots and links, channels and devices that go).

#include "emap_fixture.h"

#include "bounded_picture.h"
#include "dialog_base.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_dialogbase.h"
#include "widget_emap_object.h"
#include "widget_popup.h"
#include "ydbasetoolbox.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "ydcreateemapwidget.h"
#include "ydcustomtreewidget.h"
#include "ydeditemapwidget.h"
#include "ydemappage.h"
#include "ydemaptreemodel.h"
#include "ydlineedit.h"
#include "ydmodifyemapwidget.h"
#include "ydtreemodelproxy.h"
#include "mouse_drag.h"

#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace {

using emaptest::EmapTest;

// Runs `drive` on the next modal dialog once it shows and closes it if
// `drive` left it open; `seen` tells afterwards whether one showed.
void drivePageDialog(std::function<void(Dialog_Base *)> drive, bool *seen = nullptr, int waitMs = 5000)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    if (seen)
        *seen = false;
    QObject::connect(poll, &QTimer::timeout, [poll, waited, drive, seen, waitMs] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg && waited->elapsed() < waitMs)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!dlg)
            return;
        if (seen)
            *seen = true;
        drive(dlg);
        if (dlg->isVisible())
            dlg->done(-1);
    });
    poll->start(10);
}

QString pagePicture(const QString &path)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(QColor(232, 228, 214));
    QPainter p(&img);
    p.setPen(QPen(QColor(70, 70, 70), 5));
    for (int x = 0; x <= 640; x += 160)
        p.drawLine(x, 0, x, 480);
    for (int y = 0; y <= 480; y += 160)
        p.drawLine(0, y, 640, y);
    p.end();
    EXPECT_TRUE(img.save(path));
    return path;
}

class EmapPage : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        before = Model_MsgHelper::instance();
        Model_MsgHelper::setInstance(&toasts);
        ASSERT_FALSE(Model_Settings::instance()->onlineMapsEnabled());
        gate = addDeviceRows("Gate", 1, 2);
        yard = addDeviceRows("Yard", 1, 2);
        loadAll(false);
        picture = pagePicture(dir.file("plan.png"));
    }
    void TearDown() override
    {
        page.reset();
        emapTree.reset();
        maps.reset();
        Model_MsgHelper::setInstance(before);
        EmapTest::TearDown();
    }
    // A picture map that was shown before (its objects are placed).
    qint64 addMap(const QString &name, qint64 parent)
    {
        return exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2,ZoomRate,Width,Height) VALUES(?,?,?,0,1,210,180)",
                    {name, picture, parent})
            .toLongLong();
    }
    qint64 addHotSpot(qint64 emap, quint64 channel)
    {
        return exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName)"
                    " VALUES(50,40,0,?,?,-1,'cam','Red')",
                    {emap, channel})
            .toLongLong();
    }
    qint64 addLink(qint64 emap, qint64 target)
    {
        return exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName)"
                    " VALUES(120,90,1,?,-1,?,'link','Green')",
                    {emap, target})
            .toLongLong();
    }
    quint64 channelOf(qint64 device, int no)
    {
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(device)))
            if (c->channelIndex() == no)
                return c->id();
        ADD_FAILURE() << "no channel " << no;
        return 0;
    }
    // The page over freshly loaded maps, laid out at a desktop size.
    YdEmapPage *makePage()
    {
        page.reset();
        emapTree.reset();
        maps = std::make_unique<YdEMapsModel>();
        mapReceiver.answers.clear();
        loadModel(*maps);
        emapTree = std::make_unique<YdEmapTreeModel>(maps.get());
        page = shownPage(emapTree.get());
        return page.get();
    }
    YdEmap *map(qint64 id) const { return maps->emaps().value(id); }
    QModelIndex mapIndex(qint64 id) const { return emapTree->indexForItem(map(id)); }
    YdEmap *current() const { return page->currentEmap(); }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    int rows(const char *table, const QString &where = "1")
    {
        return exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    QString lastToast() const { return toasts.popup() ? toasts.popup()->messageText() : QString(); }
    bool pageShown() const
    {
        QWidget *w = page->stackedWidget()->currentWidget();
        return w && w->isVisible();
    }

    qint64 gate = 0, yard = 0;
    QString picture;
    Model_MsgHelper toasts;
    Model_MsgHelper *before = nullptr;
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEmapTreeModel> emapTree;
    std::unique_ptr<YdEmapPage> page;
};

TEST_F(EmapPage, FormHoldsTheTreesAndTheCanvasAndShowsTheFirstMap)
{
    const qint64 a = addMap("Hall", 0);
    addMap("Hall east", a);
    const qint64 yardMap = addMap("Yard", 0);
    const qint64 street = addMapRow("Street", 0, 1);
    addHotSpot(a, channelOf(gate, 0));
    addLink(a, yardMap);
    YdEmapPage *p = makePage();
    EXPECT_EQ(p->objectName(), "YdEmapPage");
    const struct {
        QPushButton *button;
        int text;
    } buttons[] = {{p->createButton(), 1093}, {p->editButton(), 1094}, {p->deleteButton(), 54}};
    for (const auto &b : buttons) {
        EXPECT_FALSE(languageText(b.text).isEmpty()) << b.text;
        EXPECT_EQ(b.button->text(), languageText(b.text));
        EXPECT_EQ(b.button->objectName(), "tablebtn");
        EXPECT_GE(b.button->width(), 80);
        EXPECT_GE(b.button->height(), 35);
    }
    EXPECT_EQ(p->toolBox()->width(), 270);
    ASSERT_EQ(p->toolBox()->count(), 2);
    EXPECT_EQ(p->toolBox()->header(0)->title(), languageText(2298));
    EXPECT_EQ(p->toolBox()->header(1)->title(), languageText(2299));
    EXPECT_FALSE(languageText(2298).isEmpty());
    EXPECT_FALSE(languageText(2299).isEmpty());

    // Online maps off: the canvas is the only page, and it shows the first
    // top-level map, which is current in the map tree.
    ASSERT_EQ(p->stackedWidget()->count(), 1);
    EXPECT_EQ(p->onlineView(1), nullptr);
    EXPECT_EQ(p->onlineView(2), nullptr);
    EXPECT_EQ(p->stackedWidget()->widget(0), p->canvas());
    EXPECT_TRUE(p->canvas()->isEditable());
    EXPECT_EQ(p->canvas()->currentEmap(), map(a));
    EXPECT_TRUE(p->canvas()->isVisible());
    EXPECT_EQ(current(), map(a));
    EXPECT_EQ(p->mapTreeView()->model(), emapTree.get());
    EXPECT_EQ(p->indexOfShownEmap(), mapIndex(a));

    // The channel tree: the shared channel tree through the panel's filter,
    // drawn with the map icons, reporting double clicks on channels.
    YdEmapTreeView *channels = p->channelTreeView();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->model(), p->channelWidget()->deviceFilter());
    EXPECT_EQ(p->channelWidget()->deviceFilter()->sourceModel(), tree.get());
    EXPECT_NE(qobject_cast<YdEmapModelDelege *>(channels->itemDelegate()), nullptr);
    EXPECT_TRUE(channels->dragAllowed());
    EXPECT_EQ(static_cast<ydTreeModelProxy *>(p->channelWidget()->deviceFilter())->filterMode(), 1);

    // A click on a map of the tree shows it.
    QTreeView *view = p->mapTreeView();
    view->expandAll();
    const QModelIndex second = emapTree->index(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    EXPECT_EQ(p->canvas()->currentEmap(), emapTree->itemFromIndex(second));
    // An online map has no view here: the area keeps what it shows.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(mapIndex(street)).center());
    EXPECT_EQ(current(), map(street));
    EXPECT_EQ(p->canvas()->currentEmap(), emapTree->itemFromIndex(second));
    EXPECT_EQ(p->stackedWidget()->currentIndex(), 0);
    EXPECT_TRUE(pageShown());
    EXPECT_EQ(p->indexOfShownEmap(), second);

    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(emapTree->index(0, 0)).center());
    EXPECT_EQ(p->canvas()->objectWidgets().size(), 2);
    p->toolBox()->openItem(1);
    channels->expandAll();
    QTest::qWait(50);
    p->grab().save(yd::test::binDir() + "/../screenshots/emap_config_page.png");
}

// After a map is dragged out of the map tree (onto a map view), entering
// the tree again brings the selection back to the map on screen: the page
// answers which one that is.
TEST_F(EmapPage, EnteringTheMapTreeAfterADragSelectsTheMapOnScreen)
{
    const qint64 a = addMap("Hall", 0);
    const qint64 b = addMap("Yard", 0);
    YdEmapPage *p = makePage();
    ASSERT_EQ(p->canvas()->currentEmap(), map(a));
    YdEmapTreeView *view = p->mapTreeView();
    const QPoint from = view->visualRect(mapIndex(b)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    ASSERT_EQ(current(), map(b));
    // No drag loop runs here: the drag ends at once, as if dropped elsewhere.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    ASSERT_TRUE(view->selectShownOnEnter());
    EXPECT_EQ(p->canvas()->currentEmap(), map(a)) << "a press shows nothing";
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_EQ(current(), map(a));
    EXPECT_FALSE(view->selectShownOnEnter());
}

// A channel dragged from the page's channel tree onto the canvas becomes a
// hot spot; a channel on a map is not dragged again. (X server only: the
// offscreen platform runs no drag.)
TEST_F(EmapPage, DragAChannelFromThePageTreeOntoTheCanvas)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform runs no drag; the X server run covers it";
    const qint64 a = addMap("Hall", 0);
    YdEmapPage *p = makePage();
    p->toolBox()->openItem(1);
    YdEmapTreeView *channels = p->channelTreeView();
    channels->expandAll();
    QTest::qWait(50);
    const quint64 id = channelOf(gate, 1);
    const QModelIndex at = p->channelWidget()->deviceFilter()->mapFromSource(tree->indexOfItem(tree->findChannelById(id, 3)));
    ASSERT_TRUE(at.isValid());
    const QPoint from = channels->visualRect(at).center();
    // While the drag runs, its data reaches the canvas as the window system
    // would hand it over, and the drag ends.
    auto dragOnce = [&]() -> int {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int result = -1; // no drag started
        QTimer::singleShot(100, [&] {
            QDrag *drag = channels->findChild<QDrag *>();
            if (!drag)
                return;
            YdEditEmapWidget *c = p->canvas();
            const QPoint to(300, 200);
            QDragEnterEvent enter(to, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &enter);
            QDragMoveEvent move(to, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &move);
            QDropEvent drop(to, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &drop);
            result = drop.isAccepted() ? 1 : 0;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &esc);
        });
        yd::test::mouseDrag(channels->viewport(), from, from + QPoint(0, 3 * QApplication::startDragDistance()));
        QTest::qWait(200);
        return result;
    };
    ASSERT_EQ(dragOnce(), 1);
    ASSERT_EQ(p->canvas()->objectWidgets().size(), 1);
    EXPECT_EQ(p->canvas()->objectWidgets().first()->emapObject()->ChannelID, id);
    EXPECT_TRUE(tree->findChannelById(id, 3)->mapMark);
    EXPECT_EQ(maps->emapOfChannel(id), map(a));
    EXPECT_EQ(rows("TEmapObject", QStringLiteral("ChannelID=%1").arg(id)), 1);
    EXPECT_EQ(dragOnce(), -1) << "a channel on a map is not dragged again";
    EXPECT_EQ(p->canvas()->objectWidgets().size(), 1);
}

// The grey customer look: grey tool box, the canvas first; without online
// maps the canvas is the only page either way.
TEST_F(EmapPage, GreyThemeGreysTheToolBoxAndStartsOnTheCanvas)
{
    addMap("Hall", 0);
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey);
        Model_Settings::instance()->greyTheme = grey;
        YdEmapPage *p = makePage();
        Model_Settings::instance()->greyTheme = false;
        EXPECT_EQ(p->toolBox()->styleSheet(), grey ? ".QFrame{background-color:#777777;}" : "");
        EXPECT_EQ(p->stackedWidget()->currentIndex(), 0);
        EXPECT_TRUE(p->canvas()->isVisible());
    }
}

TEST_F(EmapPage, EditAndDeleteWithoutAMapOnlyTellTheOperator)
{
    // An empty map table: nothing is current; the canvas is not shown.
    YdEmapPage *p = makePage();
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(pageShown());
    EXPECT_FALSE(languageText(2300).isEmpty());
    for (QPushButton *b : {p->editButton(), p->deleteButton()}) {
        SCOPED_TRACE(b->text().toStdString());
        if (toasts.popup())
            toasts.popup()->setMessage(QString(), 0);
        bool dialog = true;
        drivePageDialog([](Dialog_Base *) {}, &dialog, 300);
        click(b);
        QTest::qWait(400);
        EXPECT_FALSE(dialog) << "no dialog opens";
        EXPECT_EQ(lastToast(), languageText(2300));
    }
    EXPECT_EQ(rows("TEmap"), 0);
}

TEST_F(EmapPage, CreateThroughTheDialogStoresShowsAndSelectsTheMap)
{
    const qint64 a = addMap("Hall", 0);
    YdEmapPage *p = makePage();
    const QString source = pagePicture(dir.file("source.png"));

    // Cancel makes nothing.
    drivePageDialog([](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdCreateEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(dlg->titleBar()->titleLabel()->text(), languageText(1093));
        content->nameEdit()->setText("Never");
        dlg->done(-1);
    });
    click(p->createButton());
    EXPECT_EQ(rows("TEmap"), 1);

    // The dialog opens with the current map as parent; OK stores a picture
    // map under it, which the canvas shows and the tree selects.
    QString parentShown;
    drivePageDialog([&](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdCreateEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        parentShown = content->findChild<ydBaseComboBox *>("m_boxParMap")->currentText();
        EXPECT_EQ(content->webView(), nullptr) << "no web engine without online maps";
        EXPECT_TRUE(content->pictureButton()->isChecked());
        EXPECT_EQ(content->fileButton()->toolTip(), languageText(1086));
        content->nameEdit()->setText("Hall west");
        content->setImageFile(source);
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
    });
    click(p->createButton());
    EXPECT_EQ(parentShown, "Hall");
    ASSERT_EQ(rows("TEmap"), 2);
    const qint64 made = exec("SELECT ID FROM TEmap WHERE Name='Hall west'").toLongLong();
    EXPECT_EQ(exec("SELECT Reserve1 FROM TEmap WHERE ID=?", {made}).toLongLong(), a);
    EXPECT_EQ(exec("SELECT Reserve2 FROM TEmap WHERE ID=?", {made}).toInt(), 0);
    ASSERT_NE(map(made), nullptr);
    EXPECT_EQ(map(made)->parent, map(a));
    EXPECT_EQ(current(), map(made));
    EXPECT_EQ(p->canvas()->currentEmap(), map(made));
    EXPECT_EQ(p->canvas()->picture().size(), QSize(640, 480));
    EXPECT_TRUE(map(made)->Path.startsWith(YdCreateEmapWidget::mapFolder())) << map(made)->Path.toStdString();
    const QString copied = map(made)->Path;

    // A store that refuses the row: the new record is freed, the tree and
    // the selection stay.
    exec("CREATE TRIGGER refuseMaps BEFORE INSERT ON TEmap BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QPointer<YdEmap> refused;
    drivePageDialog([&](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdCreateEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        content->nameEdit()->setText("Refused");
        content->setImageFile(source);
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
        refused = content->createdEmap();
    });
    click(p->createButton());
    EXPECT_TRUE(refused.isNull()) << "the refused record is freed";
    EXPECT_EQ(maps->emaps().size(), 2);
    EXPECT_EQ(map(a)->childCount(), 1);
    EXPECT_EQ(current(), map(made));
    EXPECT_EQ(p->canvas()->currentEmap(), map(made));
    QFile::remove(copied);

    // A picked file larger than any picture within the bound is not copied:
    // the toast says what a map picture may be.
    const QString huge = QFileInfo(source).absolutePath() + "/huge.png";
    ASSERT_TRUE(QFile::copy(source, huge));
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), off_t(qint64(2200) * 1024 * 1024)), 0);
    const QStringList before = QDir(YdCreateEmapWidget::mapFolder()).entryList(QDir::Files);
    drivePageDialog([&](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdCreateEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        content->nameEdit()->setText("Too big");
        content->setImageFile(huge);
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
        EXPECT_EQ(lastToast(), languageText(3485).arg(boundedpicture::kMaxPictureFileBytes >> 20));
        dlg->done(-1);
    });
    click(p->createButton());
    QFile::remove(huge);
    EXPECT_EQ(rows("TEmap"), 2);
    EXPECT_EQ(QDir(YdCreateEmapWidget::mapFolder()).entryList(QDir::Files), before);
}

TEST_F(EmapPage, EditRenamesAndMovesTheMapThroughTheTree)
{
    const qint64 a = addMap("Hall", 0);
    const qint64 b = addMap("Yard", 0);
    const qint64 a1 = addMap("Hall east", a);
    YdEmapPage *p = makePage();
    p->setselEmap(map(a1));
    ASSERT_EQ(current(), map(a1));

    // Cancel changes nothing.
    drivePageDialog([](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdModifyEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        content->nameEdit()->setText("Changed");
        QTest::mouseClick(content->cancelButton(), Qt::LeftButton);
    });
    click(p->editButton());
    EXPECT_EQ(exec("SELECT Name FROM TEmap WHERE ID=?", {a1}).toString(), "Hall east");

    drivePageDialog([](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdModifyEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        content->nameEdit()->setText("Gatehouse");
        YdEmapTreeView *view = content->parentTree();
        const QModelIndex root = view->model()->index(0, 0);
        view->setCurrentIndex(view->model()->index(1, 0, root)); // Yard
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
    });
    click(p->editButton());
    EXPECT_EQ(exec("SELECT Name FROM TEmap WHERE ID=?", {a1}).toString(), "Gatehouse");
    EXPECT_EQ(exec("SELECT Reserve1 FROM TEmap WHERE ID=?", {a1}).toLongLong(), b);
    EXPECT_EQ(map(a1)->parent, map(b));
    EXPECT_EQ(map(a)->childCount(), 0);
    EXPECT_EQ(current(), map(a1)) << "the edited map stays current after the tree's reset";
    EXPECT_EQ(p->canvas()->currentEmap(), map(a1));
    EXPECT_EQ(current()->name(), "Gatehouse");

    // A change the store refuses: the map keeps its stored name and parent.
    exec("CREATE TRIGGER refuseRenames BEFORE UPDATE ON TEmap BEGIN SELECT RAISE(ABORT, 'refused'); END");
    drivePageDialog([](Dialog_Base *dlg) {
        auto *content = qobject_cast<YdModifyEmapWidget *>(dlg->content());
        ASSERT_NE(content, nullptr);
        content->nameEdit()->setText("Refused");
        YdEmapTreeView *view = content->parentTree();
        const QModelIndex root = view->model()->index(0, 0);
        view->setCurrentIndex(view->model()->index(0, 0, root)); // Hall
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
    });
    click(p->editButton());
    EXPECT_EQ(exec("SELECT Name FROM TEmap WHERE ID=?", {a1}).toString(), "Gatehouse");
    EXPECT_EQ(map(a1)->name(), "Gatehouse");
    EXPECT_EQ(map(a1)->parent, map(b));
    EXPECT_EQ(map(a1)->Reserve1, quint64(b));
    EXPECT_EQ(current(), map(a1));
}

TEST_F(EmapPage, DeleteAsksAndShowsWhatTookThePlace)
{
    const qint64 a = addMap("Hall", 0);
    const qint64 a1 = addMap("Hall east", a);
    const qint64 a2 = addMap("Hall west", a);
    const qint64 a11 = addMap("Hall east desk", a1);
    addHotSpot(a1, channelOf(gate, 0));
    addHotSpot(a11, channelOf(gate, 1));
    YdEmapPage *p = makePage();
    p->setselEmap(map(a1));
    ASSERT_EQ(p->canvas()->currentEmap(), map(a1));
    ASSERT_EQ(p->canvas()->objectWidgets().size(), 1);
    const QVariant westView = exec("SELECT ZoomRate FROM TEmap WHERE ID=?", {a2});
    // The operator zoomed the shown map: the change is pending in the canvas.
    p->canvas()->valueChangedRes(250);

    // Cancel keeps it; the question names the map.
    QString question;
    drivePageDialog([&](Dialog_Base *dlg) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_NE(box, nullptr);
        question = box->messageLabel()->text();
        EXPECT_EQ(box->messageLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    click(p->deleteButton());
    EXPECT_FALSE(languageText(1095).isEmpty());
    EXPECT_EQ(question, languageText(1095) + "[Hall east]");
    EXPECT_EQ(rows("TEmap"), 4);

    // Yes deletes the shown map with its subtree: the canvas forgets it
    // without writing it back and shows the sibling that took its row.
    QPointer<YdEmap> gone = map(a1);
    drivePageDialog([](Dialog_Base *dlg) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
    });
    click(p->deleteButton());
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(rows("TEmap"), 2);
    EXPECT_EQ(rows("TEmapObject"), 0);
    EXPECT_FALSE(tree->findChannelById(channelOf(gate, 0), 3)->mapMark);
    EXPECT_EQ(current(), map(a2));
    EXPECT_EQ(p->canvas()->currentEmap(), map(a2));
    EXPECT_TRUE(pageShown());
    EXPECT_TRUE(p->canvas()->objectWidgets().isEmpty());
    EXPECT_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID=?", {a2}), westView) << "nothing of the deleted map's view "
                                                                                "was written over its sibling";

    // Deleting the last map of the branch selects the parent, then the last
    // top-level map leaves an empty tree and hides the map view.
    drivePageDialog([](Dialog_Base *dlg) { QTest::mouseClick(static_cast<Widget_ConfirmBox *>(dlg->content())->yesButton(), Qt::LeftButton); });
    click(p->deleteButton());
    EXPECT_EQ(current(), map(a));
    EXPECT_EQ(p->canvas()->currentEmap(), map(a));
    drivePageDialog([](Dialog_Base *dlg) { QTest::mouseClick(static_cast<Widget_ConfirmBox *>(dlg->content())->yesButton(), Qt::LeftButton); });
    click(p->deleteButton());
    EXPECT_EQ(rows("TEmap"), 0);
    EXPECT_EQ(emapTree->rowCount(), 0);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(p->canvas()->currentEmap(), nullptr);
    EXPECT_FALSE(pageShown());
    EXPECT_FALSE(p->indexOfShownEmap().isValid());
}

TEST_F(EmapPage, DoubleClickOnAChannelShowsTheMapOfItsHotSpot)
{
    const qint64 a = addMap("Hall", 0);
    const qint64 a1 = addMap("Hall east", a);
    const qint64 b = addMap("Yard", 0);
    const qint64 b1 = addMap("Yard north", b);
    const quint64 placed = channelOf(yard, 1);
    const quint64 free = channelOf(gate, 0);
    addHotSpot(b1, placed);
    YdEmapPage *p = makePage();
    p->setselEmap(map(a1));
    ASSERT_EQ(p->canvas()->currentEmap(), map(a1));
    YdEmapTreeView *mapView = p->mapTreeView();
    mapView->collapseAll();
    p->toolBox()->openItem(1);
    YdEmapTreeView *channels = p->channelTreeView();
    channels->expandAll();
    QTest::qWait(20);
    auto doubleClick = [&](quint64 id) {
        const QModelIndex at =
            p->channelWidget()->deviceFilter()->mapFromSource(tree->indexOfItem(tree->findChannelById(id, 3)));
        ASSERT_TRUE(at.isValid());
        channels->scrollTo(at);
        const QPoint pos = channels->visualRect(at).center();
        // As the platform delivers one: press, release, double click.
        QTest::mouseClick(channels->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(channels->viewport(), Qt::LeftButton, {}, pos);
    };

    // Without a hot spot nothing changes.
    doubleClick(free);
    EXPECT_EQ(p->canvas()->currentEmap(), map(a1));
    EXPECT_EQ(current(), map(a1));
    EXPECT_FALSE(mapView->isExpanded(mapIndex(b)));

    // With one on a map of the other branch: that map is shown, its branch
    // opened and the map made current.
    doubleClick(placed);
    EXPECT_EQ(p->canvas()->currentEmap(), map(b1));
    EXPECT_EQ(current(), map(b1));
    EXPECT_TRUE(mapView->isExpanded(mapIndex(b)));
    ASSERT_EQ(p->canvas()->objectWidgets().size(), 1);
    EXPECT_EQ(p->canvas()->objectWidgets().first()->emapObject()->ChannelID, placed);
}

TEST_F(EmapPage, PressesOnHotSpotsAndLinksOpenTheirTree)
{
    const qint64 a = addMap("Hall", 0);
    const qint64 b = addMap("Yard", 0);
    const qint64 b1 = addMap("Yard north", b);
    const quint64 camera = channelOf(yard, 1);
    addHotSpot(a, camera);
    addLink(a, b1);
    addLink(a, 999); // a map that no longer exists
    YdEmapPage *p = makePage();
    ASSERT_EQ(p->canvas()->currentEmap(), map(a));
    ASSERT_EQ(p->canvas()->objectWidgets().size(), 3);
    auto objectOf = [&](int type, qint64 link) -> Widget_emap_Object * {
        for (Widget_emap_Object *w : p->canvas()->objectWidgets())
            if (w->emapObject()->Type == type && (type == 0 || w->emapObject()->LinkMapID == link))
                return w;
        return nullptr;
    };
    YdEmapTreeView *channels = p->channelTreeView();
    channels->collapseAll();

    // A press on the hot spot opens the channel page with the channel
    // current and its device and group open.
    p->toolBox()->openItem(0);
    Widget_emap_Object *spot = objectOf(0, 0);
    ASSERT_NE(spot, nullptr);
    QTest::mouseClick(spot->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(p->toolBox()->currentIndex(), 1);
    const QModelIndex shown = channels->currentIndex();
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(ydTreeModel::itemOf(p->channelWidget()->deviceFilter()->mapToSource(shown))->id(), camera);
    EXPECT_TRUE(channels->isExpanded(shown.parent()));
    if (shown.parent().parent().isValid()) {
        EXPECT_TRUE(channels->isExpanded(shown.parent().parent()));
    }

    // A double press on a link whose map is gone opens the maps page and
    // nothing else.
    Widget_emap_Object *dangling = objectOf(1, 999);
    ASSERT_NE(dangling, nullptr);
    QTest::mouseDClick(dangling->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(p->toolBox()->currentIndex(), 0);
    EXPECT_EQ(p->canvas()->currentEmap(), map(a));
    EXPECT_EQ(current(), map(a));

    // One to an existing map shows it, with its branch open.
    p->toolBox()->openItem(1);
    p->mapTreeView()->collapseAll();
    Widget_emap_Object *link = objectOf(1, b1);
    ASSERT_NE(link, nullptr);
    QTest::mouseDClick(link->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(p->toolBox()->currentIndex(), 0);
    EXPECT_EQ(p->canvas()->currentEmap(), map(b1));
    EXPECT_EQ(current(), map(b1));
    EXPECT_TRUE(p->mapTreeView()->isExpanded(mapIndex(b)));
}

// Channels that go take their hot spots with them: the map on the canvas
// loses its object through the canvas, any other map through the maps model
// with one deletion notice per object.
TEST_F(EmapPage, ChannelsThatGoTakeTheirHotSpotsWithThem)
{
    struct Case {
        const char *what;
        std::function<void(qint64 device)> remove;
        bool wholeDevice;
        // The device's second channel is filed in a group outside the
        // device's own (the operator moved it there).
        bool secondElsewhere = false;
    };
    auto deleteDevice = [this](qint64 d) { list->deleteDevice(-1, nullptr, list->findDevice(quint64(d))); };
    auto deleteChecked = [this](qint64 d) {
        for (DeviceIteminfo *r : list->allDevices())
            r->m_checked = r->m_id == d;
        list->deleteCheckedDevices(nullptr);
    };
    const Case cases[] = {
        {"the device is deleted", deleteDevice, true},
        {"one channel is deleted", [this](qint64 d) { tree->removeChannel(channelOf(d, 1)); }, false},
        {"channels chosen on the device page are deleted",
         [this](qint64 d) { tree->removeChannels({channelOf(d, 1)}); }, false},
        {"the device is deleted, a channel filed in another group", deleteDevice, true, true},
        {"the checked device is deleted, a channel filed in another group", deleteChecked, true, true},
    };
    // A device of its own for every case.
    QList<qint64> devices;
    const quint64 elsewhere = addGroupRow("Entrances", 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        devices << addDeviceRows(QStringLiteral("Door %1").arg(i), 1, 2);
        if (cases[i].secondElsewhere)
            exec("UPDATE TGroupChannel SET GroupID=? WHERE DeviceID=? AND NO=1", {elsewhere, devices.last()});
    }
    receiver.seen.clear();
    loadAll(false);
    const quint64 stays = channelOf(yard, 0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        exec("DELETE FROM TEmapObject");
        exec("DELETE FROM TEmap");
        const qint64 shownMap = addMap("Hall", 0);
        const qint64 otherMap = addMap("Yard", 0);
        const quint64 first = channelOf(devices[i], 0), second = channelOf(devices[i], 1);
        addHotSpot(shownMap, first);
        addHotSpot(otherMap, second);
        addHotSpot(otherMap, stays);
        YdEmapPage *p = makePage();
        ASSERT_EQ(p->canvas()->currentEmap(), map(shownMap));
        ASSERT_EQ(p->canvas()->objectWidgets().size(), 1);
        ASSERT_TRUE(tree->findChannelById(second, 3)->mapMark);
        QList<QPair<qint64, qint64>> deleted; // (map, channel)
        QObject::connect(maps.get(), &YdEMapsModel::updateEmapobjSig, p,
                         [&deleted](YdEmap *m, YdEmapObject *o, YdEMapsModel::UPDATEOBJ type) {
                             if (type == YdEMapsModel::ObjectDeleted)
                                 deleted.append({m->ID, qint64(o->ChannelID)});
                         });

        c.remove(devices[i]);
        flushDatabase();
        const QList<QPair<qint64, qint64>> expected =
            c.wholeDevice ? QList<QPair<qint64, qint64>>{{shownMap, qint64(first)}, {otherMap, qint64(second)}}
                          : QList<QPair<qint64, qint64>>{{otherMap, qint64(second)}};
        EXPECT_EQ(deleted, expected);
        EXPECT_EQ(p->canvas()->objectWidgets().size(), c.wholeDevice ? 0 : 1);
        EXPECT_EQ(maps->objectsOfEmap(otherMap).size(), 1);
        EXPECT_EQ(maps->objectsOfEmap(shownMap).size(), c.wholeDevice ? 0 : 1);
        EXPECT_FALSE(maps->isChannelOnEmap(second));
        EXPECT_EQ(maps->isChannelOnEmap(first), !c.wholeDevice);
        EXPECT_TRUE(maps->isChannelOnEmap(stays));
        EXPECT_EQ(rows("TEmapObject"), c.wholeDevice ? 1 : 2);
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ChannelID=?", {stays}).toInt(), 1);
        page.reset();
    }
}

// Before the main window closes the canvas writes its view once; the
// page's destruction afterwards writes nothing more.
TEST_F(EmapPage, SaveOnCloseWritesThePendingViewOnce)
{
    const qint64 a = addMap("Hall", 0);
    YdEmapPage *p = makePage();
    ASSERT_EQ(p->canvas()->currentEmap(), map(a));
    p->canvas()->valueChangedRes(200);
    p->saveOnClose();
    flushDatabase();
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID=?", {a}).toDouble(), 2.0);
    // Changed on disk by someone else: the closed page must not write again.
    exec("UPDATE TEmap SET ZoomRate=3 WHERE ID=?", {a});
    p->canvas()->valueChangedRes(150);
    p->saveOnClose();
    page.reset();
    flushDatabase();
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID=?", {a}).toDouble(), 3.0);
}

} // namespace
