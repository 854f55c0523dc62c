#pragma once
// A small pop-up with a scrolling list of check boxes under a select-all box.
// The crowd-control pages open it under a button, hand over a key, the
// entries and those already ticked, and hear one signal per tick change. Each
// opening uses a new pop-up: it deletes itself when it closes.

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

class ydScenePopupWidget : public QWidget {
    Q_OBJECT
public:
    explicit ydScenePopupWidget(QWidget *parent = nullptr);

    void setItems(const QString &key, QStringList entries, const QStringList &ticked);
    void hideSelectAll();

    // Strict weak ordering of the entries: the local entry first, then IP
    // channels and channels by their numbers.
    static bool entryLess(const QString &left, const QString &right);

    QCheckBox *selectAllBox() const { return m_selectAll; }
    const QList<QCheckBox *> &entryBoxes() const { return m_boxes; }
    int tickedCount() const { return m_ticked; }

signals:
    void sendCboxReq(const QString &key, const QString &text, int state);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void onEntryChanged(int state);
    void onSelectAllChanged(int state);

    QCheckBox *m_selectAll = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_boxWidget = nullptr;
    QVBoxLayout *m_boxLayout = nullptr;
    QList<QCheckBox *> m_boxes;
    int m_ticked = 0;
};
