#include "alarmgrpwidget.h"

#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextAll = 227;
const char kStranger[] = "Stranger";
constexpr qint64 kStrangerId = 4;

const char kPngSheet[] =
    "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.png);}"
    "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.png);}"
    "QListWidget:indicator:indeterminate{image: url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.png);}";

// The builds without the PNG flag draw the boxes from the vector pictures;
// a skin that carries only the PNG ones keeps them, so the boxes show.
QString checkBoxSheet()
{
    const Model_Settings *s = Model_Settings::instance();
    const bool png = s && s->pngIconFlag;
    QString sheet = QString::fromLatin1(kPngSheet);
    if (!png && QFile::exists(QStringLiteral(":/png/res/darkgreen/png/playback/Checkbox_unselected.svg")))
        sheet.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    return sheet;
}

} // namespace

AlarmGrpWidget::AlarmGrpWidget(QWidget *parent) : QFrame(parent)
{
    qRegisterMetaType<QList<QListWidgetItem *>>("QList<QListWidgetItem*>");
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("AlarmGrpWidget"));
    resize(218, 451);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pLabStatus = new QLabel(this);
    m_pLabStatus->setObjectName(QStringLiteral("m_pLabStatus"));
    m_pBtnUpdata = new QPushButton(this);
    m_pBtnUpdata->setObjectName(QStringLiteral("m_pBtnUpdata"));
    m_pBtnUpdata->setFixedSize(25, 25);
    horizontalLayout->addWidget(m_pLabStatus);
    horizontalLayout->addWidget(m_pBtnUpdata);
    verticalLayout->addLayout(horizontalLayout);
    m_pListAlarmGrp = new QListWidget(this);
    m_pListAlarmGrp->setObjectName(QStringLiteral("m_pListAlarmGrp"));
    verticalLayout->addWidget(m_pListAlarmGrp);
    // The program's style sheet draws the refresh button by this name.
    m_pBtnUpdata->setObjectName(QStringLiteral("updataBtn"));
    m_pBtnUpdata->setIcon(QIcon(imagePath(QStringLiteral("faceID/updateGroup"))));
    connect(m_pListAlarmGrp, &QListWidget::itemClicked, this, &AlarmGrpWidget::OnListItemClicked);
    connect(m_pBtnUpdata, &QPushButton::clicked, this, &AlarmGrpWidget::OnUpdataBtnClick);
    addItem(languageText(kTextAll), kAllId, Qt::Checked);
    m_pListAlarmGrp->setStyleSheet(checkBoxSheet());
    m_pBtnUpdata->hide();
    m_pLabStatus->hide();
}

QListWidgetItem *AlarmGrpWidget::addItem(const QString &text, qint64 id, Qt::CheckState state)
{
    auto *item = new QListWidgetItem(text, m_pListAlarmGrp);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The rows fill the list's width; only their height is fixed.
    item->setSizeHint(QSize(0, kItemHeight));
    item->setCheckState(state);
    m_itemIds.insert(item, id);
    return item;
}

QListWidgetItem *AlarmGrpWidget::allItem() const
{
    return m_pListAlarmGrp->item(0);
}

void AlarmGrpWidget::setGroupList(const QMap<qint64, QJsonObject> &groups, bool hideStranger, int, bool showAll,
                                  const QList<qint64> &checkedIds)
{
    m_pListAlarmGrp->clear();
    m_itemIds.clear();
    QListWidgetItem *all = addItem(languageText(kTextAll), kAllId, Qt::Checked);
    m_lastAllState = Qt::Checked;
    if (groups.isEmpty())
        return;
    bool someUnchecked = false;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString name = it.value().value(QLatin1String("Name")).toString();
        if (hideStranger && !showAll && (name == QLatin1String(kStranger) || it.key() == kStrangerId))
            continue;
        const bool checked = checkedIds.contains(it.key());
        addItem(name, it.key(), checked ? Qt::Checked : Qt::Unchecked);
        someUnchecked = someUnchecked || !checked;
    }
    all->setCheckState(someUnchecked ? Qt::Unchecked : Qt::Checked);
}

void AlarmGrpWidget::selectedGroupIds(QList<qint64> &ids) const
{
    for (int row = 1; row < m_pListAlarmGrp->count(); ++row) {
        QListWidgetItem *item = m_pListAlarmGrp->item(row);
        if (item->checkState() == Qt::Checked && m_itemIds.value(item, kAllId) != kAllId)
            ids.append(m_itemIds.value(item));
    }
}

void AlarmGrpWidget::setUpdateVisible(bool visible)
{
    m_pBtnUpdata->setVisible(visible);
    m_pLabStatus->setVisible(visible);
}

void AlarmGrpWidget::OnListItemClicked(QListWidgetItem *item)
{
    QListWidgetItem *all = allItem();
    if (!item || !all)
        return;
    const int count = m_pListAlarmGrp->count();
    if (item != all) {
        bool every = true;
        for (int row = 1; row < count && every; ++row)
            every = m_pListAlarmGrp->item(row)->checkState() == Qt::Checked;
        all->setCheckState(every ? Qt::Checked : Qt::Unchecked);
        return;
    }
    const Qt::CheckState state = all->checkState();
    for (int row = 1; row < count; ++row)
        m_pListAlarmGrp->item(row)->setCheckState(state);
    if (state != m_lastAllState)
        m_lastAllState = state;
}

void AlarmGrpWidget::OnUpdataBtnClick()
{
    emit updateGroup();
}

QList<QListWidgetItem *> AlarmGrpWidget::checkedItems() const
{
    QList<QListWidgetItem *> out;
    for (int row = 0; row < m_pListAlarmGrp->count(); ++row)
        if (m_pListAlarmGrp->item(row)->checkState() == Qt::Checked)
            out.append(m_pListAlarmGrp->item(row));
    return out;
}

void AlarmGrpWidget::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit clickedGroup(checkedItems());
}
