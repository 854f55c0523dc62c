/*
 * Draws a tree row in layers: the standard item with its state icon, then the line that marks a
 * drop position, then up to two picture buttons at the right edge. The buttons are not child
 * widgets of the view. Four template buttons hold the looks, and paint lends one to a rectangle
 * computed from the row, so a click has to be matched against the same rectangles elsewhere. What
 * a row shows is read from the model's roles at every paint, and no state is kept per row.
 * Renaming uses a line edit that is filled once, on creation, and written back under the edit
 * role.
 */
#include "ydpreviewmodeldelege.h"

#include "rowbuttonpainter.h"
#include "readable_text.h"
#include "rowbuttonpainter.h"

#include "previewenv.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
// Letters, digits and spaces only in names with the alternative wording.
const char *const kPlainNamePattern = "^[A-Za-z0-9\\s]+$";

SSPushButton *templateButton(const char *picture)
{
    // Made without a parent, so nothing but the delegate's destructor frees it. It lends its style
    // and picture to painting and is not shown here itself.
    auto *b = new SSPushButton(nullptr);
    b->setImageStrip(imagePath(QLatin1String(picture), true), 3, 20, 6, 0);
    b->resize(YdPreviewModelDelege::kButtonSide, YdPreviewModelDelege::kButtonSide);
    return b;
}
} // namespace

YdPreviewModelDelege::YdPreviewModelDelege(int showButtons, QObject *parent)
    : QStyledItemDelegate(parent), m_showButtons(showButtons != 0), m_edit(templateButton("Equipmentmanagement/Edit")),
      m_sync(templateButton("preview/SyncChannelName")), m_login(templateButton("Equipmentmanagement/logindev")),
      m_logout(templateButton("Equipmentmanagement/logoutdev"))
{
}

YdPreviewModelDelege::~YdPreviewModelDelege()
{
    delete m_edit;
    delete m_sync;
    delete m_login;
    delete m_logout;
}

QRect YdPreviewModelDelege::rightButtonRect(const QRect &row)
{
    // Flush with the right edge and centred in height. A row at left 0, top 100, 200 wide and 40
    // high gives left 170 and top 105; the second button of that row then starts at 140.
    return QRect(row.left() + row.width() - kButtonSide, row.top() + (row.height() - kButtonSide) / 2, kButtonSide,
                 kButtonSide);
}

QRect YdPreviewModelDelege::secondButtonRect(const QRect &row)
{
    return rightButtonRect(row).translated(-kButtonSide, 0);
}

void YdPreviewModelDelege::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    makeItemTextReadable(option);
    if (!index.isValid())
        return;
    // The state icon (online, offline, previewing ...) in place of the
    // decoration, converted the way the base class converts a decoration.
    const QVariant value = index.data(StateIconRole);
    if (!value.isValid())
        return;
    // The base class sets this feature for a valid decoration role. The state icon comes from
    // another role, so without the flag the style would leave the icon out.
    option->features |= QStyleOptionViewItem::HasDecoration;
    switch (value.userType()) {
    case QMetaType::QIcon: {
        option->icon = qvariant_cast<QIcon>(value);
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : (option->state & QStyle::State_Selected) ? QIcon::Selected
                                                                            : QIcon::Normal;
        const QIcon::State state = option->state & QStyle::State_Open ? QIcon::On : QIcon::Off;
        const QSize actual = option->icon.actualSize(option->decorationSize, mode, state);
        // The size may shrink to what the icon really has but not grow past the size the view
        // asked for, so a large icon cannot push the text aside.
        option->decorationSize = actual.boundedTo(option->decorationSize);
        break;
    }
    case QMetaType::QColor: {
        QPixmap pixmap(option->decorationSize);
        pixmap.fill(qvariant_cast<QColor>(value));
        option->icon = QIcon(pixmap);
        break;
    }
    case QMetaType::QImage: {
        const QImage image = qvariant_cast<QImage>(value);
        option->icon = QIcon(QPixmap::fromImage(image));
        // Pixels are turned into logical size: an image of 40 by 40 with a pixel ratio of 2 takes
        // 20 by 20 in the row.
        option->decorationSize = image.size() / image.devicePixelRatio();
        break;
    }
    case QMetaType::QPixmap: {
        const QPixmap pixmap = qvariant_cast<QPixmap>(value);
        option->icon = QIcon(pixmap);
        option->decorationSize = pixmap.size() / pixmap.devicePixelRatio();
        break;
    }
    default:
        break;
    }
}

void YdPreviewModelDelege::paintButton(QPainter *painter, const QRect &rect, SSPushButton *look) const
{
    QStyleOptionButton button;
    button.rect = rect;
    button.state = QStyle::State_Enabled;
    // The template's own style applies its picture style sheet.
    paintRowButton(painter, look, button);
}

void YdPreviewModelDelege::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The row goes first, because the drop line and the buttons are painted over it.
    paintWithoutFocus(this, painter, option, index);
    const QVariant line = index.data(DropLineRole);
    if (line.isValid()) {
        painter->save();
        painter->setPen(QPen(QColor(0, 0, 0), 2));
        const QRect r = option.rect;
        // Three cases in one value: invalid means no line, true a line at the top of the row,
        // false one at the bottom. The validity test must therefore stay apart from the bool.
        const int y = line.toBool() ? r.top() + 1 : r.bottom();
        painter->drawLine(r.left(), y, r.right(), y);
        painter->restore();
    }
    if (!m_showButtons)
        return;
    // Edit and sync share the right-hand place, so a row that asks for both gets the edit button.
    if (index.data(EditButtonRole).toBool())
        paintButton(painter, rightButtonRect(option.rect), m_edit);
    else if (index.data(SyncButtonRole).toBool())
        paintButton(painter, rightButtonRect(option.rect), m_sync);
    const QVariant login = index.data(LoginButtonRole);
    // A missing value or -1 leaves the place empty, 1 shows the login picture, and other values
    // show the logout picture.
    if (login.isValid() && login.toInt() != -1)
        paintButton(painter, secondButtonRect(option.rect), login.toInt() == 1 ? m_login : m_logout);
}

QWidget *YdPreviewModelDelege::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    auto *edit = new ydLineEdit(parent);
    if (YdPreviewEnv::instance()->buildOption(PreviewBuildOption::AltTourWording))
        edit->setPattern(QLatin1String(kPlainNamePattern));
    const int limit = index.data(NameLengthRole).toInt();
    // Unlimited has to be said as -1. A model that returns nothing for this role yields 0 here,
    // which switches the limit on with length 0.
    edit->limitOn = limit != -1;
    if (limit != -1)
        edit->setLimitLength(limit);
    edit->setFixedHeight(35);
    edit->setText(index.data(Qt::DisplayRole).toString());
    return edit;
}

void YdPreviewModelDelege::setEditorData(QWidget *, const QModelIndex &) const
{
    // The editor got the name when it was made; a refresh of the row while
    // the operator types must not overwrite what was typed.
}

void YdPreviewModelDelege::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<ydLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void YdPreviewModelDelege::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    // The fixed height from createEditor still holds, so position and width follow the row while
    // the editor stays 35 high.
    editor->setGeometry(option.rect);
}
