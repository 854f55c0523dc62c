// The plate list of a plate group against simulated recorders: paging,
// export to CSV, the CSV import in batches, the checks before it, renumbers,
// deletes and moves, and the right to change a library.

#include "english_texts.h"
#include "library_support.h"
#include "platecsv.h"
#include "widget_dialogbase.h"
#include "ydaddlptogrpwidget.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "ydfiledialog.h"
#include "ydlptablemodel.h"
#include "ydlpwidget.h"
#include "ydmodifylpinfowidget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

class PlateListTest : public LibraryTest {
protected:
    // A page of group 1 on `r`, loaded.
    // The list of group 1; `otherGroups` are the device's other groups.
    std::unique_ptr<ydLPwidget> openList(SimRecorder *r, int expectRows,
                                         const QMap<int, QString> &otherGroups = {{2, "Visitors"}, {3, "Unknown"}})
    {
        auto page = std::make_unique<ydLPwidget>(r->device.get(), 1, otherGroups, QString(), ydLPwidget::DeviceList);
        page->resize(1131, 648);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        EXPECT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == expectRows; }, 10000))
            << "rows " << page->model()->rowCount();
        EXPECT_TRUE(settle());
        return page;
    }
    bool settle()
    {
        return yd::test::waitUntil([&] {
            for (auto &r : recorders)
                if (r->device->m_httpObj->pendingCount() != 0)
                    return false;
            return true;
        });
    }
    void check(ydLPwidget &page, int row)
    {
        ASSERT_TRUE(page.model()->setData(page.model()->index(row, 0), 2, Qt::CheckStateRole));
    }
    QString writeCsv(const QString &name, const QJsonArray &plates)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(platecsv::writeFile(path, {"Plate", "Colour"}, plates));
        return path;
    }
    // The preview a CSV import opens: its import-all button pressed, run
    // until the import ended.
    void importAllInPreview()
    {
        LibraryHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            auto *preview = qobject_cast<ydLPwidget *>(content);
            if (!preview)
                return -1;
            previewBadLines = preview->model()->badLines();
            preview->resize(1131, 648);
            preview->show();
            QTest::mouseClick(preview->button("m_pBtnImportAll"), Qt::LeftButton);
            EXPECT_TRUE(yd::test::waitUntil([&] { return !preview->importing(); }, 60000));
            previewStatuses.clear();
            for (const PlateRecord *p : preview->model()->allPlates())
                previewStatuses << p->importStatus;
            previewInfo = preview->infoLabel()->text();
            preview->grab().save(facepagetest::screenshotDir() + "/library_plate_csv_preview.png");
            return -1;
        };
        LibraryHooks::get().choosePaths = [this](int, const QString &, const QString &) { return chosen; };
    }
    QStringList chosen;
    QList<int> previewBadLines;
    QList<int> previewStatuses;
    QString previewInfo;
};

TEST_F(PlateListTest, ThirtySevenPlatesAreThreePages)
{
    SimRecorder *r = addRecorder("Gate");
    QJsonArray plates = makePlates(37, 1);
    for (const QJsonValue &other : makePlates(2, 2, 100))
        plates.append(other); // plates of another group are not listed
    r->set({{"ai_plates", plates}});
    auto page = openList(r, 18);
    EXPECT_EQ(page->pageCount(), 3);
    EXPECT_EQ(page->totalLabel()->text(), "3");
    EXPECT_EQ(page->detailFields().first()->text(), "P0001") << "row 0 in the details";
    check(*page, 0);
    EXPECT_TRUE(page->button("m_pBtnDelete")->isEnabled());
    QPushButton *next = nullptr, *prev = nullptr;
    for (QPushButton *b : page->findChildren<QPushButton *>()) {
        if (b->toolTip() == languageText(959))
            next = b;
        if (b->toolTip() == languageText(958))
            prev = b;
    }
    ASSERT_TRUE(next && prev);
    const int before = r->bodies("/API/AI/AddedPlates/GetById").size();
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(r->bodies("/API/AI/AddedPlates/GetById").size(), before) << "no page before the first";
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(page->button("m_pBtnDelete")->isEnabled()) << "a page change clears the checks";
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 1; }));
    EXPECT_EQ(page->model()->getPlateInfo(0)->Id, "P0037");
    EXPECT_EQ(r->bodies("/API/AI/AddedPlates/GetById").last().value("PlatesId").toArray(), QJsonArray{"P0037"});
    const int asked = r->bodies("/API/AI/AddedPlates/GetById").size();
    QTest::mouseClick(next, Qt::LeftButton);
    page->pageEdit()->setText("4");
    QTest::keyClick(page.get(), Qt::Key_Return);
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->bodies("/API/AI/AddedPlates/GetById").size(), asked) << "no page past the last";
    page->pageEdit()->clear();
    QTest::keyClicks(page->pageEdit(), "01");
    EXPECT_EQ(page->pageEdit()->text(), "1") << "no leading 0";
    QTest::keyClick(page.get(), Qt::Key_Enter);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->curPage() == 1 && page->model()->rowCount() == 18; }));
    EXPECT_EQ(r->bodies("/API/AI/AddedPlates/GetId").first().value("GrpId").toArray(), QJsonArray{1});
    EXPECT_TRUE(page->grab().save(facepagetest::screenshotDir() + "/library_plate_list.png"));
}

TEST_F(PlateListTest, AnEmptyGroupSaysSoAndAnOfflineDeviceIsNotAsked)
{
    yd::test::EnglishTexts english;
    SimRecorder *r = addRecorder("Gate");
    auto page = openList(r, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1421); }));
    EXPECT_EQ(toasts.last().text.toStdString(), "No data.") << "an empty group is told as no data, not as a track";
    EXPECT_EQ(page->pageCount(), 1);
    r->device->m_connStatus = 0;
    r->sim.command("http_api", "clear");
    page->loadList();
    EXPECT_TRUE(toasted(1199));
    EXPECT_TRUE(r->paths().isEmpty());
}

// Plates with commas, quotes, line feeds and non-ASCII text go out to a CSV
// file and come back into another recorder unchanged.
TEST_F(PlateListTest, ExportedPlatesImportIntoAnotherRecorderUnchanged)
{
    SimRecorder *gate = addRecorder("Gate");
    SimRecorder *hall = addRecorder("Hall");
    QJsonArray plates = makePlates(3, 1);
    QJsonObject odd = plates[1].toObject();
    odd["Owner"] = "Müller, \"Hans\"";
    odd["Remark"] = "=1+1\nsecond line";
    odd["Domicile"] = "北京";
    plates[1] = odd;
    gate->set({{"ai_plates", plates}});
    auto page = openList(gate, 3);
    for (int row : {0, 1, 2})
        check(*page, row);
    const QString path = dir.filePath("export.csv");
    LibraryHooks::get().choosePaths = [&](int mode, const QString &filter, const QString &) {
        EXPECT_EQ(mode, LibraryHooks::SaveFile);
        EXPECT_EQ(filter, "*.csv");
        return QStringList{path};
    };
    QTest::mouseClick(page->button("m_pBtnExport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return QFile::exists(path); }));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last().text, path);
    EXPECT_EQ(toasts.last().kind, 3);
    EXPECT_EQ(gate->bodies("/API/AI/AddedPlates/GetById").last().value("PlatesId").toArray(),
              (QJsonArray{"P0001", "P0002", "P0003"}));

    auto target = openList(hall, 0);
    chosen = QStringList{path};
    importAllInPreview();
    QTest::mouseClick(target->button("m_pBtnCSVImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return target->model()->rowCount() == 3; }));
    const QJsonArray stored = hall->plates();
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject a = plates[i].toObject(), b = stored[i].toObject();
        for (const char *key : {"Id", "Owner", "Remark", "Domicile", "Sex"})
            EXPECT_EQ(a.value(key).toVariant().toString(), b.value(key).toVariant().toString()) << key;
        EXPECT_EQ(b.value("PlateColor").toInt(), plateColorCode(plateColorWord(a.value("PlateColor").toInt())));
        EXPECT_EQ(b.value("GrpId").toInt(), 1);
    }
    EXPECT_EQ(previewStatuses, (QList<int>{3, 3, 3}));
}

TEST_F(PlateListTest, ThreeThousandTwoHundredPlatesGoInThreeBatches)
{
    SimRecorder *r = addRecorder("Gate");
    auto page = openList(r, 0);
    chosen = QStringList{writeCsv("big.csv", makePlates(3200, 1))};
    importAllInPreview();
    QTest::mouseClick(page->button("m_pBtnCSVImport"), Qt::LeftButton);
    QList<int> sizes;
    for (const QJsonObject &b : r->bodies("/API/AI/Plates/Add"))
        sizes << b.value("PlateInfo").toArray().size();
    EXPECT_EQ(sizes, (QList<int>{1500, 1500, 200}));
    EXPECT_EQ(r->plates().size(), 3200);
    EXPECT_EQ(previewStatuses.count(3), 3200);
    EXPECT_EQ(previewInfo, languageText(2854));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 18; }));
    EXPECT_EQ(page->pageCount(), 178) << "the list is loaded again";
}

TEST_F(PlateListTest, AFileWithABadLineNamesItAndSendsNothing)
{
    SimRecorder *r = addRecorder("Gate");
    auto page = openList(r, 0);
    QByteArray bytes = platecsv::write({"Plate"}, makePlates(5, 1));
    bytes.replace("\nP0004,", "\n\"P0004,"); // an open quote swallows the rest
    bytes += ",no plate\n";
    const QString path = dir.filePath("bad.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    chosen = QStringList{path};
    importAllInPreview();
    QTest::mouseClick(page->button("m_pBtnCSVImport"), Qt::LeftButton);
    EXPECT_EQ(previewBadLines, QList<int>{5});
    EXPECT_TRUE(r->bodies("/API/AI/Plates/Add").isEmpty());
    bool named = false;
    for (const auto &t : toasts)
        named = named || t.text == languageText(3465).arg("5");
    EXPECT_TRUE(named) << "the toast names line 5";
    EXPECT_EQ(previewStatuses.count(0), previewStatuses.size()) << "no row shows as importing";
}

// A batch the device refuses stops the import: the rest is not sent and the
// operator is told how many plates went in.
TEST_F(PlateListTest, ARefusedBatchStopsAndSaysHowManyWentIn)
{
    struct Case {
        const char *name;
        QJsonObject state;
        QJsonObject addMode; // how the recorder answers a batch, when not as a library
        QList<int> sizes;
        int stored;
    };
    const QJsonObject wholeBatchRefused{{"mode", "reply"},
                                        {"body", QJsonObject{{"result", "success"},
                                                             {"data", QJsonObject{{"Result", -1}}}}}};
    const Case cases[] = {
        {"library full", {{"ai_plate_capacity", 2000}}, {}, {1500, 1500}, 2000},
        {"no answer", {}, {{"mode", "nonjson"}}, {1500}, 0},
        {"one code refusing the whole batch", {}, wholeBatchRefused, {1500}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorders.clear();
        toasts.clear();
        SimRecorder *r = addRecorder("Gate");
        r->set(c.state);
        if (!c.addMode.isEmpty()) {
            QJsonObject mode = c.addMode;
            mode.insert("path", "/API/AI/Plates/Add");
            r->sim.command("http_api", "mode", mode);
        }
        auto page = openList(r, 0);
        chosen = QStringList{writeCsv("full.csv", makePlates(3200, 1))};
        importAllInPreview();
        QTest::mouseClick(page->button("m_pBtnCSVImport"), Qt::LeftButton);
        QList<int> sizes;
        for (const QJsonObject &b : r->bodies("/API/AI/Plates/Add"))
            sizes << b.value("PlateInfo").toArray().size();
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(r->plates().size(), c.stored);
        bool told = false;
        for (const auto &t : toasts)
            told = told || t.text == languageText(3464).arg(c.stored).arg(3200);
        EXPECT_TRUE(told);
        EXPECT_FALSE(toasted(923)) << "no success told";
        EXPECT_EQ(previewStatuses.count(3), c.stored);
        page.reset();
    }
}

// An export writes the plates the recorder gave, and no file when the
// recorder refused them or did not answer.
TEST_F(PlateListTest, AnExportWritesOnlyWhatTheRecorderGave)
{
    struct Case {
        const char *name;
        QJsonObject state;
        QJsonObject byIdMode;
        bool written;
    };
    const Case cases[] = {
        {"given", {}, {}, true},
        {"refused", {{"ai_result", QJsonObject{{"/API/AI/AddedPlates/GetById", -1}}}}, {}, false},
        {"HTTP error", {}, {{"mode", "error"}, {"status", 500}}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorders.clear();
        toasts.clear();
        SimRecorder *r = addRecorder("Gate");
        r->set({{"ai_plates", makePlates(2, 1)}});
        auto page = openList(r, 2);
        check(*page, 1);
        const QString checkedId = page->model()->getPlateInfo(1)->Id;
        r->set(c.state);
        if (!c.byIdMode.isEmpty()) {
            QJsonObject mode = c.byIdMode;
            mode.insert("path", "/API/AI/AddedPlates/GetById");
            r->sim.command("http_api", "mode", mode);
        }
        const QString path = dir.filePath(QString("export%1.csv").arg(++n));
        LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{path}; };
        QTest::mouseClick(page->button("m_pBtnExport"), Qt::LeftButton);
        ASSERT_TRUE(settle());
        QTest::qWait(100);
        EXPECT_EQ(QFile::exists(path), c.written);
        bool toldPath = false;
        for (const auto &t : toasts)
            toldPath = toldPath || t.text == path;
        EXPECT_EQ(toldPath, c.written);
        if (c.written) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const platecsv::ReadResult read = platecsv::parse(f.readAll());
            ASSERT_EQ(read.records.size(), 1);
            EXPECT_EQ(read.records.first().Id, checkedId);
        }
        page.reset();
    }
}

// A page reply that replaces the rows while a plate's form is open: the
// edit still goes to the plate that was opened, and the rows now on show
// stay as the recorder gave them.
TEST_F(PlateListTest, AnEditSurvivesThePageRowsBeingReplaced)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(2, 1)}});
    auto page = openList(r, 2);
    const QString opened = page->model()->getPlateInfo(0)->Id;
    // The page's own plates come again, changed meanwhile: the rows are
    // replaced under the open form. (A page of plates never asked for is a
    // late answer of a page left and is not drawn at all.)
    const QJsonObject latePage{{"htt_status", 200},
                               {"data", QJsonObject{{"Result", 0},
                                                    {"PlateInfo", QJsonArray{QJsonObject{{"Id", "P0001"}, {"Owner", "Late 1"}},
                                                                             QJsonObject{{"Id", "P0002"}, {"Owner", "Late 2"}}}}}}};
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *form = qobject_cast<ydModifyLPInfoWidget *>(content);
        if (!form)
            return -1;
        page->ParseLPHttpRes(ydLPwidget::GetPage, latePage, 0);
        form->record()->Owner = "New owner";
        return 1;
    };
    r->sim.command("http_api", "clear");
    page->ModifyLPInfo(0);
    ASSERT_EQ(page->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(page->model()->getPlateInfo(row)->Id, QString("P%1").arg(row + 1, 4, 10, QChar('0')));
        EXPECT_EQ(page->model()->getPlateInfo(row)->Owner, QString("Late %1").arg(row + 1)) << "the rows were replaced";
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->paths().filter("/API/AI/Plates/"), QStringList{"/API/AI/Plates/Modify"});
    ASSERT_FALSE(r->bodies("/API/AI/Plates/Modify").isEmpty());
    const QJsonObject sent = r->bodies("/API/AI/Plates/Modify").last().value("PlateInfo").toArray().first().toObject();
    EXPECT_EQ(sent.value("Id").toString(), opened);
    EXPECT_EQ(sent.value("Owner").toString(), "New owner");
}

// A renumber adds the plate under its new number before the old one goes; a
// refused add keeps the plate as it was.
TEST_F(PlateListTest, ARenumberAddsFirstAndAFailedOneKeepsThePlate)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(2, 1)}});
    auto page = openList(r, 2);
    QString newNumber;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *form = qobject_cast<ydModifyLPInfoWidget *>(content);
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(title, languageText(2608));
        if (!form)
            return -1;
        EXPECT_EQ(form->groupId(), 1);
        form->record()->Id = newNumber;
        return 1;
    };
    newNumber = "NEW1";
    page->ModifyLPInfo(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return r->paths().contains("/API/AI/Plates/Remove"); }));
    ASSERT_TRUE(settle());
    const QStringList order = r->paths().filter("/API/AI/Plates/");
    EXPECT_EQ(order, (QStringList{"/API/AI/Plates/Add", "/API/AI/Plates/Remove"}));
    EXPECT_EQ(r->bodies("/API/AI/Plates/Remove").last().value("PlateInfo").toArray(),
              (QJsonArray{QJsonObject{{"Id", "P0001"}}}));
    QStringList ids;
    for (const QJsonValue &p : r->plates())
        ids << p.toObject().value("Id").toString();
    EXPECT_EQ(ids, (QStringList{"P0002", "NEW1"}));

    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 2; }));
    r->sim.command("http_api", "clear");
    toasts.clear();
    const int row = page->model()->getPlateInfo(0)->Id == "P0002" ? 0 : 1;
    newNumber = "NEW1"; // taken: the device refuses the add
    page->ModifyLPInfo(row);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(2423); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(r->paths().contains("/API/AI/Plates/Remove"));
    ids.clear();
    for (const QJsonValue &p : r->plates())
        ids << p.toObject().value("Id").toString();
    EXPECT_EQ(ids, (QStringList{"P0002", "NEW1"})) << "the plate is kept";
}

TEST_F(PlateListTest, DeletesAskFirstAndMovesGoToTheChosenGroup)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(3, 1)}, {"ai_plate_groups", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "Staff"}},
                                                                          QJsonObject{{"Id", 2}, {"Name", "Visitors"}}}}});
    auto page = openList(r, 3);
    int answer = -1;
    QStringList asked;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        asked << title;
        if (auto *chooser = qobject_cast<ydAddLPtoGrpWidget *>(content)) {
            EXPECT_EQ(chooser->groupBox()->count(), 1) << "group 3 is never a target";
            QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            return 1;
        }
        EXPECT_NE(qobject_cast<Widget_ConfirmBox *>(content), nullptr);
        return answer;
    };
    check(*page, 0);
    QTest::mouseClick(page->button("m_pBtnDelete"), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(r->paths().contains("/API/AI/Plates/Remove")) << "the operator said no";
    answer = 0;
    QTest::mouseClick(page->button("m_pBtnDelete"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 2; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->plates().size(), 2);

    check(*page, 1);
    QTest::mouseClick(page->button("m_pBtnMoveTo"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 1; }));
    EXPECT_EQ(asked.last(), "MoveTo");
    EXPECT_EQ(r->bodies("/API/AI/Plates/ChangeGroup").last().value("Group").toInt(), 2);
    int inTwo = 0;
    for (const QJsonValue &p : r->plates())
        inTwo += p.toObject().value("GrpId").toInt() == 2;
    EXPECT_EQ(inTwo, 1);
}

// Without a group that plates can move to, Move to says so and sends
// nothing: no chooser to confirm an empty choice, no move to group 0.
TEST_F(PlateListTest, AMoveWithoutAnotherGroupSendsNothingAndSaysSo)
{
    struct Case {
        const char *what;
        QMap<int, QString> otherGroups;
    };
    const Case cases[] = {
        {"only the fixed group", {{3, "Unknown"}}},
        {"no other group", {}},
    };
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(2, 1)}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto page = openList(r, 2, c.otherGroups);
        QStringList asked;
        LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
            asked << title;
            // An operator pressing Ok on whatever the chooser offers.
            if (auto *chooser = qobject_cast<ydAddLPtoGrpWidget *>(content))
                QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            return 1;
        };
        toasts.clear();
        r->sim.command("http_api", "clear");
        check(*page, 0);
        QTest::mouseClick(page->button("m_pBtnMoveTo"), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(r->bodies("/API/AI/Plates/ChangeGroup").isEmpty());
        EXPECT_TRUE(toasted(3508));
        EXPECT_TRUE(asked.isEmpty()) << "nothing to choose from";
        EXPECT_EQ(page->model()->rowCount(), 2);
    }
}

// Plate numbers picked from snapshots open a preview of bare plates; the
// checked ones go to the device.
TEST_F(PlateListTest, CapturedPlateNumbersImportFromTheirPreview)
{
    SimRecorder *r = addRecorder("Gate");
    auto page = openList(r, 0);
    LibraryHooks::get().pickPlateSnapshots = [&](DeviceIteminfo *device, QWidget *, QStringList &plates) {
        EXPECT_EQ(device, r->device.get());
        plates = QStringList{"CAP1", "CAP2", "CAP3"};
        return true;
    };
    QString title;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &t, QWidget *) {
        title = t;
        auto *preview = qobject_cast<ydLPwidget *>(content);
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return -1;
        EXPECT_EQ(preview->mode(), ydLPwidget::CapturePreview);
        EXPECT_FALSE(preview->button("m_pBtnImportAll")->isVisibleTo(preview));
        preview->model()->setData(preview->model()->index(0, 0), 2, Qt::CheckStateRole);
        preview->model()->setData(preview->model()->index(2, 0), 2, Qt::CheckStateRole);
        QTest::mouseClick(preview->button("m_pBtnImport"), Qt::LeftButton);
        EXPECT_TRUE(yd::test::waitUntil([&] { return !preview->importing(); }));
        return -1;
    };
    QTest::mouseClick(page->button("m_pBtnCapImport"), Qt::LeftButton);
    EXPECT_EQ(title, "import By Capture");
    QStringList ids;
    for (const QJsonValue &p : r->plates())
        ids << p.toObject().value("Id").toString();
    EXPECT_EQ(ids, (QStringList{"CAP1", "CAP3"}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 2; })) << "the list is loaded again";
}

// One plate's add and modify: an unchanged number is one modify; a number the
// device refuses with -12 is said and the list is not loaded again.
TEST_F(PlateListTest, AddsAndModifiesOfOnePlate)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(2, 1)}});
    auto page = openList(r, 2);
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *form = qobject_cast<ydModifyLPInfoWidget *>(content);
        if (!form)
            return -1;
        if (form->addMode())
            form->record()->Id = "ADD9";
        else
            form->record()->Owner = "New owner";
        return 1;
    };
    r->sim.command("http_api", "clear");
    page->ModifyLPInfo(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->paths().filter("/API/AI/Plates/"), QStringList{"/API/AI/Plates/Modify"});
    EXPECT_EQ(r->plates().first().toObject().value("Owner").toString(), "New owner");

    QTest::mouseClick(page->button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->model()->rowCount() == 3; }));
    const QJsonObject added = r->bodies("/API/AI/Plates/Add").last().value("PlateInfo").toArray().first().toObject();
    EXPECT_EQ(added.value("Id").toString(), "ADD9");
    EXPECT_EQ(added.value("GrpId").toInt(), 1);
    EXPECT_EQ(added.value("VoicePromptsTm").toArray().size(), 0) << "the form fills the schedule only on its own Save";

    r->set({{"ai_result", QJsonObject{{"/API/AI/Plates/Add", -12}}}});
    r->sim.command("http_api", "clear");
    QTest::mouseClick(page->button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1420); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(r->paths().contains("/API/AI/AddedPlates/GetId")) << "no reload";

    // Export with nothing checked asks for no plates.
    const QString path = dir.filePath("none.csv");
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{path}; };
    QTest::mouseClick(page->button("m_pBtnExport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return QFile::exists(path); }));
    EXPECT_EQ(r->bodies("/API/AI/AddedPlates/GetById").last().value("PlatesId").toArray(), QJsonArray{});
}

TEST_F(PlateListTest, AFailedPageFetchIsSaid)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(20, 1)}});
    r->sim.command("http_api", "mode", {{"path", "/API/AI/AddedPlates/GetById"}, {"mode", "error"}, {"status", 500}});
    auto page = openList(r, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(2419); }));
    EXPECT_FALSE(toasted(2418));
    EXPECT_EQ(page->pageCount(), 2) << "the ids came";
}

// Rows deleted in a preview go locally; a page left empty falls back to the
// new last page.
TEST_F(PlateListTest, APreviewDeleteFallsBackToTheLastPage)
{
    SimRecorder *r = addRecorder("Gate");
    const QString path = writeCsv("local.csv", makePlates(37, 1));
    ydLPwidget preview(r->device.get(), 1, {}, path, ydLPwidget::CsvPreview);
    EXPECT_EQ(preview.pageCount(), 3);
    preview.pageEdit()->setText("3");
    QTest::keyClick(&preview, Qt::Key_Return);
    ASSERT_EQ(preview.model()->rowCount(), 1);
    preview.model()->onCheckStateChange(2);
    QTest::mouseClick(preview.button("m_pBtnDelete"), Qt::LeftButton);
    EXPECT_EQ(preview.model()->allPlates().size(), 36);
    EXPECT_EQ(preview.pageCount(), 2);
    EXPECT_EQ(preview.curPage(), 2);
    EXPECT_EQ(preview.model()->rowCount(), 18);
    EXPECT_EQ(preview.model()->getPlateInfo(17)->Id, "P0036");
    EXPECT_TRUE(r->paths().isEmpty()) << "nothing goes to the device";
}

// While a preview's batch is out, its rows wait for one code each, in order:
// Delete and Move are off until the reply came, so that no row is taken out
// from under the codes; the reply's codes land on the rows they were sent for.
TEST_F(PlateListTest, APreviewKeepsItsRowsWhileABatchIsOut)
{
    SimRecorder *r = addRecorder("Gate");
    r->sim.command("http_api", "mode",
                   {{"path", "/API/AI/Plates/Add"},
                    {"mode", "reply"},
                    {"delay", 1},
                    {"body", QJsonObject{{"result", "success"},
                                         {"data", QJsonObject{{"Count", 3}, {"Result", QJsonArray{0, 0, -1}}}}}}});
    const QString path = writeCsv("three.csv", makePlates(3, 1));
    ydLPwidget preview(r->device.get(), 1, {}, path, ydLPwidget::CsvPreview);
    preview.show();
    ASSERT_EQ(preview.model()->rowCount(), 3);
    check(preview, 1);
    EXPECT_TRUE(preview.button("m_pBtnDelete")->isEnabled()) << "a checked row can go before the import";
    QTest::mouseClick(preview.button("m_pBtnImportAll"), Qt::LeftButton);
    ASSERT_TRUE(preview.importing());
    EXPECT_FALSE(preview.button("m_pBtnDelete")->isEnabled());
    EXPECT_FALSE(preview.button("m_pBtnMoveTo")->isEnabled());
    QTest::mouseClick(preview.button("m_pBtnDelete"), Qt::LeftButton);
    preview.DeleteSelLPInfo(); // not even when called another way
    EXPECT_EQ(preview.model()->allPlates().size(), 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !preview.importing(); }, 20000));
    QStringList shown;
    for (const PlateRecord *p : preview.model()->allPlates())
        shown << QString("%1=%2").arg(p->Id).arg(p->importStatus);
    EXPECT_EQ(shown.join(' ').toStdString(),
              QString("P0001=%1 P0002=%1 P0003=%2")
                  .arg(int(YdLPTableModel::Imported))
                  .arg(int(YdLPTableModel::ImportFailed))
                  .toStdString())
        << "the refusal shows on the plate it was for";
    EXPECT_TRUE(preview.button("m_pBtnDelete")->isEnabled()) << "the checked row can go again";
    EXPECT_FALSE(toasted(923)) << "a refused plate is no success";
    bool told = false;
    for (const auto &t : toasts)
        told = told || t.text == languageText(3464).arg(2).arg(3);
    EXPECT_TRUE(told) << "how many went in";
}

// The plate list's import and export choosers open in the folder last used
// by any page of the program, and the chosen file's folder becomes it.
TEST_F(PlateListTest, ChoosersOpenInTheProgramsLastFolder)
{
    SimRecorder *r = addRecorder("Gate");
    auto page = openList(r, 0);
    const QString elsewhere = dir.filePath("device list export");
    QDir().mkpath(dir.filePath("plates"));
    struct Case {
        const char *button;
        QString chosen;
    };
    const Case cases[] = {
        {"m_pBtnCSVImport", dir.filePath("plates/in.csv")},
        {"m_pBtnExport", dir.filePath("plates/out.csv")},
    };
    LibraryHooks::get().runDialog = [](QWidget *, const QString &, QWidget *) { return -1; };
    const QString saved = lastUsedFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        lastUsedFolder() = elsewhere; // as another page left it
        QString openedIn = "(not asked)";
        LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &start) {
            openedIn = start;
            return QStringList{c.chosen};
        };
        QTest::mouseClick(page->button(c.button), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(openedIn.toStdString(), elsewhere.toStdString());
        EXPECT_EQ(lastUsedFolder().toStdString(), dir.filePath("plates").toStdString());
    }
    lastUsedFolder() = saved;
}

// A page that answers after the operator went on to the next one lands
// nowhere: the rows on show stay those of the page the box names.
TEST_F(PlateListTest, ALatePageLandsNowhere)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(37, 1)}});
    auto page = openList(r, 18);
    QPushButton *next = nullptr;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->toolTip() == languageText(959))
            next = b;
    ASSERT_NE(next, nullptr);
    const int asked = r->bodies("/API/AI/AddedPlates/GetById").size();
    r->sim.command("http_api", "mode", {{"path", "/API/AI/AddedPlates/GetById"}, {"mode", "auto"}, {"hold", 1.5}});
    QTest::mouseClick(next, Qt::LeftButton); // page 2, answered late
    ASSERT_TRUE(yd::test::waitUntil([&] { return r->bodies("/API/AI/AddedPlates/GetById").size() == asked + 1; }));
    r->sim.command("http_api", "mode", {{"path", "/API/AI/AddedPlates/GetById"}, {"mode", "auto"}});
    QTest::mouseClick(next, Qt::LeftButton); // page 3, answered at once
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->curPage(), 3);
    ASSERT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(page->model()->getPlateInfo(0)->Id, "P0037");
    EXPECT_EQ(page->detailFields().first()->text(), "P0037");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PlateListTest, WithoutTheRightNothingIsWritten)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(2, 1)}});
    auto page = openList(r, 2);
    mayConfigure = false;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        if (auto *form = qobject_cast<ydModifyLPInfoWidget *>(content))
            form->record()->Remark = "changed";
        return qobject_cast<Widget_ConfirmBox *>(content) ? 0 : 1;
    };
    r->sim.command("http_api", "clear");
    check(*page, 0);
    QTest::mouseClick(page->button("m_pBtnDelete"), Qt::LeftButton);
    QTest::mouseClick(page->button("m_pBtnMoveTo"), Qt::LeftButton);
    page->ModifyLPInfo(1);
    page->AddSingerLPInfo();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(r->paths().isEmpty()) << r->paths().join(' ').toStdString();
    EXPECT_TRUE(toasted(1752));

    // A preview sends nothing either, and its rows do not stay "importing".
    ydLPwidget preview(r->device.get(), 1, {}, writeCsv("denied.csv", makePlates(3, 1)), ydLPwidget::CsvPreview);
    ASSERT_EQ(preview.model()->rowCount(), 3);
    ASSERT_TRUE(preview.model()->setData(preview.model()->index(1, 0), 2, Qt::CheckStateRole));
    QTest::mouseClick(preview.button("m_pBtnImport"), Qt::LeftButton);
    QTest::mouseClick(preview.button("m_pBtnImportAll"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(r->paths().isEmpty()) << r->paths().join(' ').toStdString();
    EXPECT_FALSE(preview.importing());
    for (const PlateRecord *p : preview.model()->allPlates())
        EXPECT_EQ(p->importStatus, int(YdLPTableModel::NotImported)) << p->Id.toStdString();
}

} // namespace
