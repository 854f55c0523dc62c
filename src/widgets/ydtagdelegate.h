#pragma once
// The tag lists of the playback pages: play, edit and delete buttons per tag
// whose hover and pressed states live in the tag model.

#include <QModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

class SSPushButton;

// What the delegate asks of the tag model (states -1 normal, 0 hovered,
// 1 pressed, kept in Qt::UserRole of the button cells).
class YdTagButtonStates {
public:
    virtual ~YdTagButtonStates() = default;
    virtual void clearButtonStates() = 0;
    virtual void setButtonState(const QModelIndex &index, int state) = 0;
    virtual void switchButtonState(const QModelIndex &index, int state) = 0;
};

class YdTagdelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { PlayColumn = 5, EditColumn = 6, DeleteColumn = 7 };
    explicit YdTagdelegate(QObject *parent = nullptr);
    ~YdTagdelegate() override;

    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void SendOperatesig(int Row, int col);

private:
    SSPushButton *m_buttons[3] = {}; // play, edit, delete
    QPoint m_lastPos;
    bool m_eventResult = false;
    mutable QPersistentModelIndex m_lastPainted;
};
