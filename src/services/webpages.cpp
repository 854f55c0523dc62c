/*
 * Holds the module slot and the latest hooks in one process-wide state. The hooks are handed over
 * when a module is opened, when a built-in object is installed, and when they are set while either
 * is in use.
 */
#include "webpages.h"

#include "programmodule.h"

namespace {

struct State {
    yd::modules::Slot<yd::webpages::Pages> module{"libzezwebpages.so", yd::webpages::kEntryName, "web windows"};
    yd::webpages::Hooks hooks;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

namespace yd::webpages {

Pages *pages(QString *problem)
{
    State &s = state();
    bool fresh = false;
    Pages *p = s.module.get(problem, &fresh);
    if (fresh)
        p->setHooks(s.hooks);
    return p;
}

void setHooks(const Hooks &hooks)
{
    State &s = state();
    s.hooks = hooks;
    // current() opens nothing, so setting hooks does not load the module.
    if (Pages *p = s.module.current())
        p->setHooks(s.hooks);
}

QString modulePath()
{
    return state().module.path();
}

void setModulePath(const QString &path)
{
    state().module.setPath(path);
}

void setBuiltIn(Pages *pages)
{
    State &s = state();
    s.module.setBuiltIn(pages);
    if (pages)
        pages->setHooks(s.hooks);
}

} // namespace yd::webpages
