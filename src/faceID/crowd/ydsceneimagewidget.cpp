/*
 * Shows a recorder's pictures as a grid of thumbnails that can be selected, previewed, added and
 * deleted. setPictures stores the encoded files and marks the grid dirty; the next paint decodes
 * them into one cached pixmap, and later paints only lay the selection frames over a copy of it.
 * The mouse handlers turn the press and current positions into a band that updateSelection tests
 * against the cells. Previewing and deleting start from selectedNames, adding starts from the
 * picture chooser. Adding and deleting end in a signal, so the grid changes only when setPictures
 * is called again.
 */
#include "ydsceneimagewidget.h"

#include "bounded_picture.h"
#include "crowdsetuphooks.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydfiledialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum SceneImageText {
    TextHint = 1539,
    TextAddTip = 2751,
    TextDeleteTip = 2752,
    TextMostPictures = 1298,
    TextTooLarge = 1541,
    TextDeleteQuestion = 21,
};
constexpr int kCellW = 200, kCellH = 150;
// A move counts once it exceeds this many pixels in either direction, measured from the last
// position taken.
constexpr int kMoveSlack = 10;

// Both callers test the result for null: renderGrid then draws just the name, and the preview
// opens with an empty label.
QImage decodeBase64(const QByteArray &text)
{
    return boundedpicture::read(QByteArray::fromBase64(text), "scene picture");
}
} // namespace

void sceneToastText(const QString &text, bool success) { crowdsetup::toastText(text, success); }
void sceneToast(int text, bool success) { crowdsetup::toast(text, success); }

const QStringList &ydSceneImageWidget::fileFilters()
{
    static const QStringList f{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp")};
    return f;
}

// Four cells to a row, 220 pixels apart across and 180 down. Picture 5 is column 1 of row 1 and
// starts at (250, 230). The sixteenth ends at x 890 and y 740, inside the fixed 920 by 780 window;
// a larger picture limit would need a larger window.
QRect ydSceneImageWidget::cellRect(int i) { return QRect(30 + (i % 4) * 220, 50 + (i / 4) * 180, kCellW, kCellH); }

ydSceneImageWidget::ydSceneImageWidget(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setFixedSize(920, 780);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(outer->contentsMargins().left(), outer->contentsMargins().top(),
                              outer->contentsMargins().right(), 0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 5, 0);
    m_LabHint = new QLabel(languageText(TextHint), this);
    m_LabHint->setObjectName(QStringLiteral("m_LabHint"));
    m_LabHint->setWordWrap(true);
    m_LabHint->setStyleSheet(QStringLiteral("color:#000000"));
    top->addWidget(m_LabHint);
    top->setStretch(0, 1);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnAdd = new QPushButton(this);
    m_btnDelete = new QPushButton(this);
    const struct {
        QPushButton *button;
        const char *image;
        int tip;
    } buttons[] = {{m_btnAdd, "Equipmentmanagement/AddDevice", TextAddTip},
                   {m_btnDelete, "Equipmentmanagement/DeleteDevice", TextDeleteTip}};
    for (const auto &b : buttons) {
        b.button->setFixedSize(30, 30);
        b.button->setObjectName(QStringLiteral("tablebtn"));
        b.button->setIcon(QIcon(imagePath(QLatin1String(b.image), true)));
        b.button->setToolTip(languageText(b.tip));
        top->addWidget(b.button);
    }
    outer->addLayout(top);
    outer->addItem(new QSpacerItem(20, 514, QSizePolicy::Minimum, QSizePolicy::Expanding));
    connect(m_btnAdd, &QPushButton::clicked, this, &ydSceneImageWidget::addBtnClicked);
    connect(m_btnDelete, &QPushButton::clicked, this, &ydSceneImageWidget::deleteBtnClicked);
    connect(this, &ydSceneImageWidget::mouseDoubleSig, this, &ydSceneImageWidget::mouseDoubleSlot);
}

// The signal goes out while the members still exist, so a directly connected receiver runs before
// the widget is torn down.
ydSceneImageWidget::~ydSceneImageWidget() { emit clearWidget(); }

void ydSceneImageWidget::setPictures(const QMap<QString, QByteArray> &pictures)
{
    m_gridDirty = true;
    m_pictureMap = pictures;
    m_areaRects.clear();
    m_selectedMap.clear();
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        m_areaRects.insert(it.key(), QRect());
        m_selectedMap.insert(it.key(), false);
    }
    update();
}

QStringList ydSceneImageWidget::selectedNames() const
{
    QStringList names;
    for (auto it = m_selectedMap.cbegin(); it != m_selectedMap.cend(); ++it)
        if (it.value())
            names << it.key();
    return names;
}

void ydSceneImageWidget::renderGrid()
{
    QPixmap grid(size());
    grid.fill(Qt::transparent);
    QPainter p(&grid);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().brush(QPalette::Window));
    p.drawRect(rect());
    int i = 0;
    // The running index follows the key order of m_pictureMap. updateSelection counts the same
    // way, so a click finds the picture that is drawn in that cell.
    for (auto it = m_pictureMap.cbegin(); it != m_pictureMap.cend(); ++it, ++i) {
        const QRect cell = cellRect(i);
        const QImage img = decodeBase64(it.value());
        if (!img.isNull()) {
            const int w = img.width(), h = img.height();
            const bool taller = double(w) / kCellW < double(h) / kCellH;
            if (w <= kCellW && h <= kCellH) {
                p.drawImage(cell.x() + (kCellW - w) / 2, cell.y() + (kCellH - h) / 2, img);
            } else if ((w <= kCellW && h > kCellH) || (w > kCellW && h > kCellH && taller)) {
                // Height is the tighter limit here. A 400 by 600 picture has the ratios 2 and 4,
                // is scaled to 100 by 150, and starts 50 pixels into the cell.
                const QImage s = img.scaledToHeight(kCellH, Qt::SmoothTransformation);
                p.drawImage(cell.x() + (kCellW - s.width()) / 2, cell.y(), s);
            } else {
                // Width is the tighter limit. An 800 by 300 picture becomes 200 by 75 and is
                // centred from top to bottom.
                const QImage s = img.scaledToWidth(kCellW, Qt::SmoothTransformation);
                p.drawImage(cell.x(), cell.y() + (kCellH - s.height()) / 2, s);
            }
        }
        // paintEvent takes its frames from these rectangles, which stay empty from setPictures
        // until the grid is rendered.
        m_areaRects.insert(it.key(), cell);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = p.fontMetrics().boundingRect(it.key());
        // A name wider than the cell starts at the cell's left edge, so that its beginning stays
        // readable.
        const int x = box.width() <= kCellW ? cell.x() + (kCellW - box.width()) / 2 : cell.x();
        p.drawText(x, cell.y() + box.height() + 152, it.key());
        p.setPen(Qt::NoPen);
    }
    m_gridPixmap = grid;
}

void ydSceneImageWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_gridDirty) {
        m_gridDirty = false;
        renderGrid();
        painter.drawPixmap(0, 0, m_gridPixmap);
        return;
    }
    // Painting on the copy leaves the cached grid without frames, so a deselected picture loses
    // its frame without any decoding. The inner painter has to end before the copy is drawn.
    QPixmap framed = m_gridPixmap;
    {
        QPainter p(&framed);
        p.setPen(QPen(QColor(255, 85, 0, 255), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (auto it = m_selectedMap.cbegin(); it != m_selectedMap.cend(); ++it) {
            if (!it.value())
                continue;
            const QRect c = m_areaRects.value(it.key());
            p.drawRect(c.x() - 1, c.y() - 1, c.width() + 2, c.height() + 2);
        }
    }
    painter.drawPixmap(0, 0, framed);
}

// With toggle, the cells under the band flip and the others keep their state. Without it the band
// is the whole selection, so a plain press on empty ground clears everything. On a press both
// corners are equal, which still gives a band of one pixel and hits the cell under the pointer.
void ydSceneImageWidget::updateSelection(bool toggle)
{
    const QRect band = QRect(m_pressPos, m_curPos).normalized();
    int i = 0;
    for (auto it = m_pictureMap.cbegin(); it != m_pictureMap.cend(); ++it, ++i) {
        // The cell itself, whether or not the grid was painted yet.
        const QRect cell = cellRect(i);
        if (band.intersects(cell)) {
            m_selectedMap[it.key()] = toggle ? !m_selectedMap.value(it.key()) : true;
        } else if (!toggle) {
            m_selectedMap[it.key()] = false;
        }
    }
}

void ydSceneImageWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = m_curPos = event->pos();
    updateSelection(event->modifiers() & Qt::ControlModifier);
    event->accept();
    update();
}

void ydSceneImageWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint d = event->pos() - m_curPos;
    if (qAbs(d.x()) <= kMoveSlack && qAbs(d.y()) <= kMoveSlack)
        return;
    m_curPos = event->pos();
    // A Ctrl drag must not run the selection again: each further move would flip the cells that
    // the press has already toggled.
    if (!(event->modifiers() & Qt::ControlModifier))
        updateSelection(false);
    event->accept();
    update();
}

void ydSceneImageWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_curPos = event->pos();
    if (!(event->modifiers() & Qt::ControlModifier))
        updateSelection(false);
    event->accept();
    update();
}

void ydSceneImageWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressPos = m_curPos = event->pos();
    // Cells do not overlap, so this leaves at most the one picture under the pointer selected, and
    // that is the one the preview opens.
    updateSelection(false);
    update();
    emit mouseDoubleSig();
}

void ydSceneImageWidget::mouseDoubleSlot()
{
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    // When the slot is called with several pictures selected, the first in name order is shown.
    const QString name = names.first();
    auto *label = new QLabel;
    label->setFixedSize(700, 500);
    label->setAlignment(Qt::AlignCenter);
    const QImage img = decodeBase64(m_pictureMap.value(name));
    if (!img.isNull())
        label->setPixmap(QPixmap::fromImage(img.scaled(700, 500, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Dialog_Base dialog(label, name, this);
    dialog.exec();
}

void ydSceneImageWidget::addBtnClicked()
{
    if (m_pictureMap.size() >= kMaxImages) {
        crowdsetup::toast(TextMostPictures, false);
        return;
    }
    const crowdsetup::Hooks &h = crowdsetup::Hooks::get();
    if (!h.choosePictures)
        return;
    const QStringList files = h.choosePictures(this, lastUsedFolder(), fileFilters());
    if (files.isEmpty())
        return;
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    if (files.first().isEmpty())
        return;
    // One file that is too large refuses the whole choice, and nothing is emitted. The size comes
    // from the file information, before any file is read.
    for (const QString &f : files)
        if (QFileInfo(f).size() > kMaxImageBytes) {
            crowdsetup::toast(TextTooLarge, false);
            return;
        }
    emit addImages(files, this);
}

void ydSceneImageWidget::deleteBtnClicked()
{
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    // Pictures leave the recorder for good: only a user who may change its
    // AI settings deletes them, and only after saying yes.
    if (!crowdsetup::requireAiConfig())
        return;
    if (!crowdsetup::confirmed(this, languageText(TextDeleteQuestion)))
        return;
    emit deleteImage(names, this);
}
