#pragma once
// The face list of the face library page: one row per face record of the
// current face group (check box and row number, name, ID code, phone, and
// the edit and delete buttons of the row), and the delegate that draws the
// check boxes and buttons and turns clicks into checks and row requests.
// One model serves the program; the library page owns what it shows.

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>

#include <memory>

class SSPushButton;

class YdFaceConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column 0: whether the row is checked.
    static constexpr int kCheckRole = 2304;
    enum Column { CheckColumn = 0, NameColumn = 1, IdCodeColumn = 2, PhoneColumn = 3, ButtonColumn = 4 };

    explicit YdFaceConfigModel(QObject *parent = nullptr);
    ~YdFaceConfigModel() override;

    // Replaces the rows with copies of `records`, in their order. The checked
    // rows stay as they are: the owner clears them when it reloads.
    void setDataList(const QList<QJsonObject> &records);
    QList<int> checkedRows() const { return m_checked; }
    void clearCheckedRows() { m_checked.clear(); }
    // The record of a row (empty outside the rows).
    QJsonObject record(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // 0 no row checked, 1 some, 2 all.
    void checkStateToHeaderView(int state);

public slots:
    void headerViewStateToTable(int state);

private:
    QList<QJsonObject *> m_rows; // owned copies
    QStringList m_headers;
    QList<int> m_checked; // in the order they were checked
};

class YdFaceConfigDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 25;
    static constexpr int kSpacing = 5;
    static constexpr int kCheckIconSize = 14;
    enum Button { EditButton = 0, DeleteButton = 1 };

    explicit YdFaceConfigDelegate(QObject *parent = nullptr);
    ~YdFaceConfigDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The square of button `i` inside a button cell.
    static QRect buttonRect(const QRect &cell, int i);
    // Where the row number stands beside the check box.
    static QRect numberRect(const QRect &checkBox);
    // -1 none, 0 hover, 1 pressed.
    int pressState() const { return m_pressState; }

signals:
    void EditInfo(int row);
    void DelInfo(int row);

private:
    bool buttonEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);

    QPoint m_mousePos;
    std::unique_ptr<SSPushButton> m_editButton; // only style sources of the drawing
    std::unique_ptr<SSPushButton> m_deleteButton;
    int m_pressState = -1;
    bool m_eventResult = false;
};
