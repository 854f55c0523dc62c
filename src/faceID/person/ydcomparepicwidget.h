#pragma once
// A strip of face pictures, one JSON picture record per tile, laid out in
// rows that wrap with the strip's width. Tiles carry a check box unless the
// item kind says otherwise; a click on a tile toggles it and selects that
// tile alone.

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class YdFacePicWidget;
class ydAttendanceFaceImageWidget;

class YdComparePicWidget : public QWidget {
    Q_OBJECT
public:
    // Items of this kind have no check box.
    static constexpr int kKindNoCheckBox = 5;
    static constexpr int kMaxItems = 200;
    static constexpr int kItemWidth = 74;
    static constexpr int kItemHeight = 116;

    explicit YdComparePicWidget(QWidget *parent = nullptr);

    // The kind given to every item created afterwards.
    void setItemKind(int kind) { m_kind = kind; }
    int itemKind() const { return m_kind; }

    // Clears the strip when asked, then adds one item per record while it
    // holds fewer than kMaxItems; each shows the record's base64 picture
    // ("FaceImage", "Image1" or "Image").
    void showPictures(const QList<QJsonObject> &pictures, bool clearFirst, const QStringList &texts = {});
    // Appends the records of all items, or of the checked ones, in order.
    void getPicList(QList<QJsonObject> &out, bool checkedOnly) const;
    // Removes every checked item and appends its record to `out`.
    void takeCheckedPictures(QList<QJsonObject> &out);

    int count() const { return m_items.size(); }
    // The item's check box (null for items without one), for the views that
    // tick pictures.
    QCheckBox *checkBox(int i) const;
    YdFacePicWidget *picture(int i) const;
    ydAttendanceFaceImageWidget *tile(int i) const;

signals:
    // A tile's check box changed (its new state).
    void picSelReq(int state);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item {
        ydAttendanceFaceImageWidget *frame = nullptr;
        QJsonObject record;
    };
    void relayout();
    void renumber();
    void selectOnly(ydAttendanceFaceImageWidget *tile);
    void clear();

    QGridLayout *m_layout = nullptr;
    QList<Item> m_items;
    int m_kind = 0;
    int m_columns = 0;
};
