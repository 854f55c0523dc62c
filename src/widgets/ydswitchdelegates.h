#pragma once
// Table cells that hold an on/off switch as a persistent editor: the arming
// table, the face configuration table (switches of one recognition model
// stay together) and the face and plate group tables (lamp, name, delete and
// edit buttons, switch). Every switch change is written into the model by
// the delegate itself and also reported by setModelDatesig.

#include <QHash>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

class QPushButton;
class SSPushButton;
class YdAlarmConfigBtn;

// What the switch delegates share: the switches they created (alive ones
// only), the cell each edits and the write-back of a switch into its cell.
class YdSwitchCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit YdSwitchCellDelegate(QObject *parent = nullptr);

    const QList<YdAlarmConfigBtn *> &switches() const { return m_switches; }

public slots:
    void setModelDateslot(bool index);
    void setAutoSelectmodel(bool check);

signals:
    void setModelDatesig(YdAlarmConfigBtn *btn);

protected:
    YdAlarmConfigBtn *makeSwitch(QWidget *parent, const QModelIndex &index) const;
    // Writes the switch's status into its cell unless the cell holds it.
    void writeBack(YdAlarmConfigBtn *btn);
    virtual QVariant switchValue(bool on) const = 0;
    virtual int switchRole() const = 0;
    // After the report and the write-back of a switch change.
    virtual void afterChange(YdAlarmConfigBtn *) {}
    // True while the delegate writes a cell: the view then hands the cell
    // back to its editor, which must not report it again.
    bool syncing() const { return m_syncing; }

private:
    mutable QList<YdAlarmConfigBtn *> m_switches;
    mutable QHash<YdAlarmConfigBtn *, QPersistentModelIndex> m_cells;
    bool m_syncing = false;
};

class ydArmingDelegate : public YdSwitchCellDelegate {
    Q_OBJECT
public:
    enum { SwitchColumn = 3, SwitchRole = Qt::UserRole + 1 };
    explicit ydArmingDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QVariant switchValue(bool on) const override { return on ? 1 : 0; }
    int switchRole() const override { return SwitchRole; }
};

class ydFaceConfigurationDelegate : public YdSwitchCellDelegate {
    Q_OBJECT
public:
    enum { SwitchColumn = 3, SwitchRole = Qt::UserRole + 1 };
    explicit ydFaceConfigurationDelegate(QObject *parent = nullptr);

    // The recognition model of each switch's channel, by position
    // ("face_recognition" of the page's channel entries).
    void setGroupKeys(const QList<QJsonObject> &channels);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QVariant switchValue(bool on) const override { return on; }
    int switchRole() const override { return SwitchRole; }
    void afterChange(YdAlarmConfigBtn *btn) override;
};

class YdFaceGroupsDelegate : public YdSwitchCellDelegate {
    Q_OBJECT
public:
    enum Column { LampColumn = 0, NameColumn = 1, DeleteColumn = 2, EditColumn = 3, SwitchColumn = 4 };
    enum Role {
        LampRole = Qt::UserRole + 1024,
        DeletableRole = Qt::UserRole + 1025,
        EditHiddenRole = Qt::UserRole + 1026,
        SwitchRole = Qt::UserRole + 1027,
        GroupIdRole = Qt::UserRole + 1028,
    };
    explicit YdFaceGroupsDelegate(QObject *parent = nullptr);
    ~YdFaceGroupsDelegate() override;

    static QRect buttonRect(const QRect &cell);
    int hoverState() const { return m_hoverState; }
    // Style sheet the lamp was last painted with.
    QString lampStyle() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void DeleteGroupFace(int groupId);
    void EditFGroupFace(int groupId, const QString &name);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QVariant switchValue(bool on) const override { return on; }
    int switchRole() const override { return SwitchRole; }

private:
    QPushButton *m_lamp = nullptr;
    SSPushButton *m_delete = nullptr;
    SSPushButton *m_edit = nullptr;
    int m_hoverState = -1;
    QPoint m_lastPos;
    bool m_eventResult = false;
};
