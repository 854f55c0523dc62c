#pragma once
// The channel table of the group page: the channels under the group or
// device the operator clicked, with their online and record icons and an
// edit button that opens the channel's camera-shape dialog. The rows are
// channel items of the tree; the table never owns them, and a channel item
// that goes leaves the table first.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>

class QCheckBox;
class QPushButton;
class SSPushButton;
class ydChannelData;
class TableViewSortProxy;

class ydDevTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles of the icon columns.
    enum { OnlineRole = Qt::UserRole + 1, StatusRole = Qt::UserRole + 2 };

    // The one model, made on first use; null once destroyed.
    static ydDevTableModel *instance();
    // Destroys the one model (program exit).
    static void destroyInstance();
    ~ydDevTableModel() override;

    TableViewSortProxy *createProxy();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(const QList<ydChannelData *> &rows);
    const QList<ydChannelData *> &rows() const { return m_rows; }
    ydChannelData *channelAt(int row) const { return m_rows.value(row); }
    ydChannelData *itemAt(const QModelIndex &proxyIndex) const;
    void removeChannel(ydChannelData *channel);

private:
    explicit ydDevTableModel(QObject *parent = nullptr);

    TableViewSortProxy *m_proxy = nullptr;
    QStringList m_headers;
    QList<ydChannelData *> m_rows;
};

// Emits the wish to sort and leaves the order to whoever listens.
class TableViewSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void sendSortSig(int column, Qt::SortOrder order);
};

// A table that tracks the row under the pointer and repaints it.
class TableView : public QTableView {
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);
    int hoveredRow() const { return m_hoveredRow; }

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void setHoveredRow(int row);
    void repaintRow(int row);
    int m_hoveredRow = -1;
};

class CheckBoxHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~CheckBoxHeaderView() override;

private:
    QCheckBox *m_box;
};

class CheckBoxTableView : public TableView {
    Q_OBJECT
public:
    explicit CheckBoxTableView(QWidget *parent = nullptr);
    CheckBoxHeaderView *checkHeader() const { return m_header; }

public slots:
    void sortByColumnRes(int col);
    void ShowCurrentChannel(QList<ydChannelData *> m_chns);

private:
    CheckBoxHeaderView *m_header;
};

class ModelTablePushbuttonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 20;

    ModelTablePushbuttonDelegate(int checkColumn, QObject *parent = nullptr);
    ~ModelTablePushbuttonDelegate() override;

    // The edit button of a cell of column 6.
    static QRect buttonRect(const QRect &cell);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void ModifyChnRow(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QIcon m_offline, m_online, m_recordEmpty, m_record;
    QPushButton *m_iconButton;
    SSPushButton *m_editButton;
    int m_mouseState = -1;
    QPoint m_mousePos;
    bool m_consumed = false;
};

// Binds a channel table view to the shared channel table model through
// `proxy`. `flag` and `value` are kept for the callers that pass them.
void setupChannelTable(CheckBoxTableView *view, TableViewSortProxy *proxy, int checkColumn, bool flag, int value);
