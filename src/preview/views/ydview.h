#pragma once
// Saved views and view tour plans in memory. A view is one arrangement of
// the wall: a layout index and, per window, the channel shown there and the
// stream it opens with; a tour plan is an ordered list of views (its tasks)
// that the live page shows one after the other, each for its dwell time.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

// Window index -> {group-channel id, stream code}; iterated in window order.
using ViewChannelMap = QMap<qint64, QPair<quint64, quint64>>;

// A name that a new folder or view may not take (names are unique across the
// whole view tree, whatever the parent).
struct YdNameEntry {
    QString name;
    qint64 parentId = 0;
    bool operator==(const YdNameEntry &o) const { return name == o.name && parentId == o.parentId; }
};
using YdNameList = QList<YdNameEntry>;
bool nameListContains(const YdNameList &list, const QString &name);

// The customer build whose view dialogs and menus carry other titles.
bool altNewPlanTitles();

class YdView : public QObject {
public:
    YdView() = default;
    YdView(const YdView &other);
    YdView &operator=(const YdView &) = delete;

    qint64 ID = 0;
    QString Name;
    int ScreenIndex = 0;
    int Time = 0; // dwell in seconds
    qint64 CruisePlanID = -1;
    ViewChannelMap channels;
    // Names the view editor checks a new tree view name against.
    YdNameList namesInUse;

    // The six stored fields, from another view (names in use stay).
    void copyStored(const YdView &other);
    bool sameStored(const YdView &other) const;
};

class YdCruisePlan : public QObject {
public:
    YdCruisePlan() = default;
    ~YdCruisePlan() override;

    qint64 ID = 0;
    QString Name;
    bool bDefault = false;
    // Owned; the tour order.
    QList<YdView *> views;

    YdView *viewById(qint64 id) const;
    QStringList viewNames(const YdView *except = nullptr) const;
};
