#pragma once
// Paints the found-device table's P2P button, row buttons (add, edit or
// activate, recover password) and check box, and turns clicks on them into
// signals carrying the row.

#include <QPoint>
#include <QRect>
#include <QStyle>
#include <QStyledItemDelegate>

class QPushButton;
class SSPushButton;

// Restores the application's override cursor when one other than the arrow
// is set; true when it did.
bool restore_override_cursor();

class YdOnlineDevicesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 25;
    static constexpr int kButtonSpacing = 5;
    static constexpr int kToolTipMs = 3000;

    explicit YdOnlineDevicesDelegate(QObject *parent = nullptr);
    ~YdOnlineDevicesDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the row buttons of a cell lie, as painted: empty when none.
    // Index 0 is the first drawn button; `first` says which button it is (0
    // add, 1 edit/activate, 2 key).
    struct RowButtons {
        QList<QRect> rects;
        int first = 0;
        bool makerFamily = true;
    };
    static RowButtons rowButtons(const QRect &cell, const QModelIndex &index);
    static QRect centredButton(const QRect &cell);
    // The image strip the edit button is drawn with for the row.
    static QString editImage(const QModelIndex &index);

signals:
    void GetP2PIDInfoRequest(int row);
    void AddDeviceRequest(int row);
    void EidtedDevInfoRequest(int row);
    void RecoverPwd(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool handleRowButtons(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);
    void handleButton(int which, QEvent *event, const QModelIndex &index);
    void drawButton(QPainter *painter, QPushButton *button, const QRect &rect, QStyle::State state) const;

    QPushButton *m_p2pButton = nullptr;
    SSPushButton *m_addButton = nullptr;
    SSPushButton *m_editButton = nullptr;
    SSPushButton *m_keyButton = nullptr;
    QPoint m_mousePos{-1, -1};
    QStyle::State m_p2pState = QStyle::State_None;
    QStyle::State m_buttonState[3] = {QStyle::State_None, QStyle::State_None, QStyle::State_None};
    bool m_pressed = false;
    QString m_tips[4];
};
