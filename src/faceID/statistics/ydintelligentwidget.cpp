/*
 * Shows a check list whose first entry stands for all the others. A click is turned into a
 * consistent set of check marks and then reported as one complete selection. Entry numbers are
 * kept in a map keyed by item, not by text, so that entries with equal texts stay distinct. Types
 * are appended after the constructor has placed the first entry in row 0, and the loops over types
 * rely on this by starting at 1.
 */
#include "ydintelligentwidget.h"

#include "language_text.h"
#include "statisticslook.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QListWidget>

namespace {

QListWidgetItem *checkedEntry(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
    item->setSizeHint(QSize(0, 30));
    return item;
}

QString indicatorStyle(bool png)
{
    QString style = QStringLiteral(
        "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.png);}"
        "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.png);}"
        "QListWidget:indicator:indeterminate{image: "
        "url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.png);}");
    // Matching the closing bracket as well changes only the file endings; the "png" folders in the
    // paths stay as they are.
    if (!png)
        style.replace(QLatin1String(".png)"), QLatin1String(".svg)"));
    return style;
}

} // namespace

ydIntelligentWidget::ydIntelligentWidget(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    setupForm();
    m_first = checkedEntry(languageText(227));
    m_list->addItem(m_first);
    m_numbers.insert(m_first, kAllEntry);
    m_list->setStyleSheet(indicatorStyle(StatisticsLook::current().mintScheme));
    connect(m_list, &QListWidget::itemClicked, this, &ydIntelligentWidget::OnListItemClicked);
}

void ydIntelligentWidget::setupForm()
{
    setFixedSize(218, 418);
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("IntelligentListWidget"));
    grid->addWidget(m_list, 0, 0);
}

void ydIntelligentWidget::setTypes(const QStringList &texts)
{
    for (const QString &t : texts) {
        QListWidgetItem *item = checkedEntry(t);
        m_list->addItem(item);
        // The item is already in the list and row 0 is the first entry, so the first type gets
        // number 1. A further call appends and goes on counting.
        m_numbers.insert(item, m_list->count() - 1);
    }
    m_firstState = Qt::Checked;
}

void ydIntelligentWidget::OnListItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    if (item == m_first) {
        m_firstState = m_first->checkState();
        // setCheckState does not raise itemClicked, so these changes do not call this slot again.
        for (int i = 1; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(Qt::CheckState(m_firstState));
    } else {
        bool all = true;
        for (int i = 1; i < m_list->count() && all; ++i)
            all = m_list->item(i)->checkState() == Qt::Checked;
        // The first entry is checked only while every type is; one unchecked type clears it and
        // leaves the other types alone.
        m_first->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    }
    QMap<QString, qint64> checked;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *entry = m_list->item(i);
        // Entries with the same text share one key and the later one wins: numbers 2 and 5 under
        // one text are reported as 5 alone.
        if (entry->checkState() == Qt::Checked)
            checked.insert(entry->text(), m_numbers.value(entry));
    }
    emit clickedGroup(checked);
}

QList<qint64> ydIntelligentWidget::checkedNumbers() const
{
    QList<qint64> out;
    for (int i = 1; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out << m_numbers.value(m_list->item(i));
    return out;
}

void ydIntelligentWidget::closeEvent(QCloseEvent *event)
{
    // Refusing the close and hiding instead keeps the widget and its check marks for the next time
    // it is shown.
    event->ignore();
    hide();
}
