#include "switchpagecommon.h"

#include "language_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace yd::sw {

void setUpPortTable(QTableView *table)
{
    table->verticalHeader()->setVisible(false);
    table->setMouseTracking(true);
    table->horizontalHeader()->setMouseTracking(true);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->verticalHeader()->setDefaultSectionSize(40);
}

QPushButton *tableButton(int textId, QWidget *parent)
{
    auto *b = new QPushButton(languageText(textId), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumSize(80, 25);
    return b;
}

void addButtonRow(QGridLayout *grid, int row, QPushButton *save, QPushButton *refresh, QLabel *info)
{
    auto *line = new QHBoxLayout;
    line->addWidget(save);
    line->addWidget(refresh);
    line->addWidget(info);
    // The information label holds nothing until a page has something to say.
    info->setVisible(!info->text().isEmpty());
    line->addStretch(1);
    grid->addLayout(line, row, 0, 1, -1);
}

} // namespace yd::sw
