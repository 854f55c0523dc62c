#pragma once
// Delegates that paint a check box from an item-data role of their own and
// toggle it by mouse through the model, the delegate that only paints without
// a focus frame, and the header view with check boxes in chosen sections.

#include <QHeaderView>
#include <QMap>
#include <QStyledItemDelegate>

class QCheckBox;
class SSPushButton;

// Paints the cell from a copy of the option without the focus frame.
void paintWithoutFocus(const QStyledItemDelegate *delegate, QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index);

// Whether an event is a mouse press, release, move or double click.
bool isMouseEvent(const QEvent *e);

// The check indicator of a cell, for an option already prepared by the
// delegate's initStyleOption (style of the option's widget, else the
// application's).
QRect checkIndicatorRect(const QStyleOptionViewItem &prepared);

// A check box kept in `checkRole` of the model (0, 1, 2; "UnShowCheckBox"
// for none). Strict delegates toggle only with a checkable, enabled cell of an
// enabled view; lenient ones consult only the model's flags.
class YdRoleCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    YdRoleCheckDelegate(int checkRole, bool strict, QObject *parent);

    int checkRole() const { return m_role; }
    // Rectangle of the check indicator in the cell of `option`.
    QRect checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // Writes the new state; the result is editorEvent's.
    virtual bool commitState(QAbstractItemModel *model, const QModelIndex &index, int state);
    // Whether an invalid index is painted at all.
    bool m_paintInvalid = true;

private:
    int m_role;
    bool m_strict;
};

class YdAlarmConfigDelege : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    // kind 0 local record schedules, 2 custom channel groups, 5 the cameras
    // of the speaker association.
    YdAlarmConfigDelege(int kind, QObject *parent = nullptr);
    int kind() const { return m_kind; }
    static int roleOfKind(int kind);

signals:
    void UpDatascheduleView();
    void UpDateCustomGroupView();
    void UpdateSpeakerSelected(const QModelIndex &source, Qt::CheckState state);

protected:
    bool commitState(QAbstractItemModel *model, const QModelIndex &index, int state) override;

private:
    int m_kind;
};

class YdChannelRightDelega : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    YdChannelRightDelega();

signals:
    void UpdataRightTree();

protected:
    bool commitState(QAbstractItemModel *model, const QModelIndex &index, int state) override;
};

class YdFaceStatisticsDelegate : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    explicit YdFaceStatisticsDelegate(QObject *parent = nullptr);
};

class ydCrossDelegate : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    explicit ydCrossDelegate(QObject *parent = nullptr);
};

class YdHeatMapDelegate : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    explicit YdHeatMapDelegate(QObject *parent = nullptr);
};

// A row check box in `column` (0 unless told) whose state lives in
// `checkRole` (a bool, or Qt::CheckStateRole with 0 and 2), toggled through
// the model by a press on the indicator.
class YdRowCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    YdRowCheckDelegate(int checkRole, QObject *parent, int column = 0);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // True when the press toggled the row check.
    bool toggleRowCheck(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                        const QModelIndex &index, bool leftOnly, bool needsCheckableFlag = true);
    // Draws a picture button with the hover or pressed look of `pressState`
    // when `hovered`.
    static void drawButton(QPainter *painter, const QRect &rect, SSPushButton *button, int pressState, bool hovered);
    static SSPushButton *makeButton(const char *picture, int slice = 20);

private:
    int m_role;
    int m_column;
};

// The channel trees of the map pages: each item's icon is the channel tree's
// map icon (role 368: a pixmap, colour, icon or image), which differs for
// channels already placed on a map; no focus frame.
class YdEmapModelDelege : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit YdEmapModelDelege(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class YdCustomHeaderView : public QHeaderView {
    Q_OBJECT
public:
    struct Section {
        int state = 0;
        QString caption;
    };
    YdCustomHeaderView(const QMap<int, Section> &sections, Qt::Orientation orientation, QWidget *parent = nullptr);
    ~YdCustomHeaderView() override;

    int sectionCheckState(int section) const;
    QRect checkBoxRect(int section) const;

public slots:
    void onCheckStateChangeToCustomTable(Qt::CheckState state, int index);

signals:
    void checkStateCustomChange(bool state, int index);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QMap<int, Section> m_sections;
    QCheckBox *m_box = nullptr;
};
