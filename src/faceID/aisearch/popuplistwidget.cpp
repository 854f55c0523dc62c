#include "popuplistwidget.h"

#include "language_text.h"
#include "playbackcontrolsenv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPlTextAll = 14;
constexpr int kPlRowHeight = 30;
constexpr Qt::ItemFlags kPlRowFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

QListWidgetItem *plRow(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setFlags(kPlRowFlags);
    item->setSizeHint(QSize(0, kPlRowHeight));
    item->setCheckState(Qt::Unchecked);
    return item;
}
} // namespace

QString PopupListWidget::indicatorStyleSheet(bool png)
{
    QString sheet = QStringLiteral(
        "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.svg);}"
        "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.svg);}"
        "QListWidget:indicator:indeterminate{image: "
        "url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.svg);}");
    // A skin that carries only the PNG pictures gets those: an indicator
    // whose picture is missing would not show at all.
    if (png || !QFile::exists(QStringLiteral(":/png/res/darkgreen/png/playback/Checkbox_selected.svg")))
        sheet.replace(QStringLiteral(".svg"), QStringLiteral(".png"));
    return sheet;
}

PopupListWidget::PopupListWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    setWindowFlags(windowFlags() | Qt::Popup);
    // The application style sheet styles the list by this name.
    m_list->setObjectName(QStringLiteral("m_pListAlarmGrp"));
    setStyleSheet(indicatorStyleSheet(playbackControlFlags().pngCheckBoxImages));
    connect(m_list, &QListWidget::itemClicked, this, &PopupListWidget::OnGrpItemClicked);
}

PopupListWidget::~PopupListWidget() = default;

void PopupListWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PopupListWidget"));
    resize(209, 406);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_layout->addWidget(m_list);
    setWindowTitle(QCoreApplication::translate("PopupListWidget", "Form"));
}

void PopupListWidget::clearGroupList()
{
    m_list->clear();
    m_groupIds.clear();
}

void PopupListWidget::setGroupList(const QList<QJsonObject> &groups, const QList<qint64> &checkedIds)
{
    clearGroupList();
    m_list->insertItem(0, plRow(languageText(kPlTextAll)));
    int checked = 0;
    for (const QJsonObject &g : groups) {
        const int id = g.value(QStringLiteral("Id")).toInt();
        QListWidgetItem *row = plRow(g.value(QStringLiteral("Name")).toString());
        if (checkedIds.contains(qint64(id))) {
            row->setCheckState(Qt::Checked);
            ++checked;
        }
        m_list->addItem(row);
        m_groupIds.insert(m_list->count() - 1, id);
    }
    m_list->item(0)->setCheckState(checked == groups.size() ? Qt::Checked : Qt::Unchecked);
    m_list->viewport()->update();
}

void PopupListWidget::setGroupListFromJson(const QJsonArray &groups)
{
    QList<QJsonObject> list;
    for (const QJsonValue &v : groups)
        list << v.toObject();
    setGroupList(list, {});
}

QList<qint64> PopupListWidget::checkedGroupIds() const
{
    QList<qint64> ids;
    for (auto it = m_groupIds.cbegin(); it != m_groupIds.cend(); ++it)
        if (QListWidgetItem *row = m_list->item(it.key()))
            if (row->checkState() == Qt::Checked)
                ids << qint64(it.value());
    return ids;
}

void PopupListWidget::OnGrpItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = m_list->row(item);
    if (row == 0) {
        const Qt::CheckState state = item->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        for (int i = 1; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(state);
        return;
    }
    int checked = 0;
    const int groups = m_list->count() - 1;
    for (int i = 1; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            ++checked;
    if (QListWidgetItem *all = m_list->item(0))
        all->setCheckState(checked == groups ? Qt::Checked : checked > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void PopupListWidget::closeEvent(QCloseEvent *event)
{
    // The owner keeps the pop-up: closing only hides it.
    event->ignore();
    hide();
}
