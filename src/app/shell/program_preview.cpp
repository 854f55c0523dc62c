#include "program_preview.h"

#include "logenv.h"
#include "model_servicelocator.h"
#include "previewvideosettingdialog.h"
#include "previewvideosettingenv.h"
#include "ydptzcontrolbarhooks.h"
#include "ydpreviewdevctl.h"
#include "ydchanneldata.h"
#include "ydlog.h"
#include "ydtreemodel.h"

namespace yd::shell {

namespace {

class ProgramVideoSettingEnv : public PreviewVideoSettingEnv {
public:
    void logImageSetting(const ydChannelData *channel) override
    {
        if (channel)
            if (YdLog *log = YdLog::instance())
                log->logImageSetting(logChannelOf(*channel));
    }
    void refreshChannelItem(ydChannelData *channel) override
    {
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel(); tree && channel)
            tree->refreshItem(channel);
    }
};

// The cell tools of the device controls, with the cell menu's image
// settings opening the channel settings panel.
class ProgramCellTools : public YdDevCtlTools {
public:
    void openImageSettings(PreviewVideo *video) override
    {
        if (video)
            openChannelSettings(video);
    }
};

} // namespace

void installProgramPreview()
{
    static ProgramVideoSettingEnv settingEnv;
    PreviewVideoSettingEnv::install(&settingEnv);
    static ProgramCellTools cellTools;
    YdPreviewCellTools::install(&cellTools);
    // The control bar's PTZ button opens one PTZ window per wall.
    static YdPtzControlBarHooks barHooks;
    YdControlBarHooks::install(&barHooks);
}

} // namespace yd::shell
