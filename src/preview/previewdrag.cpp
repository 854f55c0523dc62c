#include "previewdrag.h"

#include "previewvideoframe.h"

#include <QDataStream>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QPointer>

namespace ydpreviewdrag {

namespace {
constexpr quint32 kMagic = 0x5a455a31; // "ZEZ1"
QList<QPointer<QObject>> &treeSources()
{
    static QList<QPointer<QObject>> s;
    return s;
}
} // namespace

const char *treeFormat() { return "grouptree-drag"; }
const char *viewFormat() { return "viewtree-drag"; }

QMimeData *makeCellPayload(quint64 dragId)
{
    auto *m = new QMimeData;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << kMagic << dragId;
    m->setData(QLatin1String(PreviewVideoFrame::dragFormat()), bytes);
    return m;
}

PreviewVideoFrame *cellOfPayload(const QDropEvent *event)
{
    if (!event || !event->source())
        return nullptr; // not a drag of this program
    QDataStream s(event->mimeData()->data(QLatin1String(PreviewVideoFrame::dragFormat())));
    quint32 magic = 0;
    quint64 id = 0;
    s >> magic >> id;
    if (s.status() != QDataStream::Ok || magic != kMagic)
        return nullptr;
    PreviewVideoFrame *frame = PreviewVideoFrame::frameOfDragId(id);
    // The cell named must be the one that started the drag.
    return frame && event->source() == frame ? frame : nullptr;
}

QMimeData *makeTreePayload(int itemType, quint64 id, int row)
{
    auto *m = new QMimeData;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << kMagic << qint32(itemType) << id << qint32(row);
    m->setData(QLatin1String(treeFormat()), bytes);
    if (row >= 0)
        m->setText(QString::number(row));
    return m;
}

void registerTreeDragSource(QObject *source)
{
    if (source && !treeSources().contains(source))
        treeSources().append(source);
}

TreeItem decodeTreePayload(const QMimeData *data, const QObject *source)
{
    TreeItem item;
    if (!data || !source)
        return item;
    bool known = false;
    for (const QPointer<QObject> &p : treeSources()) {
        // The source is the registered object or one of its children (a
        // view's viewport starts the drag for it).
        for (const QObject *o = source; o && !known; o = o->parent())
            known = p && p.data() == o;
    }
    if (!known)
        return item;
    QDataStream s(data->data(QLatin1String(treeFormat())));
    quint32 magic = 0;
    qint32 type = 9, row = -1;
    quint64 id = 0;
    s >> magic >> type >> id >> row;
    if (s.status() != QDataStream::Ok || magic != kMagic)
        return item;
    if (type != 1 && type != 3 && type != 4)
        return item;
    item.valid = true;
    item.itemType = type;
    item.id = id;
    item.row = row;
    return item;
}

QMimeData *makeViewPayload(quint64 viewId)
{
    auto *m = new QMimeData;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << kMagic << viewId;
    m->setData(QLatin1String(viewFormat()), bytes);
    return m;
}

bool decodeViewPayload(const QMimeData *data, const QObject *source, quint64 *viewId)
{
    if (!data || !source || !data->hasFormat(QLatin1String(viewFormat())))
        return false;
    bool known = false;
    for (const QPointer<QObject> &p : treeSources())
        for (const QObject *o = source; o && !known; o = o->parent())
            known = p && p.data() == o;
    if (!known)
        return false;
    QDataStream s(data->data(QLatin1String(viewFormat())));
    quint32 magic = 0;
    quint64 id = 0;
    s >> magic >> id;
    if (s.status() != QDataStream::Ok || magic != kMagic || id == 0)
        return false;
    *viewId = id;
    return true;
}

bool viewOfPayload(const QDropEvent *event, quint64 *viewId)
{
    return event && decodeViewPayload(event->mimeData(), event->source(), viewId);
}

TreeItem treeItemOfPayload(const QDropEvent *event)
{
    return event ? decodeTreePayload(event->mimeData(), event->source()) : TreeItem();
}

} // namespace ydpreviewdrag
