/*
 * Shows the channels linked to one speaker in a table and lets the user add or drop rows. The rows
 * live in a borrowed relation model: setCurrentSpeaker fills it from the stored links, the two
 * button slots change it, and saveRelations hands the whole list back to the store. Until a
 * speaker is set, the buttons stay disabled and saving does nothing. Header and model keep their
 * check states in step through signals, and results are reported as toasts.
 */
#include "ydalarmspktableview.h"

#include "associateddevadd.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydequipmentheadview.h"
#include "ydipcrelationmodel.h"
#include "ydchanneldata.h"
#include "ydspeakercaches.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kTextRefreshed = 209;
constexpr int kTextAdd = 720;
constexpr int kTextDelete = 54;
constexpr int kTextSaved = 1017;
constexpr int kTextDeleted = 1307;
constexpr int kTextAdded = 2274;
constexpr int kTextNewGroupTitle = 504;
} // namespace

ydAlarmSpkTableView::ydAlarmSpkTableView(YdIpcRelationModel *model, ydSpeakerRelation *relation, QWidget *parent)
    : QWidget(parent), m_model(model), m_relation(relation)
{
    setObjectName(QStringLiteral("ydAlarmSpkTableView"));
    // The widget is still hidden here, so Qt holds the resize event back until it is shown; by
    // then m_table exists for resizeEvent to use.
    resize(779, 396);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_add = new QPushButton(languageText(kTextAdd), this);
    m_delete = new QPushButton(languageText(kTextDelete), this);
    for (QPushButton *b : {m_add, m_delete}) {
        b->setMinimumSize(70, 30);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        b->setEnabled(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("m_pSpeakerTableView"));
    layout->addWidget(m_table);

    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new YdIpcRelationDelegate(m_table));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::CurrentChanged);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    // Widths can only be set once the model is attached: before that the header has no sections
    // and ignores the call.
    m_table->setColumnWidth(0, 40);
    m_table->setColumnWidth(1, 40);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(m_add, &QPushButton::clicked, this, &ydAlarmSpkTableView::addBtnClickSlot);
    connect(m_delete, &QPushButton::clicked, this, &ydAlarmSpkTableView::deleteBtnClickSlot);
    connect(m_model, &YdIpcRelationModel::checkStateToHeaderView, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    // This direction does not echo: setCheckStatus emits dataChanged but not
    // checkStateToHeaderView, so a click on the header cannot loop back to it.
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdIpcRelationModel::setCheckStatus);
    // A deleted camera device's channels leave the rows shown: they would
    // point at records that are gone.
    if (m_relation)
        connect(m_relation, &ydSpeakerRelation::channelsRemoved, m_model, &YdIpcRelationModel::removeChannels);
}

ydAlarmSpkTableView::~ydAlarmSpkTableView()
{
    // The program's model keeps no rows once the list is gone.
    m_model->setChannels({});
}

void ydAlarmSpkTableView::toast(int text, bool success)
{
    // An installed handler replaces the toast service entirely; with neither present the message
    // is dropped.
    if (m_toast)
        m_toast(languageText(text), success);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(text), success, 0, false, 3000);
}

void ydAlarmSpkTableView::setCurrentSpeaker(DeviceIteminfo *speaker)
{
    m_speaker = speaker;
    if (!speaker) {
        m_model->setChannels({});
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
        return;
    }
    // Replaces all rows, so unsaved additions, deletions and ticks are lost. Without a relation
    // store the list starts empty.
    m_model->setChannels(m_relation ? m_relation->channelsOfSpeaker(speaker) : QList<ydChannelData *>());
    m_add->setEnabled(true);
    m_delete->setEnabled(true);
    toast(kTextRefreshed, true);
}

// Reloads the stored links of the current speaker, which also discards unsaved edits.
void ydAlarmSpkTableView::refreshRelations()
{
    if (m_speaker)
        setCurrentSpeaker(m_speaker);
}

void ydAlarmSpkTableView::saveRelations()
{
    if (!m_speaker || !m_relation)
        return;
    QString message;
    // All rows are passed, ticked or not; ticks only matter for deletion.
    if (m_relation->setSpeakerChannels(m_speaker, m_model->allChannels(), &message)) {
        toast(kTextSaved, true);
        return;
    }
    // The toast follows the real outcome: what could not be changed, and why.
    if (m_toast)
        m_toast(message, false);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(message, false, 0, false, 3000);
}

void ydAlarmSpkTableView::addBtnClickSlot()
{
    if (!m_speaker)
        return;
    auto *content = new associatedDevAdd(m_model->allChannels());
    Dialog_Base dialog(content, languageText(kTextNewGroupTitle));
    const int result = m_runDialog ? m_runDialog(&dialog) : dialog.exec();
    // Zero is the confirming result, unlike QDialog, where Accepted is 1. A custom runner must
    // return 0 for the selection to be taken over.
    if (result != 0)
        return;
    // The selection becomes the new list: a current row that is missing from it disappears, which
    // is why the picker is given the current channels first.
    m_model->mergeChannels(content->selectedChannels());
    toast(kTextAdded, true);
}

void ydAlarmSpkTableView::deleteBtnClickSlot()
{
    // Acts on the ticked rows, not on the row highlighted in the table.
    m_model->removeCheckedRows();
    toast(kTextDeleted, true);
}

void ydAlarmSpkTableView::resizeEvent(QResizeEvent *event)
{
    // Columns 2 and 3 share what is left after 98 pixels, of which the two fixed columns take 80.
    // At a width of 779 each gets (779 - 98) / 2 = 340.
    const int w = (event->size().width() - 98) / 2;
    m_table->setColumnWidth(2, w);
    m_table->setColumnWidth(3, w);
    QWidget::resizeEvent(event);
}
