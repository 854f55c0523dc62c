#pragma once
// Text contrast measured from grabbed pixels: the commonest colour of an area
// is its background, the pixel that stands out most from it is the text.
// Header only; the test links the widgets library (contrastRatio) and the
// application core (the skin's style sheet).

#include "readable_text.h"
#include "skin_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPalette>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>

namespace yd::test {

struct MeasuredText {
    QColor background, text;
    double ratio = 1;
    std::string describe(const QString &what) const
    {
        return QStringLiteral("%1: text %2 on %3, contrast %4:1")
            .arg(what, text.name(), background.name())
            .arg(ratio, 0, 'f', 2)
            .toStdString();
    }
};

inline MeasuredText measureText(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    MeasuredText m;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best)
            best = it.value(), m.background = QColor(it.key());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor(it.key()), m.background);
        if (ratio > m.ratio)
            m.ratio = ratio, m.text = QColor(it.key());
    }
    return m;
}

// The program's skin (its style sheet and link colours) for the life of the
// object, as at start-up.
class SkinStyleSheetScope {
public:
    SkinStyleSheetScope() : m_palette(qApp->palette()) { applySkin(*qApp); }
    ~SkinStyleSheetScope()
    {
        qApp->setStyleSheet(QString());
        qApp->setPalette(m_palette);
    }
    bool loaded() const { return !qApp->styleSheet().isEmpty(); }

private:
    QPalette m_palette;
};

// The text of one tree row drawn by `delegate` in the skin, the row's model
// colour black as the tree model gives it for a light view. `checkRole`
// (when not 0) holds an unticked check state as the tree models give it.
// The caller keeps a SkinStyleSheetScope alive.
inline MeasuredText delegateRowText(QStyledItemDelegate *delegate, int checkRole = 0)
{
    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("Demo recorder 1"));
    item->setData(QColor(Qt::black), Qt::ForegroundRole);
    if (checkRole)
        item->setData(int(Qt::Unchecked), checkRole);
    model.appendRow(item);
    QTreeView view;
    view.setModel(&model);
    delegate->setParent(&view);
    view.setItemDelegate(delegate);
    view.resize(300, 120);
    view.show();
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = view.visualRect(model.index(0, 0));
    // The name, right of the check box when there is one.
    const int left = cell.left() + (checkRole ? 22 : 2);
    const QRect text(left, cell.top() + 1, view.fontMetrics().horizontalAdvance(item->text()) + 4,
                     cell.height() - 2);
    return measureText(shot, text.intersected(cell));
}

} // namespace yd::test
