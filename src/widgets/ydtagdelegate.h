#pragma once
// Button cells whose hover and pressed states live in the model (the
// playback tag list, the event playback list), and the tag list's delegate:
// play, edit and delete buttons per tag.

#include "ydcheckdelegates.h"

#include <QModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

class SSPushButton;

// What such a delegate asks of its model. The states (normal, 0 hovered,
// 1 pressed) are kept in Qt::UserRole of the button cells.
class YdTagButtonStates {
public:
    virtual ~YdTagButtonStates() = default;
    virtual void clearButtonStates() = 0;
    virtual void setButtonState(const QModelIndex &index, int state) = 0;
    // Stores a hover or press so that at most one button is hovered.
    virtual void switchButtonState(const QModelIndex &index, int state) = 0;
    // The state of a button that is neither hovered nor pressed.
    virtual int normalButtonState() const { return -1; }
};

// Paints a 25 x 25 button centred in each cell of columns first to last and
// turns clicks on it into SendOperatesig(row, column); a row check box may
// stand in `checkColumn`.
class YdModelButtonDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void SendOperatesig(int Row, int col);

protected:
    YdModelButtonDelegate(int firstColumn, int lastColumn, QObject *parent, int checkRole = -1, int checkColumn = -1);
    // The hidden button whose style draws the cell's button.
    virtual SSPushButton *buttonFor(const QModelIndex &index) const = 0;

private:
    int m_first;
    int m_last;
    QPoint m_lastPos;
    bool m_eventResult = false;
    mutable QPersistentModelIndex m_lastPainted;
};

class YdTagdelegate : public YdModelButtonDelegate {
    Q_OBJECT
public:
    enum { PlayColumn = 5, EditColumn = 6, DeleteColumn = 7 };
    explicit YdTagdelegate(QObject *parent = nullptr);
    ~YdTagdelegate() override;

protected:
    SSPushButton *buttonFor(const QModelIndex &index) const override;

private:
    SSPushButton *m_buttons[3] = {}; // play, edit, delete
};
