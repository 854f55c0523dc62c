#pragma once
// What the port pages of the switch settings share: the table settings and
// the Save / Refresh row under the table.
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace yd::sw {

// Vertical header hidden, mouse tracking, no focus, single row selection,
// alternating rows, no grid, rows 40 high.
void setUpPortTable(QTableView *table);
// A table button ("tablebtn", at least 80 x 25) with the text of `textId`.
QPushButton *tableButton(int textId, QWidget *parent);
// Adds Save, Refresh, an empty information label and a spacer at `row`.
void addButtonRow(QGridLayout *grid, int row, QPushButton *save, QPushButton *refresh, QLabel *info);

} // namespace yd::sw
