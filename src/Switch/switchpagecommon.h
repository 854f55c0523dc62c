#pragma once
// What the switch pages share: the table settings and the Save / Refresh row
// under the port pages' tables, the firmware file reader, and the numbers
// their requests carry.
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

// A new number for a request a switch page posts with its index: the reply
// comes back with it (a time-out or a network failure too), so that a page
// tells its own replies from those of another page of the same switch, of a
// window of it closed since, or of its own earlier requests. The numbers are
// the process's, never a page's own, and never 0 (a request without one).
qint64 nextRequestNumber();

} // namespace yd::sw
