#include "webpages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>

namespace {

constexpr char kModuleFile[] = "libzezwebpages.so";

struct State {
    QString path;
    yd::webpages::Hooks hooks;
    yd::webpages::Pages *builtIn = nullptr;
    yd::webpages::Pages *opened = nullptr;
    // Why the last attempt failed; each later call tries again, so that a
    // module put in place meanwhile is found.
    QString problem;
};

State &state()
{
    static State s;
    return s;
}

yd::webpages::Pages *openModule(QString *problem)
{
    State &s = state();
    const QString path = yd::webpages::modulePath();
    if (!QFileInfo(path).isFile()) {
        *problem = QStringLiteral("%1 not found").arg(path);
        return nullptr;
    }
    // Every symbol is bound as it opens: one the program lacks is a clean
    // refusal here, not a crash at its first call. The library stays loaded
    // for the rest of the process (its windows' classes live in it).
    QLibrary lib(path);
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib.load()) {
        *problem = lib.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<yd::webpages::Entry>(lib.resolve(yd::webpages::kEntryName));
    yd::webpages::Pages *pages = entry ? entry() : nullptr;
    if (!pages) {
        *problem = QStringLiteral("%1 has no %2").arg(path, QLatin1String(yd::webpages::kEntryName));
        return nullptr;
    }
    s.opened = pages;
    return pages;
}

} // namespace

namespace yd::webpages {

Pages *pages(QString *problem)
{
    State &s = state();
    Pages *p = s.builtIn ? s.builtIn : s.opened;
    if (!p) {
        QString why;
        p = openModule(&why);
        if (p) {
            p->setHooks(s.hooks);
        } else if (why != s.problem) {
            qWarning().noquote() << "the web windows cannot be opened:" << why;
        }
        s.problem = why;
    }
    if (problem)
        *problem = p ? QString() : s.problem;
    return p;
}

void setHooks(const Hooks &hooks)
{
    State &s = state();
    s.hooks = hooks;
    if (Pages *p = s.builtIn ? s.builtIn : s.opened)
        p->setHooks(s.hooks);
}

QString modulePath()
{
    const State &s = state();
    if (!s.path.isEmpty())
        return s.path;
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return dir + '/' + QLatin1String(kModuleFile);
}

void setModulePath(const QString &path)
{
    state().path = path;
}

void setBuiltIn(Pages *pages)
{
    State &s = state();
    s.builtIn = pages;
    if (pages)
        pages->setHooks(s.hooks);
}

} // namespace yd::webpages
