#pragma once
// A node of the shared group/device/channel tree: its type, database
// identity, name, one check state per page that ticks the tree, and its
// children (owned). Groups and channels derive from it.

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QRegExp>
#include <QString>
#include <QStringMatcher>
#include <QVector>

// Item types of the tree.
namespace YdItemType {
enum : int {
    DefaultGroup = 1, // TGroup ID 1: every device hangs below it
    CustomRoot = 2,   // TGroup ID 2 (GroupType 10): the user's channel groups
    Group = 3,        // any other group, including a device's own group
    Channel = 4,      // one TGroupChannel row
    FaceGroup = 5,    // face-group leaf of the face-picture dialogs
    FaceDevice = 6,   // device node above face-group leaves
    Root = 9,         // the invisible root
};
}

// The check states a page keeps on every item, by role (see ydTreeModel).
namespace YdCheckRole {
enum : int {
    Playback = 359,
    FaceSearch = 361,
    ChannelRight = 362,
    RecordConfig = 363,
    RecordSchedule = 365,
    LocalPlayback = 366,
    ImagePlayback = 369,
    ObjectSearch = 370,
    LogSearch = 371,
    Attendance = 372,
    PlaybackQuiet = 373,
    RepeatVisitors = 374,
    HeatMap = 375,
    FaceStatistics = 376,
    CrossCount = 377,
    TagPlayback = 378,
    CustomGroup = 380,
    LicensePlate = 383,
    SmartPlayback = 385,
    AlarmSelectable = 386,
    AlarmSelected = 387,
    EventPlayback = 388,
    Speaker = 390,
    SpeakerCommit = 391,
    Backup = 395,
};
}

class ydItemData;

// The search expression of a tree filter, prepared once for the many names
// one filter pass tests. A literal expression (the search field's) needs no
// expression engine: case-sensitively it is a plain substring search, and
// case-insensitively both sides are case-folded code unit by code unit,
// which is how the expression itself compares, and the item's folded name
// is kept with the item. Patterns holding surrogates or a capital dotted I
// (U+0130), which the expression treats otherwise, and non-literal
// expressions run through the expression as given.
class YdNamePattern {
public:
    YdNamePattern() = default;
    // Implicit: every place that has an expression can pass it.
    YdNamePattern(const QRegExp &exp); // NOLINT(google-explicit-constructor)

    bool holds(const QString &name) const;
    // The same for an item's name(), through its folded copy.
    bool holdsName(const ydItemData &item) const;

    // `text` case-folded code unit by code unit (shares `text` when that
    // changes nothing).
    static QString folded(const QString &text);

private:
    enum class Kind { Everything, Exact, Folded, Expression };
    Kind m_kind = Kind::Everything;
    QStringMatcher m_matcher;
    QRegExp m_exp;
};

class ydGroupData;

// What one filter pass (one pattern, one mode) keeps from item to item: the
// terms a channel's verdict takes from its group, the same for all the
// channels of the group, worked out once for them.
struct YdFilterPass {
    bool haveGroup = false;
    quint64 groupId = 0;
    ydGroupData *group = nullptr;
    bool groupOk = true;      // the group's own conditions, without its name
    int groupNameHolds = -1;  // whether the group's name holds the pattern; -1 not tested yet
};

class ydItemData : public QObject {
    Q_OBJECT
public:
    explicit ydItemData(QObject *parent = nullptr);
    ~ydItemData() override;

    int itemType() const { return m_itemType; }
    void setItemType(int type) { m_itemType = type; }
    virtual quint64 id() const { return m_id; }
    virtual void setId(quint64 id) { m_id = id; }
    virtual QString name() const { return m_name; }
    virtual void setName(const QString &name) { m_name = name; }
    // The text name() returns, read in place (a filter pass reads every
    // item's name; a copy of each costs two atomic count changes). A class
    // that keeps its name elsewhere overrides both.
    virtual const QString &nameText() const { return m_name; }

    QModelIndex modelIndex() const { return m_modelIndex; }
    void setModelIndex(const QModelIndex &index) { m_modelIndex = index; }
    QModelIndex tableIndex() const { return m_tableIndex; }
    void setTableIndex(const QModelIndex &index) { m_tableIndex = index; }
    int tableCheckState() const { return m_tableCheckState; }
    void setTableCheckState(int state) { m_tableCheckState = state; }

    // Children (owned).
    virtual void appendChild(ydItemData *child);
    virtual void setChildren(const QList<ydItemData *> &children);
    virtual void insertChild(ydItemData *child, int row);
    virtual bool takeChild(ydItemData *child);
    virtual bool takeChildAt(int row);
    virtual void removeChildAt(int row);
    virtual QIcon icon(int role);
    virtual QIcon remoteIcon();
    virtual QString textColor() const;
    virtual bool matches(const YdNamePattern &pattern, int mode);
    // The same verdict within a filter pass that walks many items with one
    // pattern and mode.
    virtual bool passMatches(const YdNamePattern &pattern, int mode, YdFilterPass &) { return matches(pattern, mode); }
    // name() case-folded code unit by code unit, made again only when the
    // name changed since the last call (a name is never changed in place
    // while this copy shares it).
    const QString &foldedName() const;
    virtual void setChildIndex(int row, const QModelIndex &index);

    const QList<ydItemData *> &children() const { return m_children; }
    ydItemData *childAt(int row) const { return row >= 0 && row < m_children.size() ? m_children[row] : nullptr; }
    int childCount() const { return m_children.size(); }
    ydItemData *findChild(quint64 id) const;
    // The row of `child` among the children, -1 for an item that is not one.
    // Views ask for the rows of the same items again and again and a device
    // group holds thousands of siblings: the rows are kept with the children
    // and counted again only from where the list last changed.
    int rowOfChild(ydItemData *child) const;
    ydItemData *parentItem() const { return m_parentItem; }
    // Type 3: the offline flag is not 1; type 4: the online marker is set.
    bool isActive() const;

    // The check state of a page role (0 for a role the item does not keep).
    int checkState(int role) const;
    void setCheckState(int role, int state);

    // Cached names of a channel's group and device.
    QString groupName;
    QString deviceName;
    quint64 sortNumber = 0;
    qint64 linkValue = -1;
    int recordScheduleId = -1;
    quint8 sideFlag = 0;
    quint8 speakerReassociation = 0;

signals:
    void infoUpdated();

public slots:
    void updateInfo();
    void updateMode(QVector<int> roles);
    void updateMode();

protected:
    void adopt(ydItemData *child);

    int m_itemType = 1;
    QModelIndex m_modelIndex;
    QModelIndex m_tableIndex;
    quint64 m_id = 0;
    QString m_name = QStringLiteral("init_root");
    int m_tableCheckState = 0;
    QList<ydItemData *> m_children;
    ydItemData *m_parentItem = nullptr;
    QIcon m_icon;

private:
    // Page check states, by role; the alarm selected side starts checked.
    struct States {
        int playback = 0, localPlayback = 0, imagePlayback = 0, tagPlayback = 0, smartPlayback = 0,
            eventPlayback = 0, attendance = 0, repeatVisitors = 0, licensePlate = 0, backup = 0, heatMap = 0,
            crossCount = 0, faceStatistics = 0;
        int faceSearch = 0, objectSearch = 0, logSearch = 0, channelRight = 0, recordConfig = 0,
            recordSchedule = 0, customGroup = 0, alarmSelectable = 0, alarmSelected = 2, speaker = 0,
            speakerCommit = 0;
    } m_states;
    int *stateOf(int role);
    mutable QString m_foldedFrom;
    mutable QString m_folded;
    // The row this item had in its parent's list when it was last counted
    // (checked before use: rows after a change are stale).
    mutable int m_rowHint = -1;
    // The children before this row have their own row as their hint.
    mutable int m_rowsCounted = 0;
    // A change of the list at `row`: the rows from there on may have moved.
    void rowsChangedFrom(int row) { m_rowsCounted = qMin(m_rowsCounted, row); }
};
