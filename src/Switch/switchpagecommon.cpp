#include "switchpagecommon.h"

#include "language_text.h"

#include <QDebug>
#include <QFile>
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

FirmwareRead readFirmwareFile(const QString &path, qint64 maxBytes, QByteArray &out, const char *what)
{
    constexpr qint64 piece = 1024;
    out.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FirmwareRead::CannotOpen;
    const qint64 size = f.size();
    if (size > maxBytes) {
        qWarning() << what << path << "of" << size << "bytes is too large";
        return FirmwareRead::TooLarge;
    }
    QByteArray data;
    data.reserve(int(size));
    while (data.size() < size) {
        const QByteArray part = f.read(qMin<qint64>(piece, size - data.size()));
        if (part.isEmpty()) {
            qWarning() << what << path << "ended after" << data.size() << "of" << size << "bytes";
            return FirmwareRead::EndedEarly;
        }
        data += part;
    }
    out = data;
    return FirmwareRead::Ok;
}

qint64 nextRequestNumber()
{
    // The pages live on the program's main thread, where every request is
    // posted.
    static qint64 last = 0;
    return ++last;
}

} // namespace yd::sw
