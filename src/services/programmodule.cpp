#include "programmodule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace yd::modules {

QFunctionPointer openEntry(const QString &path, const char *entry, QString *problem)
{
    if (!QFileInfo(path).isFile()) {
        *problem = QStringLiteral("%1 not found").arg(path);
        return nullptr;
    }
    // Every symbol is bound as it opens: one the program lacks is a clean
    // refusal here, not a crash at its first call.
    QLibrary lib(path);
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib.load()) {
        *problem = lib.errorString();
        return nullptr;
    }
    QFunctionPointer f = lib.resolve(entry);
    if (!f)
        *problem = QStringLiteral("%1 has no %2").arg(path, QLatin1String(entry));
    return f;
}

QString besideProgram(const QString &file)
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return dir + '/' + file;
}

} // namespace yd::modules
