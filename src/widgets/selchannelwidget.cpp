/*
 * Keeps a check list of channels and its select-all box in step. setDevice has the installed
 * filler list the rows and checks them all; after that, clicks and setChannelChecks change the
 * rows, and checkedChannels reads them back. The box is set from row counts, so an empty list
 * shows it checked.
 */
#include "selchannelwidget.h"

#include "widgets_env.h"

#include <QCheckBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// One filler serves all pickers. As a function-local static it is built on first use, so it can be
// installed before any picker exists.
SelChannelWidget::ChannelFiller &filler()
{
    static SelChannelWidget::ChannelFiller f;
    return f;
}

void setAllRows(QListWidget *list, Qt::CheckState state)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(state);
}

} // namespace

void SelChannelWidget::setChannelFiller(ChannelFiller f)
{
    filler() = std::move(f);
}

SelChannelWidget::SelChannelWidget(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SelChannelWidget"));
    resize(211, 461);
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout_11"));
    outer->addLayout(inner);

    m_chkAll = new QCheckBox(QStringLiteral("Sel All"), this);
    m_chkAll->setObjectName(QStringLiteral("m_pChkChAll"));
    m_chkAll->setMinimumHeight(30);
    m_chkAll->setText(wText(227));
    inner->addWidget(m_chkAll);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("m_pListCh"));
    m_list->setIconSize(QSize(24, 24));
    m_list->setStyleSheet(QStringLiteral("QListWidget::indicator:unchecked{image:url(%1);}"
                                         "QListWidget::indicator:checked{image:url(%2);}"
                                         "QListWidget::indicator:indeterminate{image:url(%3);}")
                              .arg(wImage(QStringLiteral("playback/Checkbox_unselected")),
                                   wImage(QStringLiteral("playback/Checkbox_selected")),
                                   wImage(QStringLiteral("playback/Checkbox_partialselected"))));
    inner->addWidget(m_list);

    // clicked comes from the user only, not from setChecked, so setting the box in code never
    // overwrites the rows.
    connect(m_chkAll, &QCheckBox::clicked, this, &SelChannelWidget::onSelectAllClicked);
    connect(m_list, &QListWidget::itemClicked, this, &SelChannelWidget::channelCheck);
    // Slots run in the order they were connected: receivers of channelCheck are called before the
    // select-all box is brought up to date.
    connect(m_list, &QListWidget::itemClicked, this, &SelChannelWidget::checkChannel);
}

void SelChannelWidget::setDevice(DeviceIteminfo *device, bool numbered)
{
    m_device = device;
    m_list->clear();
    if (device && filler())
        filler()(m_list, device, numbered);
    // The filler leaves its rows unchecked, so the checking has to follow it. With a null device
    // or no filler the list just stays empty.
    m_chkAll->setChecked(true);
    setAllRows(m_list, Qt::Checked);
}

// Rows are appended to what out already holds, and the box compares the size of the whole list
// with the row count, so out must come in empty.
void SelChannelWidget::checkedChannels(QList<int> &out)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out.append(i);
    m_chkAll->setChecked(out.size() == m_list->count());
}

void SelChannelWidget::setChannelChecks(const QList<int> &rows)
{
    // Only the count is compared, as the pages hand back what they read.
    m_chkAll->setChecked(rows.size() == m_list->count());
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(rows.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void SelChannelWidget::onSelectAllClicked(bool checked)
{
    m_chkAll->setChecked(checked);
    setAllRows(m_list, checked ? Qt::Checked : Qt::Unchecked);
}

// Recounts all rows and ignores the item, so it can be called after any change to the list.
void SelChannelWidget::checkChannel(QListWidgetItem *)
{
    int checked = 0;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            ++checked;
    m_chkAll->setChecked(checked == m_list->count());
}
