#include "faceplaybackhooks.h"

#include "playbackfacehooks.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceplaybackwidget.h"

namespace {
// The export dialog's kinds of the Image tab: device pictures, local files.
constexpr int kExportDevicePictures = 2;
constexpr int kExportLocalPictures = 4;
} // namespace

void installFacePlaybackHooks()
{
    PlaybackFaceHooks &h = PlaybackFaceHooks::get();
    h.exportPictures = [](const QList<QJsonObject> &pictures) -> QWidget * {
        auto *dlg = new YdExportFacePicDlg(pictures);
        dlg->setExportType(kExportDevicePictures);
        return dlg;
    };
    h.exportFiles = [](const QStringList &files) -> QWidget * {
        auto *dlg = new YdExportFacePicDlg(files);
        dlg->setExportType(kExportLocalPictures);
        return dlg;
    };
    h.eventPane = [](QWidget *parent) -> YdEventPlaybackPane * { return new YdFacePlaybackWidget(parent); };
}
