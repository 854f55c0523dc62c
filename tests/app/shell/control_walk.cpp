#include "control_walk.h"

#include "painted_texts.h"
#include "text_contrast.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QScreen>
#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QRegularExpression>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QToolButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidgetAction>

#include <climits>
#include <cstdlib>
#include <memory>

namespace walk {

namespace {

QString plain(const QString &text)
{
    return (Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).trimmed();
}

// Labels that stay empty until there is something to report (a refused
// password, a test result, a running count, the add dialog's login wait,
// a player's speed before anything plays),
// and the title bar's logo place, under which the bar paints the logo:
// empty is their resting state.
bool isMessageLabel(const QLabel *l)
{
    static const QRegularExpression names(QStringLiteral("tip|hint|error|result|status|warn|count|progress|searching|labtime|logoLabel|speed"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The crowd-control counter panel names its channel or group only once
    // a count has come in.
    return names.match(l->objectName()).hasMatch() || l->objectName() == QLatin1String("m_pLabCh");
}

// Parts of Qt's own composite controls (spin box arrows, tab scrollers,
// combo box views) are drawn by Qt and are not the program's controls.
bool isQtInternal(const QWidget *w)
{
    // Qt names the parts it makes itself "qt_..." (scroll area viewports and
    // tab widget stacks hold the program's controls and are walked through;
    // a tab widget's tab bar shows the program's tab texts).
    const QString name = w->objectName();
    if (name.startsWith(QLatin1String("qt_")) && !name.endsWith(QLatin1String("viewport")) &&
        !name.endsWith(QLatin1String("stackedwidget")) && name != QLatin1String("qt_tabwidget_tabbar"))
        return true;
    // The button of a line edit's action shows the action's icon.
    if (QLatin1String(w->metaObject()->className()) == QLatin1String("QLineEditIconButton"))
        return !static_cast<const QAbstractButton *>(w)->icon().pixmap(16, 16).isNull();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if ((qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
                       qobject_cast<const QScrollBar *>(p) || qobject_cast<const QTabBar *>(p)))
            return true;
    }
    return false;
}

bool shown(const QWidget *w, const QWidget *root)
{
    return w->isVisible() && w->width() > 1 && w->height() > 1 && w->window() == root->window();
}

// A check box without a text of its own is named by a label beside it (a
// record-type row: box, colour mark, text): it passes when it carries that
// label's text as its accessible name and the label is shown within its row.
bool namedByLabelBeside(const QAbstractButton *b, const QWidget *root)
{
    const QString name = plain(b->accessibleName());
    if (name.isEmpty())
        return false;
    const QWidget *row = b->parentWidget();
    for (int up = 0; row && up < 1 && row != root; ++up)
        row = row->parentWidget();
    if (!row)
        return false;
    for (const QLabel *l : row->findChildren<const QLabel *>())
        if (shown(l, root) && plain(l->text()) == name)
            return true;
    return false;
}

// The picture of a menu entry drawn as a row of widgets (a picture button
// beside the entry's text): the row's text names it, as an action's text
// names its icon.
bool namedByMenuRow(const QAbstractButton *b, const QWidget *root)
{
    bool inMenu = false;
    for (const QWidget *p = b->parentWidget(); p && !inMenu; p = p->parentWidget())
        inMenu = qobject_cast<const QMenu *>(p) != nullptr;
    const QWidget *row = b->parentWidget();
    if (!inMenu || !row)
        return false;
    for (const QLabel *l : row->findChildren<const QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if ((shown(l, root) || !root->isVisible()) && !plain(l->text()).isEmpty())
            return true;
    return false;
}

} // namespace

namespace {

int distance(QRgb a, QRgb b)
{
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))), std::abs(qBlue(a) - qBlue(b)));
}

QHash<QRgb, int> colourCounts(const QImage &img, int margin)
{
    QHash<QRgb, int> counts;
    for (int y = margin; y < img.height() - margin; ++y)
        for (int x = margin; x < img.width() - margin; ++x)
            ++counts[img.pixel(x, y)];
    return counts;
}

QRgb dominantOf(const QHash<QRgb, int> &counts)
{
    QRgb dominant = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            dominant = it.key();
        }
    return dominant;
}

QRgb dominantColour(const QImage &img) { return dominantOf(colourCounts(img, 0)); }

// Pixels far from the image's most common colour: a picture or a glyph,
// not a gradient or a shadow.
int farPixels(const QImage &img, int margin)
{
    const QHash<QRgb, int> counts = colourCounts(img, margin);
    const QRgb dominant = dominantOf(counts);
    int far = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (distance(it.key(), dominant) > 48)
            far += it.value();
    return far;
}

} // namespace

bool paintsSomething(QWidget *w)
{
    if (!qobject_cast<QAbstractButton *>(w) && w->parentWidget()) {
        // A picture or a shape inside the widget (a knob, a mark drawn by a
        // style sheet with rounded corners).
        const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (farPixels(own, 0) >= 4)
            return true;
        // What the parent itself paints there (a logo drawn by a title bar),
        // and a widget filled with a colour of its own that stands out from
        // the parent's background. Only the parent's own painting counts:
        // the texts of the neighbours are not this widget's meaning.
        QWidget *p = w->parentWidget();
        QImage behind(w->size(), QImage::Format_RGB32);
        behind.fill(Qt::black);
        p->render(&behind, QPoint(), QRegion(w->geometry()), QWidget::DrawWindowBackground);
        return farPixels(behind, 0) >= 4 || distance(dominantColour(own), dominantColour(behind)) > 48;
    }
    // A button's own frame and background are not its picture: only what is
    // inside them counts.
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return farPixels(img, qMin(4, qMin(img.width(), img.height()) / 4)) >= 4;
}

QString pathOf(QWidget *w, QWidget *root)
{
    QStringList parts;
    for (QWidget *p = w; p && p != root; p = p->parentWidget()) {
        const QString name = p->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                     : QStringLiteral("%1:%2").arg(QString::fromLatin1(p->metaObject()->className()), name));
    }
    return parts.join(QLatin1Char('/'));
}

QStringList emptyControls(QWidget *root, const QString &where)
{
    QStringList out;
    auto problem = [&](QWidget *w, const QString &what) {
        out << QStringLiteral("%1 %2: %3").arg(where, pathOf(w, root), what);
    };
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!shown(w, root) || isQtInternal(w))
            continue;
        // A message box exists to say something.
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (plain(box->text()).isEmpty())
                problem(w, QStringLiteral("message box with no text"));
        } else if (w->inherits("Widget_ConfirmBox")) {
            auto *message = w->findChild<QLabel *>(QStringLiteral("m_pMsg"));
            if (!message || plain(message->text()).isEmpty())
                problem(w, QStringLiteral("message box with no text"));
        }
        if (auto *l = qobject_cast<QLabel *>(w)) {
            const bool picture = !l->pixmap(Qt::ReturnByValue).isNull() || l->movie();
            if (plain(l->text()).isEmpty() && !picture && !isMessageLabel(l) && !paintsSomething(l))
                problem(w, QStringLiteral("label with no text"));
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *b = static_cast<QAbstractButton *>(w);
            // A box on a picture, without a text beside it, is named by its tip.
            if (plain(b->text()).isEmpty() && b->icon().isNull() && !namedByLabelBeside(b, root) &&
                plain(b->toolTip()).isEmpty())
                problem(w, QStringLiteral("%1 with no text").arg(qobject_cast<QCheckBox *>(w) ? "check box" : "radio button"));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A tool button drawn as an icon only shows no text; an icon made
            // from a picture the skin lacks shows nothing.
            auto *tool = qobject_cast<QToolButton *>(w);
            const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !b->icon().isNull();
            const bool text = !plain(b->text()).isEmpty() && !iconOnly;
            const bool icon = !b->icon().pixmap(b->iconSize()).isNull();
            // An icon counts when it shows: one drawn in the colour of the
            // button's background, or squeezed out by the button's padding,
            // leaves a blank button.
            if (!text && !paintsSomething(b))
                problem(w, icon ? QStringLiteral("button whose picture does not show")
                                : QStringLiteral("button with neither text nor picture"));
            else if (!text && plain(b->toolTip()).isEmpty() && !namedByMenuRow(b, root))
                problem(w, QStringLiteral("button without text has no tool tip"));
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            // A titled frame; untitled flat boxes only group their contents.
            if (plain(g->title()).isEmpty() && (g->isCheckable() || !g->isFlat()))
                problem(w, QStringLiteral("group box with no title"));
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && plain(t->tabText(i)).isEmpty() && t->tabIcon(i).pixmap(t->iconSize()).isNull())
                    problem(w, QStringLiteral("tab %1 with neither text nor icon").arg(i));
        }
    }
    return out;
}

QStringList emptyMenuEntries(QMenu *menu, const QString &where)
{
    QStringList out;
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction *a = actions.at(i);
        if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction *>(a))
            continue;
        if (plain(a->text()).isEmpty() && a->icon().pixmap(16, 16).isNull())
            out << QStringLiteral("%1 menu entry %2 (%3): entry with neither text nor icon")
                       .arg(where)
                       .arg(i)
                       .arg(a->objectName().isEmpty() ? QStringLiteral("-") : a->objectName());
        // A submenu's entries show once the operator opens it from here.
        if (QMenu *sub = a->menu(); sub && sub != menu)
            out << emptyMenuEntries(sub, QStringLiteral("%1 submenu %2").arg(where).arg(i));
    }
    // Entries drawn by widgets of their own.
    out << emptyControls(menu, where);
    return out;
}

namespace {

// The text a control shows, as it draws it: mnemonic marks ("&Save") are
// drawn as an underline, not as a character.
QString shownText(const QString &text, bool mnemonic)
{
    if (!mnemonic)
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

struct ShownText {
    QString text;    // empty: the control shows no text of its own
    QRect room;      // where the control draws it, in its own coordinates
    int extra = 0;   // what else shares that room (an icon beside the text)
    bool wrapped = false;
};

// The text of a label, button, check box or combo box and the room its
// style gives it.
ShownText textOf(QWidget *w)
{
    ShownText t;
    QStyle *style = w->style();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (!l->pixmap(Qt::ReturnByValue).isNull() || l->movie() || l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return t;
        t.text = shownText(l->text(), l->buddy() != nullptr);
        QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0);
        if (indent > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            r.setWidth(r.width() - indent);
        t.room = r;
        t.wrapped = l->wordWrap();
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->isEditable())
            return t;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        opt.subControls = QStyle::SC_All;
        t.text = c->currentText();
        // The label is drawn one pixel in from each side of the field.
        t.room = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).adjusted(1, 0, -1, 0);
        if (!opt.currentIcon.isNull())
            t.extra = c->iconSize().width() + 4;
    } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        auto *b = static_cast<QAbstractButton *>(w);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        t.text = shownText(b->text(), true);
        t.room = style->subElementRect(qobject_cast<QCheckBox *>(w) ? QStyle::SE_CheckBoxContents
                                                                  : QStyle::SE_RadioButtonContents,
                                       &opt, b);
        if (!b->icon().isNull())
            t.extra = b->iconSize().width() + 4;
    } else if (auto *p = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = p->text();
        opt.icon = p->icon();
        opt.iconSize = p->iconSize();
        if (p->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (p->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        t.text = shownText(p->text(), true);
        t.room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
        if (!p->icon().isNull() && !t.text.isEmpty())
            t.extra = p->iconSize().width() + 4;
        if (p->menu())
            t.extra += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, p);
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A field shows its text from the left: a text wider than its room
        // is cut at the right or scrolled, its start gone. The field keeps
        // 2 px on either side, and its action buttons take their room.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect r = style->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        r.adjust(2, 0, -2, 0);
        for (QWidget *side : e->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (side->isVisible() && side->geometry().intersects(r)) {
                if (side->geometry().center().x() < r.center().x())
                    r.setLeft(qMax(r.left(), side->geometry().right() + 1));
                else
                    r.setRight(qMin(r.right(), side->geometry().left() - 1));
            }
        // A long text (a path, a name) scrolls in its field; a short value
        // without spaces (a number, a size) is meant to be seen whole.
        const QString text = e->displayText();
        if (text.size() > 12 || text.contains(QLatin1Char(' ')))
            return t;
        t.text = text;
        t.room = r;
    } else if (auto *tb = qobject_cast<QToolButton *>(w)) {
        const Qt::ToolButtonStyle how = tb->toolButtonStyle();
        if (how == Qt::ToolButtonIconOnly || (how == Qt::ToolButtonFollowStyle) || (!tb->icon().isNull() && how == Qt::ToolButtonTextUnderIcon))
            return t;
        QStyleOptionToolButton opt;
        opt.initFrom(tb);
        opt.text = tb->text();
        opt.toolButtonStyle = how;
        opt.subControls = QStyle::SC_ToolButton;
        if (tb->menu() || tb->popupMode() == QToolButton::MenuButtonPopup)
            opt.subControls |= QStyle::SC_ToolButtonMenu;
        const int fw = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, tb);
        t.text = shownText(tb->text(), true);
        t.room = style->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, tb).adjusted(fw, fw, -fw, -fw);
        if (how == Qt::ToolButtonTextBesideIcon && !tb->icon().isNull())
            t.extra = tb->iconSize().width() + 4;
    }
    return t;
}

// The part of an elided text before its ellipsis.
QString beforeEllipsis(const QString &text)
{
    QString s = text.trimmed();
    if (s.endsWith(QChar(0x2026)))
        s.chop(1);
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.trimmed();
}

// A text cut short with an ellipsis; a browse button's "..." is a whole text.
bool elided(const QString &text)
{
    const QString s = text.trimmed();
    return (s.endsWith(QChar(0x2026)) || s.endsWith(QLatin1String("..."))) && !beforeEllipsis(s).isEmpty();
}

// The part of `w` (in its own coordinates) its parents leave on the
// screen and no widget drawn over it covers (a squeezed layout piles rows
// on one another), up to the scroll area it lies in: what a scroll area
// hides is scrolled away, not cut off.
// Takes from `r` (in `w`'s coordinates) the siblings that `p` draws over its
// child `level` (one of `w`'s ancestors, or `w`): those after it in its list.
void subtractLaterSiblings(QRegion &r, QWidget *w, QWidget *p, QWidget *level)
{
    const QObjectList &siblings = p->children();
    for (int i = siblings.indexOf(level) + 1; i >= 1 && i < siblings.size(); ++i) {
        auto *s = qobject_cast<QWidget *>(siblings.at(i));
        if (s && s->isVisible() && !s->isWindow() && s->geometry().intersects(level->geometry()))
            r -= QRegion(QRect(w->mapFrom(p, s->pos()), s->size()));
    }
}

QRect unclippedRect(QWidget *w)
{
    QRegion r(w->rect());
    QWidget *level = w;
    for (QWidget *p = w->parentWidget(); p && !w->isWindow(); level = p, p = p->parentWidget()) {
        subtractLaterSiblings(r, w, p, level);
        r &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (qobject_cast<QAbstractScrollArea *>(p->parentWidget()) || p->isWindow())
            break;
    }
    return r.boundingRect();
}

// Scrolls `w` into sight in every scroll area whose content holds it, as the
// operator scrolls to read it, and scrolls them back when it goes: a text
// the edge of a viewport cuts is read whole once scrolled to, and only one
// the viewport has no room for stays cut.
class ScrolledIntoSight {
public:
    explicit ScrolledIntoSight(QWidget *w)
    {
        for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(p);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
                continue;
            m_saved.append({area, {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()}});
            area->ensureWidgetVisible(w, 0, 0);
        }
    }
    ~ScrolledIntoSight()
    {
        for (int i = m_saved.size() - 1; i >= 0; --i)
            if (QScrollArea *area = m_saved.at(i).first) {
                area->horizontalScrollBar()->setValue(m_saved.at(i).second.x());
                area->verticalScrollBar()->setValue(m_saved.at(i).second.y());
            }
    }
    ScrolledIntoSight(const ScrolledIntoSight &) = delete;
    ScrolledIntoSight &operator=(const ScrolledIntoSight &) = delete;

private:
    QList<QPair<QPointer<QScrollArea>, QPoint>> m_saved;
};

} // namespace

namespace {

// What of `w` (in its own coordinates) the operator sees: not under its
// children, not under the siblings drawn after it, up to the window.
QRegion seenRegion(QWidget *w)
{
    QRegion r = w->visibleRegion();
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (c && c->isVisible() && !c->isWindow())
            r -= QRegion(c->geometry());
    }
    QWidget *level = w;
    for (QWidget *p = w->parentWidget(); p && !level->isWindow(); level = p, p = p->parentWidget())
        subtractLaterSiblings(r, w, p, level);
    return r;
}

// How far a text stands out from the ground it is drawn on: against the
// commonest colour of its box, its pen where the pen's colour shows there
// (the glyphs' cores), else the pixel that stands out most.
yd::test::MeasuredText measurePainted(const QImage &shot, const QRect &area, const QColor &pen)
{
    yd::test::MeasuredText m = yd::test::measureText(shot, area);
    if (!pen.isValid())
        return m;
    int near = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom() && near < 3; ++y)
        for (int x = r.left(); x <= r.right() && near < 3; ++x)
            near += distance(shot.pixel(x, y) | 0xff000000u, pen.rgb() | 0xff000000u) <= 24 ? 1 : 0;
    if (near >= 3) {
        m.text = pen;
        m.ratio = contrastRatio(pen, m.background);
    }
    return m;
}

} // namespace

QStringList lowContrastTexts(QWidget *root, const QString &where, QStringList *covered)
{
    QStringList out;
    const QImage shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.width() > 0 && root->width() > 0 ? qreal(shot.width()) / root->width() : 1;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        // Disabled controls are left out, as the contrast rules leave out
        // inactive ones; Qt's own parts of a composite control (a spin
        // box's field, a combo box's list) are read where they show.
        if (!shown(w, root) || !w->isEnabled() || !w->isVisibleTo(root) || w->graphicsEffect())
            continue;
        const QRegion seen = seenRegion(w);
        QSet<QString> reported;
        for (const PaintedText &t : paintedTexts(w)) {
            // A text mostly hidden (under another control, scrolled away)
            // is not what the operator reads; one hidden in part is cut.
            const QRegion part = seen & t.rect;
            int area = 0;
            for (const QRect &r : part)
                area += r.width() * r.height();
            const int wholeArea = t.whole.width() * t.whole.height();
            const QRect shownPart = part.boundingRect();
            bool cut = shownPart.width() + 2 < t.whole.width() || shownPart.height() * 3 < t.whole.height() * 2;
            // A field scrolls its text (the text length's check is the
            // fields' own, clippedTexts).
            if (qobject_cast<QLineEdit *>(w))
                cut = false;
            // A list's text at the edge of its viewport is scrolled to.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
                cut = cut && area->horizontalScrollBar()->maximum() == 0 && area->verticalScrollBar()->maximum() == 0;
            if (covered && area > 0 && cut && !reported.contains(QStringLiteral("cut ") + t.text)) {
                reported << QStringLiteral("cut ") + t.text;
                *covered << QStringLiteral("%1 %2 \"%3\": %4x%5 of %6x%7 px shown")
                                .arg(where, pathOf(w, root), t.text.left(40))
                                .arg(shownPart.width())
                                .arg(shownPart.height())
                                .arg(t.whole.width())
                                .arg(t.whole.height());
            }
            if (area * 10 < wholeArea * 9 && area * 10 < t.rect.width() * t.rect.height() * 9)
                continue;
            const QRect box = part.boundingRect();
            const QRect inRoot(w->mapTo(root, box.topLeft()) * ratio, box.size() * ratio);
            const QColor pen = t.pen.alpha() == 255 ? t.pen : QColor();
            const yd::test::MeasuredText m = measurePainted(shot, inRoot, pen);
            const double least = isLargeText(t.font) ? kMinLargeTextContrast : kMinTextContrast;
            if (m.ratio >= least || reported.contains(t.text))
                continue;
            reported << t.text;
            out << QStringLiteral("%1 %2 \"%3\": text %4 on %5, contrast %6:1")
                       .arg(where, pathOf(w, root), t.text.left(40), m.text.name(), m.background.name())
                       .arg(m.ratio, 0, 'f', 2);
        }
    }
    return out;
}

QStringList clippedTexts(QWidget *root, const QString &where)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!shown(w, root) || isQtInternal(w))
            continue;
        const ShownText t = textOf(w);
        if (t.text.trimmed().isEmpty())
            continue;
        const auto problem = [&](const QString &what) {
            out << QStringLiteral("%1 %2 \"%3\": %4").arg(where, pathOf(w, root), t.text.left(40), what);
        };
        if (elided(t.text)) {
            const QString tip = plain(w->toolTip());
            const QString start = beforeEllipsis(t.text);
            if (tip.isEmpty() || elided(tip) || !tip.startsWith(start) || tip.size() <= start.size())
                problem(QStringLiteral("elided, and no tool tip holds the whole text"));
            continue;
        }
        const QFontMetrics fm = w->fontMetrics();
        const ScrolledIntoSight scrolled(w);
        // What of the room is on the screen: a parent narrower than the
        // control cuts its text as surely as a narrow control does.
        const QRect room = t.room.intersected(unclippedRect(w));
        if (room.isEmpty())
            continue;   // scrolled out of sight
        if (t.wrapped) {
            auto *l = static_cast<QLabel *>(w);
            const int needed = l->heightForWidth(l->width());
            int word = 0;
            for (const QString &part : t.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                word = qMax(word, fm.horizontalAdvance(part));
            if (word > room.width() + 1)
                problem(QStringLiteral("a word needs %1 px, has %2").arg(word).arg(room.width()));
            else if (qMax(needed, 0) > qMin(l->height(), room.height() + 2 * l->margin()) + 1)
                problem(QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(l->height()));
            continue;
        }
        const QStringList lines = t.text.split(QLatin1Char('\n'));
        int wide = 0;
        for (const QString &line : lines)
            wide = qMax(wide, fm.horizontalAdvance(line));
        wide += t.extra;
        // A line may overhang its box by a pixel of antialiasing.
        const int high = fm.height() + (lines.size() - 1) * fm.lineSpacing();
        if (wide > room.width() + 1)
            problem(QStringLiteral("needs %1 px, has %2").arg(wide).arg(room.width()));
        else if (high > room.height() + 3)
            problem(QStringLiteral("needs %1 px of height, has %2").arg(high).arg(room.height()));
    }
    return out;
}

namespace {

// The operator's controls: what shows a text or takes an input. The
// frames and plain widgets around them lay them out.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QAbstractItemView *>(w);
}

} // namespace

QStringList cutControls(QWidget *root, const QString &where)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!shown(w, root) || isQtInternal(w) || !isControl(w) || w->isWindow())
            continue;
        // A label's box is empty room around its text: what its parents cut
        // of its text is the painted texts' check.
        if (qobject_cast<QLabel *>(w) && w->styleSheet().isEmpty() && !w->autoFillBackground())
            continue;
        // What of it its parents show, up to the window or the scroll area
        // it lies in.
        QRect left = w->rect();
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                break;
            left &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
            if (p->isWindow())
                break;
        }
        // A few pixels of a control's margin are no loss; a quarter of it,
        // or six pixels, are (a field's or a button's frame, a picture).
        const int lostWidth = w->width() - left.width(), lostHeight = w->height() - left.height();
        if (lostWidth * 4 < w->width() && lostHeight * 4 < w->height() && lostWidth < 6 && lostHeight < 6)
            continue;
        // One the layout has hidden all but nothing of (a squeezed spacer
        // row) shows nothing to read; one scrolled away neither.
        if (left.isEmpty())
            continue;
        const QString tip = plain(w->toolTip());
        out << QStringLiteral("%1 %2%3: %4x%5, %6x%7 of it shown")
                   .arg(where, pathOf(w, root), tip.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(tip))
                   .arg(w->width())
                   .arg(w->height())
                   .arg(left.width())
                   .arg(left.height());
    }
    return out;
}

QStringList faintIndicators(QWidget *root, const QString &where)
{
    QStringList out;
    const QImage shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.width() > 0 && root->width() > 0 ? qreal(shot.width()) / root->width() : 1;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        const bool radio = qobject_cast<QRadioButton *>(b) != nullptr;
        if ((!radio && !qobject_cast<QCheckBox *>(b)) || !shown(b, root) || isQtInternal(b) || !b->isEnabled())
            continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect box = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                                     &opt, b);
        if (box.width() < 4 || box.height() < 4 || !b->visibleRegion().boundingRect().contains(box))
            continue;
        // The ground is what lies around the box; the box shows where its
        // pixels differ most from it.
        const QRect around = box.adjusted(-3, -3, 3, 3).intersected(b->rect());
        const QRect inRoot(b->mapTo(root, around.topLeft()) * ratio, around.size() * ratio);
        const QRect boxInRoot(b->mapTo(root, box.topLeft()) * ratio, box.size() * ratio);
        QHash<QRgb, int> ring;
        for (int y = inRoot.top(); y <= inRoot.bottom(); ++y)
            for (int x = inRoot.left(); x <= inRoot.right(); ++x)
                if (shot.rect().contains(x, y) && !boxInRoot.contains(x, y))
                    ++ring[shot.pixel(x, y) | 0xff000000u];
        if (ring.isEmpty())
            continue;
        const QColor ground(dominantOf(ring));
        double best = 1;
        QColor mark = ground;
        for (int y = boxInRoot.top(); y <= boxInRoot.bottom(); ++y)
            for (int x = boxInRoot.left(); x <= boxInRoot.right(); ++x) {
                if (!shot.rect().contains(x, y))
                    continue;
                const QColor c(shot.pixel(x, y));
                const double r = contrastRatio(c, ground);
                if (r > best)
                    best = r, mark = c;
            }
        if (best < kMinControlContrast)
            out << QStringLiteral("%1 %2 \"%3\": %4 %5 on %6, contrast %7:1")
                       .arg(where, pathOf(b, root), plain(b->text()).left(40), radio ? "circle" : "box", mark.name(),
                            ground.name())
                       .arg(best, 0, 'f', 2);
    }
    return out;
}

QString offScreen(QWidget *w)
{
    QWidget *window = w->window();
    QScreen *screen = window->screen();
    if (!screen)
        return QString();
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return QString();
    return QStringLiteral("%1x%2 at %3,%4 is not wholly on the screen's %5x%6 at %7,%8")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y())
        .arg(area.width())
        .arg(area.height())
        .arg(area.x())
        .arg(area.y());
}

QString unclosable(QWidget *w)
{
    const Qt::WindowFlags f = w->windowFlags();
    // A pop-up closes at a click beside it.
    if (w->windowType() == Qt::Popup)
        return QString();
    const bool titleBarClose = !(f & Qt::FramelessWindowHint) &&
                               (!(f & Qt::CustomizeWindowHint) || (f & Qt::WindowCloseButtonHint));
    if (titleBarClose)
        return QString();
    static const QRegularExpression closing(
        QStringLiteral("\\b(close|cancel|ok|done|exit|quit|back|finish|no)\\b|^\\s*[x\u00d7\u2715]\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closingName(QStringLiteral("close|cancel|quit|exit"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || !b->isEnabled() || b->window() != w)
            continue;
        if (closing.match(plain(b->text())).hasMatch() || closing.match(plain(b->toolTip())).hasMatch() ||
            closingName.match(b->objectName()).hasMatch())
            return QString();
    }
    QWidget *target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Closed, or taken back into the window it came from.
    if (!w->isVisible() || !w->isWindow())
        return QString();
    return QStringLiteral("no title-bar close, no close, cancel or OK button, and Esc leaves it open");
}

bool stillShowsDialog(const QImage &before, const QImage &dialog, const QImage &after, const QRect &area)
{
    const QRect r = area.intersected(before.rect()).intersected(after.rect());
    int telling = 0, shown = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QPoint d(x - area.left(), y - area.top());
            if (!dialog.rect().contains(d))
                continue;
            const QRgb dp = dialog.pixel(d) | 0xff000000u;
            if ((before.pixel(x, y) | 0xff000000u) == dp)
                continue;   // the dialog and the parent agree here
            ++telling;
            if ((after.pixel(x, y) | 0xff000000u) == dp)
                ++shown;
        }
    return telling > 0 && shown * 2 > telling;
}

namespace {

// Records what a painting shows the operator: texts and pictures. Shapes
// (fills, frames, lines) are left to the pixels.
class ShownPaintEngine final : public RecordingEngine {
public:
    int texts = 0;
    int pictures = 0;

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &) override { note(r, pm.toImage()); }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &) override { note(r, pm.toImage()); }
    void drawImage(const QRectF &r, const QImage &img, const QRectF &, Qt::ImageConversionFlags) override
    {
        note(r, img);
    }
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        if (!item.text().trimmed().isEmpty())
            ++texts;
    }

private:
    // A picture shows when it is drawn larger than a dot, some of it is not
    // transparent, and it is more than a button's plain face: the style
    // draws a button whose own picture is missing as a cached picture of
    // its bevel, a frame around a smooth fill.
    void note(const QRectF &r, const QImage &img)
    {
        if (r.width() < 2 || r.height() < 2 || img.isNull())
            return;
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        bool opaque = false;
        for (int y = 0; y < argb.height() && !opaque; ++y)
            for (int x = 0; x < argb.width() && !opaque; ++x)
                opaque = qAlpha(argb.pixel(x, y)) > 32;
        if (!opaque)
            return;
        if (r.width() < 16 || r.height() < 16 || hasContent(argb, Qt::black) || hasContent(argb, Qt::white))
            ++pictures;
    }
    // Seen on `ground`, something inside the picture's border stands out
    // (a grey glyph vanishes on a grey ground, not on black or white).
    static bool hasContent(const QImage &argb, const QColor &ground)
    {
        QImage on(argb.size(), QImage::Format_RGB32);
        on.fill(ground);
        {
            QPainter p(&on);
            p.drawImage(QPoint(0, 0), argb);
        }
        return farPixels(on, qMin(4, qMin(on.width(), on.height()) / 4)) >= 4;
    }
};

using ShownPaintDevice = RecordingDevice<ShownPaintEngine>;

// What a view gives its delegates to paint with (its own options).
struct ViewOptionsOf : QAbstractItemView {
    using QAbstractItemView::viewOptions;
};

QStyleOptionViewItem viewOptions(QAbstractItemView *view)
{
    QStyleOptionViewItem (QAbstractItemView::*options)() const = &ViewOptionsOf::viewOptions;
    return (view->*options)();
}

bool columnHidden(QAbstractItemView *view, int column)
{
    if (auto *t = qobject_cast<QTableView *>(view))
        return t->isColumnHidden(column);
    if (auto *t = qobject_cast<QTreeView *>(view))
        return t->isColumnHidden(column);
    return column > 0 && !view->inherits("QTableView") && !view->inherits("QTreeView");
}

// The first rows the view shows: the root's rows, and in a tree the rows
// of the branches it has open.
QList<QModelIndex> shownRows(QAbstractItemView *view, int most)
{
    QList<QModelIndex> rows;
    QAbstractItemModel *m = view->model();
    auto *tree = qobject_cast<QTreeView *>(view);
    std::function<void(const QModelIndex &)> walkRows = [&](const QModelIndex &parent) {
        for (int r = 0; r < m->rowCount(parent) && rows.size() < most; ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            const QRect rect = view->visualRect(i);
            if (rect.isValid() && rect.intersects(view->viewport()->rect()))
                rows << i;
            if (tree && tree->isExpanded(i))
                walkRows(i);
        }
    };
    walkRows(view->rootIndex());
    return rows;
}

// The image of `paint` on a transparent cell of `size`.
QImage paintedCell(const QSize &size, const std::function<void(QPainter *)> &paint)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint(&p);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

int channelDistance(QRgb a, QRgb b)
{
    return qMax(distance(a, b), std::abs(qAlpha(a) - qAlpha(b)));
}

// The box of the pixels where `img` differs from `plain`, and how many do.
QRect differing(const QImage &img, const QImage &plain, int *count)
{
    QRect box;
    *count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (channelDistance(img.pixel(x, y), plain.pixel(x, y)) > 48) {
                ++*count;
                box |= QRect(x, y, 1, 1);
            }
    return box;
}

} // namespace

QStringList emptyCells(QAbstractItemView *view, const QString &where)
{
    QStringList out;
    QAbstractItemModel *m = view ? view->model() : nullptr;
    if (!m || !view->isVisible())
        return out;
    const QString viewName = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                          : view->objectName();
    const QStyleOptionViewItem base = viewOptions(view);
    QStyle *style = view->style();
    for (const QModelIndex &row : shownRows(view, 8)) {
        for (int c = 0; c < m->columnCount(row.parent()) && c < 16; ++c) {
            const QModelIndex index = m->index(row.row(), c, row.parent());
            if (!index.isValid() || columnHidden(view, c) || view->indexWidget(index))
                continue;
            const QRect cell = view->visualRect(index).intersected(view->viewport()->rect());
            if (cell.width() < 4 || cell.height() < 4)
                continue;
            QAbstractItemDelegate *delegate = view->itemDelegate(index);
            if (!delegate)
                continue;
            QStyleOptionViewItem option = base;
            option.rect = QRect(QPoint(0, 0), view->visualRect(index).size());
            option.index = index;
            if (view->selectionModel() && view->selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            const QString at = QStringLiteral("%1 %2 cell (%3, %4)").arg(where, viewName).arg(row.row()).arg(c);

            ShownPaintDevice recorder(option.rect.size());
            {
                QPainter p(&recorder);
                delegate->paint(&p, option, index);
            }
            if (recorder.engine().texts > 0 || recorder.engine().pictures > 0)
                continue;
            const QString text = plain(index.data(Qt::DisplayRole).toString());
            const QVariant decoration = index.data(Qt::DecorationRole);
            if (!text.isEmpty()) {
                out << QStringLiteral("%1: its text \"%2\" is not drawn").arg(at, text.left(40));
                continue;
            }
            if (decoration.isValid() && !decoration.isNull()) {
                out << QStringLiteral("%1: its picture is not drawn").arg(at);
                continue;
            }
            // A check box is a control of its own (the header names the column).
            if (m->flags(index).testFlag(Qt::ItemIsUserCheckable) || index.data(Qt::CheckStateRole).isValid())
                continue;
            // What the delegate draws besides an empty cell of the view.
            const QImage drawn = paintedCell(option.rect.size(), [&](QPainter *p) { delegate->paint(p, option, index); });
            QStyleOptionViewItem empty = option;
            empty.features = QStyleOptionViewItem::None;
            empty.text.clear();
            empty.icon = QIcon();
            const QImage plainCell = paintedCell(option.rect.size(), [&](QPainter *p) {
                style->drawControl(QStyle::CE_ItemViewItem, &empty, p, view);
            });
            int count = 0;
            const QRect box = differing(drawn, plainCell, &count);
            if (count < 4)
                continue;   // an empty cell: the model has nothing there
            // A drawing with a shape inside (a vector picture, a bar) shows
            // something; a frame or a plain fill alone does not.
            QImage onBase(box.size(), QImage::Format_RGB32);
            onBase.fill(view->viewport()->palette().color(view->viewport()->backgroundRole()));
            {
                QPainter p(&onBase);
                p.drawImage(QPoint(0, 0), drawn, box);
            }
            if (farPixels(onBase, qMin(4, qMin(box.width(), box.height()) / 4)) < 4)
                out << QStringLiteral("%1: drawn with neither text nor picture").arg(at);
        }
    }
    return out;
}

QStringList emptyCellButtons(const QString &where)
{
    // Buttons already looked at: each is reported once, where it is first met.
    static QSet<const QObject *> seen;
    QStringList out;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *b = qobject_cast<QPushButton *>(w);
        // One not polished yet is left for later: polishing it here would
        // hide a delegate that paints it unpolished (its style sheet not
        // taken in), which the cells' check sees.
        if (!b || b->parentWidget() || b->isVisible() || b->windowHandle() || seen.contains(b) ||
            !b->testAttribute(Qt::WA_WState_Polished))
            continue;
        seen.insert(b);
        QObject::connect(b, &QObject::destroyed, [b] { seen.remove(b); });
        // Only a picture its style sheet names is the button's own: texts
        // and icons the delegates give it as they paint each cell, which
        // the cells' check sees.
        static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        const QRegularExpressionMatch picture = url.match(b->styleSheet());
        if (!picture.hasMatch() || !plain(b->text()).isEmpty() || !b->icon().pixmap(16, 16).isNull())
            continue;
        // Painted as the delegates paint it: its style (and style sheet) on
        // a cell button's square.
        QStyleOptionButton option;
        option.initFrom(b);
        option.rect = QRect(0, 0, 25, 25);
        option.state = QStyle::State_Enabled;
        ShownPaintDevice recorder(option.rect.size());
        {
            QPainter p(&recorder);
            b->style()->drawControl(QStyle::CE_PushButton, &option, &p, b);
        }
        if (recorder.engine().texts > 0 || recorder.engine().pictures > 0)
            continue;
        out << QStringLiteral("%1 cell button %2: paints neither text nor picture").arg(where, picture.captured(1));
    }
    return out;
}

namespace {

// Counts what the event loop delivers that is work left for it: queued
// calls (zero-length single shots are queued calls too), timer ticks,
// layouts, repaints and deferred deletes asked for, and windows being shown.
class LeftWork final : public QObject {
public:
    LeftWork() { QCoreApplication::instance()->installEventFilter(this); }
    int delivered = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MetaCall:
        case QEvent::Timer:
        case QEvent::LayoutRequest:
        case QEvent::UpdateRequest:
        case QEvent::DeferredDelete:
            ++delivered;
            break;
        case QEvent::Show:
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                ++delivered;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool settle(int mostRounds)
{
    static LeftWork *work = new LeftWork;
    for (int round = 0; round < mostRounds; ++round) {
        const int before = work->delivered;
        // A call queued behind everything posted so far: once it has run,
        // so has all that was left before it (a modal dialog it opened
        // has run its own loop meanwhile). What that work posted comes
        // after it, for the next round.
        auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(work, [reached] { *reached = true; }, Qt::QueuedConnection);
        QElapsedTimer guard;
        guard.start();
        while (!*reached && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // As a wait on the loop does: what was closed with deleteLater goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (work->delivered - before <= 1)   // the marker alone
            return true;
    }
    return false;
}

QStringList emptyComboEntries(QWidget *root, const QString &where)
{
    QStringList out;
    for (QComboBox *c : root->findChildren<QComboBox *>()) {
        if (!shown(c, root) || isQtInternal(c) || c->isEditable())
            continue;
        for (int i = 0; i < c->count(); ++i)
            if (plain(c->itemText(i)).isEmpty() && c->itemIcon(i).pixmap(16, 16).isNull())
                out << QStringLiteral("%1 %2: drop-down entry %3 with neither text nor icon")
                           .arg(where, pathOf(c, root))
                           .arg(i);
    }
    return out;
}

} // namespace walk
