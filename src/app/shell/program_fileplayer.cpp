#include "program_fileplayer.h"

#include "localrecordhooks.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "widget_menu_openvideo.h"

#include <QWidget>

namespace {
// The shared customer switch that offers the fisheye button of the players.
constexpr int kProfileFisheyeButton = 136;
} // namespace

void showFilePlayer(const QString &path)
{
    FilePlayerOptions options;
    if (Model_Settings *s = Model_Settings::instance())
        options.fisheyeButton = s->hasCustomerProfileFlag(kProfileFisheyeButton);
    openFileInPlayer(path, qobject_cast<QWidget *>(Model_ServiceLocator::mainWindow()), options);
}

void installFilePlayer()
{
    // A page's "open" always names a file; without one there is nothing to show.
    LocalRecordHooks::get().openVideoFile = [](const QString &path) {
        if (!path.isEmpty())
            showFilePlayer(path);
    };
}
