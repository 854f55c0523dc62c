#pragma once
// The crowd-control setup tables: the channel and group delegates with their
// spin box and time editors, and the two headers whose drop-down marks set a
// whole column at once.

#include <QHeaderView>
#include <QMap>
#include <QPoint>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimeEdit>

class QCheckBox;
class QMenu;
class SSPushButton;
class ydPopMenuWidget;

class ydsenceSpinBox : public QSpinBox {
    Q_OBJECT
public:
    ydsenceSpinBox(QWidget *parent, int row);
    int row() const { return m_row; }

private:
    int m_row;
};

class ydTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit ydTimeEdit(QWidget *parent = nullptr);
    int row = 0;
    int column = 0;
};

// What the two scene delegates share: the settings button and check box
// they paint with, the press state and the last mouse position.
class ydSceneDelegateBase : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { ActiveRole = Qt::UserRole + 1, ValueRole = Qt::UserRole + 2 };
    ydSceneDelegateBase();
    ~ydSceneDelegateBase() override;

    static QRect buttonRect(const QRect &cell);
    static QRect checkRect(const QRect &cell);
    int pressState() const { return m_pressState; }
    // How the button of a cell is drawn now.
    QStyle::State buttonState(const QRect &cell, bool active) const;
    // The picture a button shows for its state.
    static QIcon buttonIcon(const QString &name, QStyle::State state);

protected:
    void paintBase(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintButton(QPainter *painter, const QRect &cell, bool active, const QString &icon = QString()) const;
    void paintCheck(QPainter *painter, const QRect &cell, QStyle::State state) const;
    // Hover, press and release of a button cell; true when the release
    // clicked the button.
    bool handleButton(QEvent *event, const QRect &cell, bool active);
    void centre(QWidget *editor, const QRect &cell) const;

    QPoint m_lastPos;

private:
    SSPushButton *m_setting = nullptr;
    QCheckBox *m_checkBox = nullptr;
    int m_pressState = -1;
};

class ydSceneChannelDelegate : public ydSceneDelegateBase {
    Q_OBJECT
public:
    ydSceneChannelDelegate() = default;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    void qspinBoxChange(int index);

signals:
    void channelCCSetupSig(int ch);
    void channelCCAlarmSig(int ch);
    void getspin(int row, int statevalue);
};

class ydSceneGroupDelegate : public ydSceneDelegateBase {
    Q_OBJECT
public:
    ydSceneGroupDelegate() = default;

    static QRect pictureRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    void qspinBoxChange(int index);
    void qtimeeditChange(const QTime &time);
    void qcomboboxChange(const QString &text);

signals:
    void groupAddCamera(int row, QPoint pos);
    void groupAlarmSetup(int row);
    void getspin(int row, int statevalue);
    void gettimeedit(const QString &time, int row, int column);
    void getcombobox(const QString &type, int row);
};

// A header whose menu sections carry a drop-down mark; a press on the mark
// runs the section's menu.
class YdMenuHeaderView : public QHeaderView {
    Q_OBJECT
public:
    YdMenuHeaderView(const QStringList &titles, Qt::Orientation orientation, QWidget *parent);

    QStringList titles() const { return m_titles; }
    // The drop-down mark of a menu section, empty before its first paint.
    QRect hotSpot(int section) const { return m_hotSpots.value(section); }
    QMenu *menuOf(int section) const { return m_menus.value(section); }

protected:
    void addMenu(int section, QMenu *menu) { m_menus.insert(section, menu); }
    // Whether a section's title leaves room for the mark (menu sections do).
    virtual bool titleLeavesRoom(int section) const { return m_menus.contains(section); }
    // Runs before a section's menu opens.
    virtual void beforeMenu(int) {}
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QStringList m_titles;
    QMap<int, QMenu *> m_menus;
    mutable QMap<int, QRect> m_hotSpots;
};

class sceneChannelHeaderView : public YdMenuHeaderView {
    Q_OBJECT
public:
    sceneChannelHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    void changeEnableStateSig(bool enabled);
};

class sceneGroupHeaderView : public YdMenuHeaderView {
    Q_OBJECT
public:
    sceneGroupHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    void changeEnableStateSig(bool enabled);
    void changeTypeSig(const QString &type);
};
