#include "program_config.h"

#include "configenv.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "mailsettingsstore.h"
#include "model_servicelocator.h"
#include "widget_config.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {

class ProgramConfigEnv final : public ConfigEnv {
public:
    const YdDevParamWrap *deviceLoginAbilities() const override
    {
        const DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
        return d ? d->paramWrap() : nullptr;
    }
    void showWaiting(QWidget *anchor, int seconds) override
    {
        Model_ServiceLocator::waitingDialog()->showWaiting(anchor, seconds);
    }
    void hideWaiting() override { Model_ServiceLocator::waitingDialog()->hideWaiting(); }
};

} // namespace

void installProgramConfig()
{
    static ProgramConfigEnv env;
    ConfigEnv::install(&env);
}

QWidget *makeConfigPage(QWidget *parent)
{
    auto *page = new Widget_Config;
    page->setParent(parent);
    return page;
}

} // namespace yd::shell
