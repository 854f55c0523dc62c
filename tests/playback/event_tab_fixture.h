// The Event tab's fixtures: a row of the simulated recorder and the tab on
// the simulated recorder.

#pragma once

#include "date_text.h"
#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "databasewrap.h"
#include "dialog_base.h"
#include "eventrecordrows.h"
#include "language_text.h"
#include "model_settings.h"
#include "playbackbackupqueue.h"
#include "playbackdownloadevents.h"
#include "playbacktabvideo.h"
#include "playbacktimerows.h"
#include "settingreaders.h"
#include "widget_dialogbase.h"
#include "widget_event_playback.h"
#include "widget_playback.h"
#include "widget_playback_fisheye.h"
#include "widget_playback_video.h"
#include "wrapper_api.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "ydeventdownloadwidget.h"
#include "ydeventplaybackmodel.h"
#include "yditemdata.h"
#include "ydlineedit.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydpbbackuprecordmodel.h"
#include "ydrecordfileindex.h"
#include "ydviews.h"
#include "sspushbutton.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Reads a fixed "yyyy-MM-dd hh:mm:ss" text, so the tables of cases can hold plain strings and
// compare them as times.
inline QDateTime evTime(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

// Builds one recording as the simulated recorder's configuration lists it. The size is in bytes,
// and the record id and disk event id together name the recording when it is locked.
inline QJsonObject eventRow(int ch, const char *begin, const char *end, int type, int recordId, int diskEventId,
                     const char *typeName, bool locked, int size)
{
    return QJsonObject{{"channel", ch},         {"begin", begin},           {"end", end},
                       {"type", type},          {"size", size},             {"record id", recordId},
                       {"disk event id", diskEventId}, {"type name", typeName}, {"lock", locked}};
}

// Starts the simulated recorder, builds the channel tree and puts the tab on top of it. The
// helpers drive the tab through its real buttons and signals, while the toasts and dialog answers
// go through pbEnv.
class EventTabSim : public PlaybackSim {
protected:
    // The tab goes first because it was built on the tree and works with the device, which the
    // base class still holds. The lock time-out is reached through a reference that outlives the
    // tab, so a test that shortened it would otherwise pass its value on to the next one.
    void TearDown() override
    {
        tab.reset();
        Widget_Event_Playback::lockTimeoutSeconds() = 20;
        PlaybackSim::TearDown();
    }
    // Returns false instead of asserting, so a test has to wrap it in ASSERT_TRUE. A test that
    // needs other settings, such as the login mode, makes them in pbEnv before this call.
    bool start(const QJsonArray &records, int channels = 2)
    {
        pbEnv.folder = dir.path();
        otherFaces["http_api"] = QJsonObject();
        loginOverWebApi = true;
        // The recorder lists its rows with record ids, lock and type names.
        QJsonObject extra{{"records", records},
                          {"device_info", QJsonObject{{"ControlBit2", 1 << 7}}},
                          {"download_max_seconds", 600}};
        // The web API face and the login over it have to be set by now, since the device logs in
        // here.
        if (!startDevice(channels, extra))
            return false;
        buildTree();
        tab = std::make_unique<Widget_Event_Playback>(tree.get());
        tab->resize(1160, 771);
        tab->show();
        tab->startEdit()->setDateTime(evTime("2026-12-01 00:00:00"));
        tab->endEdit()->setDateTime(evTime("2026-12-01 23:59:59"));
        // The tests send mouse events and ask isVisible(), and both need a window that is really
        // on the screen.
        return QTest::qWaitForWindowExposed(tab.get());
    }
    // The numbers are those of Qt::CheckState: 2 is checked, 0 is unchecked.
    void check(int n, bool on) { channel(n)->setCheckState(YdCheckRole::EventPlayback, on ? 2 : 0); }
    // The edit takes the day, and its calendar shows that day's month and asks for it.
    static void showMonthOf(YdDateTimeEdit *edit, const char *day)
    {
        edit->setDateTime(evTime(day));
        edit->calendar()->setSelectedDate(evTime(day).date());
        // Emitted by hand so that the request also goes out when the day lies in the month already
        // shown, as with a turn from 1 to 2 December.
        emit edit->monthChanged(evTime(day).date());
    }
    // The queue's one backup ends finished, an H.264 video of about
    // `seconds`.
    static void expectOneFinishedBackup(ydPBBackupRecordModel *m, double seconds)
    {
        // A fatal check in here leaves only this helper. A caller that goes on using the task has
        // to ask HasFatalFailure() afterwards.
        ASSERT_EQ(m->rowCount(), 1);
        ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, 60000));
        EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
        const VideoProbe p = probeVideo(m->task(0)->targetPath);
        EXPECT_EQ(p.codec, "h264");
        EXPECT_NEAR(p.duration, seconds, 1.0);
    }
    // The spy is in place before the act, so a stop emitted during the click itself is counted. It
    // returns at the first stop; a test that wants exactly one needs a spy of its own.
    bool awaitStop(const std::function<void()> &act)
    {
        QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
        act();
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    // True says that the search ended, not that it found rows. A search refused before it starts
    // sends no stop and would cost the full 20 seconds here.
    bool search()
    {
        return awaitStop([&] { QTest::mouseClick(tab->searchButton(), Qt::LeftButton); });
    }
    QJsonObject state() { return sim.command("http_api", "device").value("device").toObject(); }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", QJsonObject{{"set", set}}); }
    void setMode(const QJsonObject &mode)
    {
        // Works on a copy, since the path of the lock request is added to select which answer of
        // the web API changes.
        QJsonObject m = mode;
        m["path"] = "/API/Playback/SearchRecord/Set";
        sim.command("http_api", "mode", m);
    }
    bool lastToastIs(int id) const { return !pbEnv.toasts.isEmpty() && pbEnv.toasts.last().text == languageText(id); }
    // Reads the rows of the current page only; tab->results() holds those of all pages.
    QStringList shown(int column) const
    {
        QStringList out;
        for (int r = 0; r < tab->model()->rowCount(); ++r)
            out << tab->model()->data(tab->model()->index(r, column), Qt::DisplayRole).toString();
        return out;
    }
    bool locked(int row) const { return tab->model()->record(row).locked; }
    void clickButton(int row, int column)
    {
        // visualRect() is in viewport coordinates, so the events go to the viewport and not to the
        // table. The row has to be in view.
        QWidget *viewport = tab->table()->viewport();
        const QPoint p = tab->table()->visualRect(tab->model()->index(row, column)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, p);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    }
    // Runs a click that sends one lock request and waits for its reply.
    bool lockReplied(const std::function<void()> &act, int waitMs = 20000)
    {
        // The spy listens to the device, whose signal also comes when a request times out. The tab
        // may still have to act on it, hence the processEvents() after this call in the tests.
        QSignalSpy replies(device.get(), &DeviceIteminfo::sendSetEventLockState);
        act();
        return waitUntil([&] { return replies.count() > 0; }, waitMs);
    }
    // The backup window answered with the test's folder and the MP4 format.
    void answerBackup()
    {
        // Stays installed until pbEnv.answer is set again. Dialogs of other kinds are turned down
        // with -1.
        pbEnv.answer = [this](QDialog *d) {
            auto *frame = qobject_cast<Dialog_Base *>(d);
            auto *w = frame ? qobject_cast<YdEventDownloadWidget *>(frame->content()) : nullptr;
            if (!w)
                return -1;
            // Emptied first, so the test's folder is the only one to choose.
            w->folderBox()->clear();
            w->folderBox()->addItem(dir.path());
            w->formatButton(2)->setChecked(true);
            w->btnDownLoadOk();
            // An empty result means that the window took no choice, and the dialog then counts as
            // cancelled.
            return w->result().isEmpty() ? -1 : 1;
        };
    }

    std::unique_ptr<Widget_Event_Playback> tab;
};

} // namespace
