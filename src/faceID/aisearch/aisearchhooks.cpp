/*
 * Serves the AI search pages from one process-wide set of hooks. Each hook is looked up at the
 * moment of the call, so one installed after a page was built still takes effect.
 */
#include "aisearchhooks.h"

#include "deviceapienv.h"
#include "faceoperateobj.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydtreemodel.h"

#include <QSettings>

AiSearchHooks &AiSearchHooks::get()
{
    static AiSearchHooks hooks;
    return hooks;
}

void AiSearchHooks::showToast(const QString &text)
{
    if (get().toast) {
        get().toast(text);
        return;
    }
    if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
        toasts->showMessage(text, false, 0, false, 3000, true);
}

void AiSearchHooks::busy(QWidget *anchor, int seconds)
{
    if (get().showBusy)
        get().showBusy(anchor, seconds);
}

void AiSearchHooks::idle()
{
    if (get().hideBusy)
        get().hideBusy();
}

ydTreeModel *AiSearchHooks::tree()
{
    return get().treeModel ? get().treeModel() : ydTreeModel::instance();
}

FaceOperateObj *AiSearchHooks::applicationHub()
{
    if (get().appHub)
        return get().appHub();
    DeviceApiEnv *env = DeviceApiEnv::instance();
    // Null without an environment or when its hub is of another class, so callers have to test the
    // result.
    return env ? dynamic_cast<FaceOperateObj *>(env->globalAiHub()) : nullptr;
}

AiSearchSwitches &AiSearchSwitches::get()
{
    static AiSearchSwitches switches;
    return switches;
}

bool aiSearchPersian()
{
    QSettings *s = Model_Settings::qsettings();
    // A missing setting reads as 1, and a missing settings store gives false as well.
    return s && s->value(QStringLiteral("function-customize/LanguageCurrent"), 1).toInt() == kPersianLanguage;
}
