#include "webengine_start.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>

#include <unistd.h>

namespace {
constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kNoGpu[] = "--disable-gpu";
constexpr char kNoSandbox[] = "--no-sandbox";
constexpr char kHelperName[] = "QtWebEngineProcess";

// A switch is there as itself or with a value ("--switch=value").
bool hasSwitch(const QList<QByteArray> &switches, const QByteArray &name)
{
    for (const QByteArray &s : switches)
        if (s == name || s.startsWith(name + '='))
            return true;
    return false;
}
} // namespace

namespace webengine {

QByteArray chromiumFlags(const QByteArray &existing, bool root)
{
    QList<QByteArray> switches = existing.simplified().split(' ');
    switches.removeAll(QByteArray());
    const auto add = [&switches](const QByteArray &name) {
        if (!hasSwitch(switches, name))
            switches << name;
    };
    add(kNoGpu);
    if (root)
        add(kNoSandbox);
    return switches.join(' ');
}

bool prepareChromiumFlags()
{
    const bool root = ::geteuid() == 0;
    const QByteArray before = qgetenv(kFlagsVariable);
    const QByteArray after = chromiumFlags(before, root);
    if (after != before)
        qputenv(kFlagsVariable, after);
    // As Chromium's own programs do when run as root, the log says so.
    if (root)
        qWarning("running as root: the web engine starts without its sandbox (%s)", kNoSandbox);
    return root;
}

QString startProblem()
{
    // The places the engine itself looks in, in its order: the variable
    // alone when it is set, else beside the program, else Qt's helper folder.
    QStringList places;
    const QString fromVariable = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromVariable.isEmpty()) {
        places << fromVariable;
    } else {
        if (QCoreApplication::instance())
            places << QCoreApplication::applicationDirPath() + '/' + kHelperName;
        places << QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath) + '/' + kHelperName;
    }
    for (const QString &p : qAsConst(places)) {
        const QFileInfo f(p);
        if (f.isFile() && f.isExecutable())
            return QString();
    }
    return QStringLiteral("%1 not found: %2").arg(QLatin1String(kHelperName), places.join(QStringLiteral(", ")));
}

} // namespace webengine
