#include "ydpreviewpage.h"

#include "model_settings.h"
#include "ydscreenlayoutfile.h"
#include "ydvideoscreenlayout.h"

#include <QDebug>
#include <QFileInfo>

void YdPreviewPage::suspendOrResume(bool suspend)
{
    if (suspend) {
        YdPreview::setSoundSuspended(true);
        YdPreview::suspendOrResume(true);
    } else {
        YdPreview::suspendOrResume(false);
        YdPreview::setSoundSuspended(false);
    }
}

void YdPreviewPage::pageClosing()
{
    YdPreview::setSoundSuspended(true);
}

namespace yd::shell {

void loadCustomScreenLayouts()
{
    // The manager logs the file's problems itself; no file yet (the editor
    // never saved one) is no problem.
    const QString path = YdScreenLayoutFile::pathBesideSettings(Model_Settings::userIniPath());
    if (!QFileInfo::exists(path))
        return;
    // Read through the editor's registry: the editor opened later shows the
    // same records the wall uses, and its saves reach the wall.
    const int applied = YdVideoScreenLayoutManager::instance()->readEditorLayoutFile();
    if (applied > 0)
        qInfo() << "custom screen layouts:" << applied << "from" << path;
}

} // namespace yd::shell
