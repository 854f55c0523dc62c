/*
 * Splits the work so that a delegate remembers the mouse between two calls from the view:
 * editorEvent writes the position and press state, and the const paint only reads them. The
 * button-column base class holds that logic once, and its subclasses supply rectangles, the
 * reaction to a click and, where needed, a different hover. The holiday and leave-type delegates
 * carry their own copy because they identify rows differently or manage a name editor. Delegates
 * change nothing but check marks and edited names themselves; other actions leave as signals.
 */
#pragma once
// Delegates of the attendance tables: the holiday and leave-type tables with
// their row check boxes and edit buttons, the leave-type list, and the
// personnel, fill-check and record-calculation tables with their buttons.

#include "ydcheckdelegates.h"

#include <QPoint>
#include <QStyledItemDelegate>

class SSPushButton;

class YdHolidaySetupDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    // Column that holds the edit button; the other columns get no button.
    enum { EditColumn = 6 };
    explicit YdHolidaySetupDelegate(QObject *parent = nullptr);
    ~YdHolidaySetupDelegate() override;
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // Carries the text shown in column 1 of the clicked row, not a row number.
    void modifyHoliday(const QString &name);

private:
    SSPushButton *m_edit = nullptr;
    // -1 is idle, 0 is the pointer over a button, 1 is the left button held down on it. It is set
    // anew on each mouse event in the button column.
    int m_pressState = -1;
    // Position from the last mouse event in the button column, in the same coordinates as the cell
    // rectangles given to paint.
    QPoint m_lastPos;
};

class ydLeaveTypeDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    // The edit button must stay directly right of the name, since the editor column is computed as
    // the button's column minus one.
    enum { NameColumn = 1, EditColumn = 2 };
    explicit ydLeaveTypeDelegate(QObject *parent = nullptr);
    ~ydLeaveTypeDelegate() override;
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void Modifyitemindex(int row, int column);
    // Names the cell of the last Modifyitemindex and can be emitted repeatedly for it.
    void closeTypeEditor(int row, int column);

private:
    QPoint m_lastPos;
    // Cell whose editor was last requested; -1 until the first request, which keeps
    // closeTypeEditor silent before then.
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_pressState = -1;
    // Result of editorEvent for the button column: false for a press, true for the other mouse
    // events.
    bool m_handled = false;
    SSPushButton *m_edit = nullptr;
};

class ydLeaveTypeListWidgetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Role under which the list items keep their name; paint and both editor transfer methods have
    // to agree on it.
    enum { NameRole = Qt::UserRole + 1 };
    explicit ydLeaveTypeListWidgetDelegate(QObject *parent = nullptr);
    ~ydLeaveTypeListWidgetDelegate() override;

    void setSelectedRow(int row);
    int selectedRow() const { return m_selected; }
    int hoverRow() const { return m_hover; }
    // The highlight of the selected and hovered rows, by the look.
    static QColor highlightColor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // Emitted on release over the strip at the row's right end, after the row has become the
    // selected one.
    void openPersistentEditorReq(int row);
    void getCurrentIndex(QModelIndex index);
    void updateListWidget();
    void closeEditor();

private:
    // Row numbers, not persistent indexes: they do not follow an item when rows are inserted,
    // removed or sorted. -1 means none.
    int m_selected = -1;
    int m_hover = -1;
    SSPushButton *m_edit = nullptr;
};

// Picture buttons in one column; button i of a cell, its signal per row.
class YdButtonColumnDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    YdButtonColumnDelegate(int column, QObject *parent);
    ~YdButtonColumnDelegate() override;
    int pressState() const { return m_pressState; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Rectangle in which button i reacts to the mouse, in the coordinates of the cell passed in.
    virtual QRect buttonRect(const QRect &cell, int i) const = 0;
    // The rectangle a button is painted in (where it is hit unless told).
    virtual QRect paintRect(const QRect &cell, int i) const { return buttonRect(cell, i); }

protected:
    // Takes ownership. The position in the list is the number later passed to buttonRect, clicked
    // and hovered.
    void addButton(SSPushButton *b) { m_buttons.append(b); }
    // Called on a left release inside a button, with the button's number and the model row.
    virtual void clicked(int button, int row) = 0;
    virtual void hovered(int button, const QPoint &globalPos);
    // Whether every row shows the hover look (no mouse position kept).
    virtual bool hoverEveryRow() const { return false; }
    // Override to show the same buttons in more than one column; paint and editorEvent both ask
    // here.
    virtual bool handlesColumn(int column) const { return column == m_column; }

private:
    int m_column;
    QList<SSPushButton *> m_buttons;
    int m_pressState = -1;
    bool m_handled = false;
    QPoint m_lastPos;
};

class YdPersonnelManagementDelegate : public YdButtonColumnDelegate {
    Q_OBJECT
public:
    explicit YdPersonnelManagementDelegate(QObject *parent = nullptr);
    QRect buttonRect(const QRect &cell, int i) const override;

signals:
    void ModifyInfo(int row);
    void deleteInfo(int row);
    void RemoteInfo(int row);

protected:
    void clicked(int button, int row) override;
};

class ydPersonFillCheckDelegate : public YdButtonColumnDelegate {
    Q_OBJECT
public:
    explicit ydPersonFillCheckDelegate(QObject *parent = nullptr);
    QRect buttonRect(const QRect &cell, int i) const override;

signals:
    void ModifyInfo(int row);

protected:
    void clicked(int, int row) override { emit ModifyInfo(row); }
    // With the pointer on one button, the hover look is drawn in every row that gets repainted.
    bool hoverEveryRow() const override { return true; }
};

class YdRecordCalculationDelegate : public YdButtonColumnDelegate {
    Q_OBJECT
public:
    // mode 0 the record table (play, column 5), 1 the calculation table
    // (details, column 12).
    YdRecordCalculationDelegate(int mode, QObject *parent = nullptr);
    QRect buttonRect(const QRect &cell, int i) const override;
    // Only the drawing uses this; clicks are tested against buttonRect.
    QRect paintRect(const QRect &cell, int i) const override;
    int mode() const { return m_mode; }

signals:
    void playVideo(int row);
    void detailinfo(int row);

protected:
    void clicked(int, int row) override;
    void hovered(int button, const QPoint &globalPos) override;

private:
    // Fixed at construction, because it also chose the column and the picture.
    int m_mode;
};
