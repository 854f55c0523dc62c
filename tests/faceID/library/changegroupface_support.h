/*
 * Runs the real editor widget with its collaborators swapped through static makers and hooks, so a
 * test steers it by mouse clicks and grid signals. SetUp keeps the previous grid maker and device
 * source and puts its own in place; TearDown gives them back. Dialogs the editor raises are
 * answered in one hook, chosen by the content's type and by fixture fields that a test sets
 * beforehand. A test creates recorders, opens the editor on one, waits for its requests to drain,
 * then checks the request bodies or the recorder's database.
 */
#pragma once
// The member editor against simulated recorders, as its tests drive it: a
// picture grid that records what it is given, and the fixture with its
// recorders, the editor and the table of devices a save goes to.

#include "bounded_picture.h"
#include "crafted_png.h"
#include "library_support.h"
#include "storedperson_support.h"
#include "text_contrast.h"
#include "widget_dialogbase.h"
#include "ydalarmoutwidget.h"
#include "ydapplytodevicemodel.h"
#include "ydbatchimportpic.h"
#include "ydchangegroupface.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"
#include "ydgroupfacegrid.h"
#include "ydfaceconfigwidget.h"
#include "ydimportdeviceimageinfo.h"
#include "ydpopupdialog.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydrepeatvisitorsfaceimage.h"
#include "ydselectfacegroupdialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include <QBuffer>
#include <QCheckBox>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>

#include <limits>

namespace memberedittest {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// The editor's picture grid as the test sees it: the page it was given, and
// the check boxes and clicks of its tiles.
class TestGrid : public YdGroupFaceGrid {
public:
    using YdGroupFaceGrid::YdGroupFaceGrid;
    void clearPics() override { records.clear(); }
    // Replaces the page instead of adding to it, and emits addPicFinish before returning, so
    // whatever is connected directly runs inside this call.
    void addFacePics(const QList<QJsonObject> &r, const QList<qint64> &, bool manage) override
    {
        records = r;
        managed = manage;
        ++pages;
        emit addPicFinish();
    }
    // Sends one pair of signals for each record; an empty page sends none.
    void setAllChecked(bool checked) override
    {
        for (const QJsonObject &r : records)
            check(r, checked);
    }
    int picCount() const override { return records.size(); }
    void check(const QJsonObject &r, bool on)
    {
        // 2 and 0 are the values of Qt::Checked and Qt::Unchecked. The grid keeps no check state
        // of its own.
        emit selPicObj(on ? 2 : 0, r);
        emit picSelReq(on ? 2 : 0);
    }
    // The index counts within the page last given, so that page must have arrived first.
    void click(int i) { emit showinfo(records.at(i)); }
    void menuMove(int i) { emit MoveToFaceInfoSig(records.at(i)); }
    void menuDelete(int i) { emit DeleteFaceInfoSig(records.at(i)); }

    QList<QJsonObject> records;
    bool managed = false;
    // Counts pages given and is not reset by clearPics, so a reload with the same records still
    // shows.
    int pages = 0;
};

class MemberEditorTest : public LibraryTest {
protected:
    // Each import form that comes up is answered with its add button;
    // `forms` counts them. Other dialogs run as before.
    static void answerImportFormsWithAdd(int *forms)
    {
        // The earlier handler is held by value, since the next statement overwrites the hook it
        // came from. The counter is held by pointer and must outlive the hook.
        auto wrapped = LibraryHooks::get().runDialog;
        LibraryHooks::get().runDialog = [wrapped, forms](QWidget *content, const QString &title, QWidget *parent) {
            auto *form = qobject_cast<ydImportDeviceImageInfo *>(content);
            if (!form)
                return wrapped(content, title, parent);
            ++*forms;
            // Stays -1 unless the click makes the form emit doneRequest.
            int result = -1;
            QObject::connect(form, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
            QTest::mouseClick(form->addButton(), Qt::LeftButton);
            return result;
        };
    }
    void SetUp() override
    {
        LibraryTest::SetUp();
        savedGrid = ydChangeGroupFace::gridMaker();
        ydChangeGroupFace::gridMaker() = [this](QWidget *parent) {
            // The grid belongs to its Qt parent; this pointer only observes the latest one made
            // and must not be used once the editor is gone.
            grid = new TestGrid(parent);
            return grid;
        };
        savedTargets = YdApplyToDeviceModel::deviceSource();
        YdApplyToDeviceModel::deviceSource() = [this] { return devices(); };
        // The editor gets the fixture's own model, so chooseTarget and rowStatus work on the same
        // rows as a save.
        FaceConfigHooks::get().applyToDeviceModel = [this] { return &targets; };
        LibraryHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            // The comma operator counts the question, then answers 0.
            if (qobject_cast<Widget_ConfirmBox *>(content))
                return ++questions, 0;
            if (auto *chooser = qobject_cast<ydBatchImportPic *>(content)) {
                int result = -1;
                QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
                QTest::mouseClick(chooser->button(importSource), Qt::LeftButton);
                return result;
            }
            if (auto *move = qobject_cast<YdSelectFaceGroupDialog *>(content)) {
                move->form().m_pComboxGroup->setCurrentText(moveTarget);
                QTest::mouseClick(move->form().m_pBtnMoveto, Qt::LeftButton);
                // Judged by the chosen group instead of doneRequest: an id of 0 or more gives 1,
                // anything else -1.
                return move->chosenGroupId() >= 0 ? 1 : -1;
            }
            // Unknown dialogs are refused without being shown, so none can block a test.
            return -1;
        };
    }
    void TearDown() override
    {
        // The editor was built on a raw pointer to a recorder's device, so it goes before the base
        // tears down.
        editor.reset();
        ydChangeGroupFace::gridMaker() = savedGrid;
        YdApplyToDeviceModel::deviceSource() = savedTargets;
        LibraryTest::TearDown();
    }
    SimRecorder *recorder(const QString &name, const QJsonArray &groups)
    {
        SimRecorder *r = addRecorder(name);
        r->set({{"ai_face_groups", groups}});
        // The groups are set on the simulator and on the device object alike, so both sides agree
        // without a fetch.
        r->device->m_faceGroups = facegroup::groupMap(groups);
        return r;
    }
    void open(SimRecorder *r, qint64 group)
    {
        editor = std::make_unique<ydChangeGroupFace>(nullptr, r->device.get());
        editor->resize(1226, 900);
        editor->show();
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->SearchFaces(group, editor.get());
    }
    bool settle()
    {
        // True at once when nothing is pending, so call it after the action that sends requests. A
        // device without an HTTP object counts as idle; a timeout gives false.
        return yd::test::waitUntil([&] {
            for (auto &r : recorders)
                if (r->device->m_httpObj && r->device->m_httpObj->pendingCount() != 0)
                    return false;
            return true;
        });
    }
    // `n` small distinct pictures named "<prefix>NN.png".
    QString pictures(const QString &folder, int n, const QString &prefix = "guest")
    {
        const QString path = dir.filePath(folder);
        QDir().mkpath(path);
        for (int i = 0; i < n; ++i) {
            QImage img(24, 24, QImage::Format_RGB32);
            // Red rises and green falls by 4 a picture: number 29 is (116, 139, 90). The channels
            // stay within 0 to 255 up to number 63.
            img.fill(QColor(i * 4, 255 - i * 4, 90));
            EXPECT_TRUE(img.save(QString("%1/%2%3.png").arg(path, prefix).arg(i, 2, 10, QChar('0'))));
        }
        return path;
    }
    // One picture of folder `folder` imported as a face of the open group.
    bool importOneFace(const QString &folder)
    {
        editor->importFolder(pictures(folder, 1, "ann"));
        // Expects exactly one record on the page, so the open group must be empty beforehand.
        return yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000) && settle();
    }
    QList<int> addSizes(SimRecorder *r)
    {
        // One entry for each add request, in order: 30 faces sent 28 at a time give {28, 2}.
        QList<int> out;
        for (const QJsonObject &b : r->bodies("/API/AI/Faces/Add"))
            out << b.value("FaceInfo").toArray().size();
        return out;
    }
    QJsonObject lastBody(SimRecorder *r, const QString &path)
    {
        const QList<QJsonObject> all = r->bodies(path);
        return all.isEmpty() ? QJsonObject() : all.last();
    }
    // Rows of a recorder's face database.
    static QJsonArray query(SimRecorder *r, const QString &sql)
    {
        QProcess p;
        p.start("sqlite3", yd::test::sqliteArgs(r->state().value("device").toObject().value("ai_face_db").toString(),
                                                sql, {"-json"}));
        p.waitForFinished(10000);
        // A failed or timed-out run parses to an empty array, just as a query without rows does.
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }
    static qint64 storeOn(SimRecorder *r, const QJsonObject &person)
    {
        return facepagetest::storePersonOn(r->device.get(), person);
    }
    QString rowStatus(DeviceIteminfo *d)
    {
        // Searches selected rows only; an unselected device and one without a result both give an
        // empty string.
        for (const YdApplyToDeviceEntry *e : targets.getSelectedList())
            if (e->device == d)
                return e->result;
        return QString();
    }
    void chooseTarget(DeviceIteminfo *d)
    {
        for (int row = 0; row < targets.rowCount(); ++row)
            if (targets.entries().at(row)->device == d) {
                // 2 is Qt::Checked, set through the model as a view would do it. A device not in
                // the table changes nothing.
                ASSERT_TRUE(targets.setData(targets.index(row, 0), 2, YdApplyToDeviceModel::kChosenRole));
            }
    }

    std::function<YdGroupFaceGrid *(QWidget *)> savedGrid;
    std::function<QList<DeviceIteminfo *>()> savedTargets;
    YdApplyToDeviceModel targets;
    std::unique_ptr<ydChangeGroupFace> editor;
    TestGrid *grid = nullptr;
    QString moveTarget = "Visitors";
    int importSource = ydBatchImportPic::Folder;
    int questions = 0;
};

// Ids are not positions: "Stranger" stands at index 2 with id 4.
inline const QJsonArray kGroups{QJsonObject{{"Id", 1}, {"Name", "Staff"}, {"EnableChnAlarm", QJsonArray{5}}},
                         QJsonObject{{"Id", 2}, {"Name", "Visitors"}},
                         QJsonObject{{"Id", 4}, {"Name", "Stranger"}}};

} // namespace memberedittest
