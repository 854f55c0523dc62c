#pragma once
// The pop-up check list of the object types a statistics search counts: an
// "all" entry first, then one entry per type, all checked at first.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

class ydIntelligentWidget : public QWidget {
    Q_OBJECT
public:
    explicit ydIntelligentWidget(QWidget *parent = nullptr);

    // Appends one checked entry per text, numbered 1, 2, ...
    void setTypes(const QStringList &texts);
    QListWidget *list() const { return m_list; }
    // The numbers of the checked type entries, in list order (two types may
    // share a text, so the texts alone cannot tell them apart).
    QList<qint64> checkedNumbers() const;
    // The number of the first entry in the reported selection.
    static constexpr qint64 kAllEntry = -1;

signals:
    // Every checked entry (the first included when checked): text -> number.
    void clickedGroup(QMap<QString, qint64> list);

public slots:
    void OnListItemClicked(QListWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();

    QListWidget *m_list = nullptr;
    QMap<QListWidgetItem *, qint64> m_numbers;
    QListWidgetItem *m_first = nullptr;
    int m_firstState = Qt::Checked;
};
