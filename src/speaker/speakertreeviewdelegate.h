#pragma once
// The delegate of the speaker trees: the tree of channels picked for a
// speaker, whose channels carry a delete button that unpicks them (icon
// mode 0), and the speaker tree of the alarm configuration page, whose items
// show their large icon (icon mode 1).

#include <QPoint>
#include <QStyledItemDelegate>

class SSPushButton;

class SpeakerTreeViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SpeakerTreeViewDelegate(int iconMode, QObject *parent = nullptr);
    ~SpeakerTreeViewDelegate() override;

    // Button i of an item drawn in `item`.
    QRect buttonRect(const QRect &item, int i) const;
    int buttonCount() const { return m_btnCount; }
    int iconMode() const { return m_iconMode; }
    int pressedFlag() const { return m_pressed; }
    QPoint lastMousePos() const { return m_lastPos; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void UpDateSpeakerView();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int buttonAt(const QRect &item, const QPoint &pos) const;

    int m_iconMode = 0;
    QPoint m_lastPos{-1, -1};
    int m_pressed = 0; // 0 hover, 1 pressed
    SSPushButton *m_editButton = nullptr;
    SSPushButton *m_deleteButton = nullptr;
    int m_btnWidth = 20;
    int m_btnHeight = 20;
    int m_btnSpacing = 4;
    int m_btnCount = 1;
    int m_btnOffset = 0;
};
