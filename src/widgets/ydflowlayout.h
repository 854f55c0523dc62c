#pragma once
// A layout that places its items left to right and wraps them onto a new
// line when the next one would pass the right edge, like words of a text.

#include <QLayout>
#include <QList>
#include <QStyle>

class YdFlowlayout : public QLayout {
public:
    explicit YdFlowlayout(QWidget *parent = nullptr, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~YdFlowlayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int count() const override { return m_items.size(); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

protected:
    // Places the items inside rect (or only measures, testOnly) and
    // returns the height they need.
    int doLayout(const QRect &rect, bool testOnly) const;

private:
    int smartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
