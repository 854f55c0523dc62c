#include "program_preview.h"

#include "logenv.h"
#include "model_servicelocator.h"
#include "previewvideosettingenv.h"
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

} // namespace

void installProgramPreview()
{
    static ProgramVideoSettingEnv settingEnv;
    PreviewVideoSettingEnv::install(&settingEnv);
}

} // namespace yd::shell
