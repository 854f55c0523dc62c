/*
 * Keeps the select-all state of a table in its header: the user's press changes it and is
 * announced, while the table sets it through a slot. The two small classes at the end differ in
 * whether the header also sorts.
 */
#pragma once
// Horizontal headers whose section 0 is a tri-state select-all box at a
// fixed place; the model keeps the rows' checks and tells the header.

#include <QHeaderView>

class QCheckBox;

class YdCheckAllHeaderView : public QHeaderView {
    Q_OBJECT
public:
    YdCheckAllHeaderView(Qt::Orientation orientation, QWidget *parent, bool sortable);
    ~YdCheckAllHeaderView() override;

    // Shared by painting and hit testing, so both agree; it covers x 3 to 15 and y 9 to 21.
    static QRect boxRect() { return QRect(3, 9, 13, 13); }
    Qt::CheckState checkState() const { return m_state; }

public slots:
    void onCheckStateChangeToTable(Qt::CheckState state);

signals:
    // Sent only for a press on the box, with Checked or Unchecked, never PartiallyChecked.
    void checkStateChange(Qt::CheckState state);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    Qt::CheckState m_state = Qt::Unchecked;
    QCheckBox *m_box = nullptr;
};

class YdHolidaySetupHeaderView : public YdCheckAllHeaderView {
    Q_OBJECT
public:
    YdHolidaySetupHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr)
        : YdCheckAllHeaderView(orientation, parent, false)
    {
    }
};

class YdLeaveTypeHeaderView : public YdCheckAllHeaderView {
    Q_OBJECT
public:
    YdLeaveTypeHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr)
        : YdCheckAllHeaderView(orientation, parent, true)
    {
    }
};
