#pragma once
// Delegates of small settings tables: the PTZ preset table (name and dwell
// time editors and three painted buttons per row), the PTZ tour table (a
// combo box in every cell) and the hot-key table (the hot-key line edit).

#include <QJsonObject>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

class SSPushButton;

// The whole numbers of a device's {"min", "max"} range as texts (each
// followed by `suffix`), from "min" up and at most kMaxRangeEntries of them:
// a device that names an absurd range cannot fill a list with millions of
// entries or count past the top of int.
constexpr int kMaxRangeEntries = 3600;
QStringList rangeEntryTexts(int min, int max, const QString &suffix = QString());

class presetCruiseDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { NameColumn = 1, TimeColumn = 2, ButtonColumn = 3 };
    explicit presetCruiseDelegate(QObject *parent = nullptr);
    ~presetCruiseDelegate() override;

    // Rectangle of button 0 (call), 1 (add) or 2 (delete) in a cell.
    static QRect buttonRect(const QRect &cell, int button);
    static QString buttonTip(int button);
    // The preset's name and dwell time of a row (15 s when the row has none).
    static QString presetName(const QAbstractItemModel *model, int row);
    static int presetTime(const QAbstractItemModel *model, int row);

    int hoverState() const { return m_hoverState; }
    QPoint lastMousePos() const { return m_lastPos; }
    // State the button i of the cell is painted with (State_MouseOver,
    // State_Sunken or neither), from the last mouse event.
    QStyle::State buttonState(const QRect &cell, int button) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void callPoint(int row, const QString &name, int time);
    void addPoint(int row, const QString &name, int time);
    void deletePoint(int row, const QString &name, int time);
    void renamePoint(int row, const QString &name, int time);
    void changeCruiseTime(int row, const QString &name, int time);

private:
    int buttonAt(const QRect &cell, const QPoint &pos) const;

    SSPushButton *m_buttons[3] = {}; // call, add, delete
    QPoint m_lastPos;
    bool m_eventResult = false;
    int m_hoverState = -1;
};

class presetTourDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1 };
    explicit presetTourDelegate(QObject *parent = nullptr);

    void setIntervalRange(const QJsonObject &range) { m_interval = range; }
    void setSpeedRange(const QJsonObject &range) { m_speed = range; }
    void setPresets(const std::vector<QJsonObject> &presets) { m_presets = presets; }
    // The preset a new point's editor shows while the point has none (-1).
    void setDefaultPresetNo(int no) { m_default = no; }
    int defaultPresetNo() const { return m_default; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QJsonObject m_interval;
    QJsonObject m_speed;
    std::vector<QJsonObject> m_presets;
    int m_default = 0;
};

class HotkeyItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HotkeyItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void ModifyHotReq(int nRow, int nIndex);
};
