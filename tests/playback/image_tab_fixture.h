#pragma once
// The Image tab against the simulated recorder: the record environment that
// hands the SDK road's picture answers to the tab's search object, and the
// fixture with the tab, its search object and the recorder.

#include "crafted_png.h"
#include "image_test_util.h"
#include "playback_fixture.h"

#include "databasewrap.h"
#include "devevents.h"
#include "ydlocalalarmtable.h"
#include "filemanagementwork.h"
#include "ydbasecalendar.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_settings.h"
#include "picplaybackparse.h"
#include "playbackcontrolsenv.h"
#include "widget_dialogbase.h"
#include "widget_playback.h"
#include "widget_playback_image.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydexportfacepicdlg.h"
#include "faceplaybackhooks.h"
#include "playbackfacehooks.h"
#include "ydflowlayout.h"
#include "ydlineedit.h"
#include "ydpicoperateobj.h"
#include "ydpicplaybackwidget.h"
#include "ydpopupdialog.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

namespace imagetabtest {

using namespace playbacktest;
using namespace picplayback;
using yd::test::waitUntil;


// ---- the tab against the simulated recorder ------------------------------------

// The device record's SDK HTTP-client answers of picture playback go to the
// tab's search object, as the program's record environment sends them.
struct PictureRecordEnv : previewtest::TestRecordEnv {
    QPointer<YdPicOperateObj> pictures;
    void picPlaybackReply(QDevDataEvent *event) override
    {
        if (pictures)
            QCoreApplication::sendEvent(pictures, event);
    }
};

class ImageTabSim : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        installFacePlaybackHooks();
        DeviceRecordEnv::install(&picEnv);
        Model_Settings *s = Model_Settings::instance();
        ASSERT_NE(s, nullptr);
        QSettings *store = Model_Settings::qsettings();
        keys = QStringList{QString(s->filePicture.key), QString(s->fileVideo.key)};
        for (const QString &k : keys)
            before << store->value(k);
        store->setValue(s->filePicture.key, dir.file("pic"));
        store->setValue(s->fileVideo.key, dir.file("vid"));
        QDir().mkpath(dir.file("pic"));
        QDir().mkpath(dir.file("vid"));
    }
    void TearDown() override
    {
        tab.reset();
        PlaybackFaceHooks::get() = {};
        Widget_Playback_Image::requestTimeoutSeconds() = 20;
        for (int i = 0; i < keys.size(); ++i)
            Model_Settings::qsettings()->setValue(keys[i], before[i]);
        PlaybackSim::TearDown();
    }
    // A recorder of the web API (or, with `sdk`, of the maker's SDK only)
    // holding `count` pictures per channel on 2026-12-01 from 08:00, one a minute.
    bool start(bool sdk, int count, int channels = 2)
    {
        pbEnv.folder = dir.path();
        QJsonObject extra;
        const QJsonObject store{{"day", "2026-12-01"}, {"channels", QJsonArray{0}}, {"count", count}};
        if (sdk) {
            extra["device_info"] = QJsonObject{{"ControlBitArray0", 1 << 11}};
            extra["pic_generate"] = store;
        } else {
            otherFaces["http_api"] = QJsonObject{{"device", QJsonObject{{"pic_generate", store}}}};
            loginOverWebApi = true;
        }
        if (!startDevice(channels, extra))
            return false;
        picEnv.channels = recEnv.channels;
        if (sdk) {
            if (!waitUntil([&] { return device->m_httpClientSession != nullptr && device->m_supportSnapDownload; }))
                return false;
        } else {
            if (!waitUntil([&] { return device->paramWrap() && device->channelName(0) == "WIFI_CH1"; }))
                return false;
            device->m_supportSnapDownload = true;
        }
        buildTree();
        tab = std::make_unique<Widget_Playback_Image>(tree.get(), nullptr, &pictures);
        picEnv.pictures = &pictures;
        tab->resize(1164, 773);
        tab->show();
        tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
        return QTest::qWaitForWindowExposed(tab.get());
    }
    void check(int n, bool on) { channel(n)->setCheckState(369, on ? 2 : 0); }
    QJsonObject httpState() { return sim.command("http_api", "device").value("device").toObject(); }
    void setHttpMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }
    // The picture page requests the SDK face was sent, as JSON.
    QList<QJsonObject> sdkPageRequests()
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("sdk", "face").value("face_params").toArray()) {
            const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
            if (o.value("msgType").toString() == "PIC_getPicture")
                out << o.value("data").toObject();
        }
        return out;
    }
    // Runs an action and waits until the grid has built a page.
    bool awaitPage(const std::function<void()> &act)
    {
        QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
        act();
        return waitUntil([&] { return built.count() > 0; }, 20000);
    }
    bool awaitStop(const std::function<void()> &act)
    {
        QSignalSpy stops(tab.get(), &Widget_Playback_Image::imgStopDialog);
        act();
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
    QStringList tileTimes() const
    {
        QStringList out;
        for (YdPlayBackImageWidget *t : tab->grid()->tiles())
            out << t->timeText();
        return out;
    }
    bool lastToastIs(int id) const { return !pbEnv.toasts.isEmpty() && pbEnv.toasts.last().text == languageText(id); }
    // Answers the export dialog: folder and picture type, then Start, and
    // waits for the dialog to end itself.
    void exportInto(const QString &folder, const char *extension = "jpg")
    {
        pbEnv.answer = [=](QDialog *d) {
            auto *frame = qobject_cast<Dialog_Base *>(d);
            auto *dlg = frame ? qobject_cast<YdExportFacePicDlg *>(frame->content()) : nullptr;
            if (!dlg)
                return -1;
            QDir().mkpath(folder);
            dlg->setFolder(folder);
            dlg->typeButton(extension)->setChecked(true);
            int result = 0;
            QObject::connect(dlg, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
            QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
            waitUntil([&] { return result != 0; }, 10000);
            exportResult = result;
            exportSuccesses = dlg->successCount();
            return result;
        };
    }
    int exportResult = 0;
    int exportSuccesses = 0;

    PictureRecordEnv picEnv;
    YdPicOperateObj pictures;
    std::unique_ptr<Widget_Playback_Image> tab;
    QStringList keys;
    QList<QVariant> before;
};

} // namespace imagetabtest
