/*
 * Copies, compares and searches the in-memory views and tour plans, which hold plain values and
 * need no database.
 */
#include "ydview.h"

#include "previewenv.h"

#include <QStringList>

bool nameListContains(const YdNameList &list, const QString &name)
{
    // Compares the exact name, upper and lower case included, and ignores the parent.
    for (const YdNameEntry &e : list)
        if (e.name == name)
            return true;
    return false;
}

bool altNewPlanTitles()
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/altNewPlanTitle"), false);
}

// QObject can't be copied, so the copy starts with a fresh base and no parent, and its namesInUse
// is empty.
YdView::YdView(const YdView &other) : QObject() { copyStored(other); }

// Must cover the same fields as sameStored(), or a fresh copy could compare as different.
void YdView::copyStored(const YdView &other)
{
    ID = other.ID;
    Name = other.Name;
    ScreenIndex = other.ScreenIndex;
    Time = other.Time;
    CruisePlanID = other.CruisePlanID;
    channels = other.channels;
}

bool YdView::sameStored(const YdView &o) const
{
    return ID == o.ID && Name == o.Name && ScreenIndex == o.ScreenIndex && Time == o.Time &&
           CruisePlanID == o.CruisePlanID && channels == o.channels;
}

YdCruisePlan::~YdCruisePlan() { qDeleteAll(views); }

YdView *YdCruisePlan::viewById(qint64 id) const
{
    for (YdView *v : views)
        if (v->ID == id)
            return v;
    return nullptr;
}

// With except left null, no view is skipped.
QStringList YdCruisePlan::viewNames(const YdView *except) const
{
    QStringList out;
    for (const YdView *v : views)
        if (v != except)
            out << v->Name;
    return out;
}
