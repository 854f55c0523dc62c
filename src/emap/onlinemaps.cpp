#include "onlinemaps.h"

#include "programmodule.h"
#include "ydemap.h"

namespace {
yd::modules::Slot<yd::onlinemaps::Maps> &module()
{
    static yd::modules::Slot<yd::onlinemaps::Maps> slot("libzezonlinemaps.so", yd::onlinemaps::kEntryName,
                                                         "online maps");
    return slot;
}
} // namespace

namespace yd::onlinemaps {

// Out of line, so that the classes' type information lives in the program
// and the module's views are the same classes to the pages.
View::~View() = default;
SearchView::~SearchView() = default;
Maps::~Maps() = default;

Maps *maps(QString *problem)
{
    return module().get(problem);
}

QString pageUrl(int kind)
{
    return kind == YdEmap::OnlineMapSecond ? QStringLiteral("qrc:/png/res/darkgreen/onlineMap/baidu.html")
                                           : QStringLiteral("qrc:/png/res/darkgreen/onlineMap/google.html");
}

QString modulePath()
{
    return module().path();
}

void setModulePath(const QString &path)
{
    module().setPath(path);
}

void setBuiltIn(Maps *maps)
{
    module().setBuiltIn(maps);
}

} // namespace yd::onlinemaps
