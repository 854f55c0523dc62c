#pragma once
// What the port pages of the switch settings share: the table settings and
// the Save / Refresh row under the table.
#include <QByteArray>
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

// Reads a firmware file whole, 1024 bytes at a time. A file larger than
// `maxBytes`, or one that ends before its size (it would reach the device cut
// short), leaves `out` empty; `what` names the file in the warning.
enum class FirmwareRead { Ok, CannotOpen, TooLarge, EndedEarly };
FirmwareRead readFirmwareFile(const QString &path, qint64 maxBytes, QByteArray &out, const char *what);

} // namespace yd::sw
