#pragma once
// A horizontal header with one check-all box in a chosen column, for the
// check-box tables of the program: clicking the box checks or unchecks
// every row (the page's model does it on checkStateChange); the model tells
// the header its rows' state back (none, some, all).

#include <QHeaderView>

class QCheckBox;

class YdEquipmentHeadView : public QHeaderView {
    Q_OBJECT
public:
    YdEquipmentHeadView(int checkColumn, Qt::Orientation orientation, QWidget *parent = nullptr);
    ~YdEquipmentHeadView() override;

    int checkState() const { return m_state; }
    // Where the box sits: 3 pixels into the check column, 9 from the top.
    QRect checkBoxRect() const;

signals:
    void checkStateChange(int state);

public slots:
    void onCheckStateChangeToTable(int state);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_checkColumn;
    QCheckBox *m_styleSource;
    int m_state = 0;
};
