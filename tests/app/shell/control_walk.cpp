#include "control_walk.h"

#include "text_contrast.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidgetAction>

#include <cstdlib>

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
            else if (!text && plain(b->toolTip()).isEmpty())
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
QRect unclippedRect(QWidget *w)
{
    QRegion r(w->rect());
    QWidget *level = w;
    for (QWidget *p = w->parentWidget(); p && !w->isWindow(); level = p, p = p->parentWidget()) {
        // Siblings after this one in the parent's list are drawn over it.
        const QObjectList &siblings = p->children();
        for (int i = siblings.indexOf(level) + 1; i >= 1 && i < siblings.size(); ++i) {
            auto *s = qobject_cast<QWidget *>(siblings.at(i));
            if (s && s->isVisible() && !s->isWindow() && s->geometry().intersects(level->geometry()))
                r -= QRegion(QRect(w->mapFrom(p, s->pos()), s->size()));
        }
        r &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (qobject_cast<QAbstractScrollArea *>(p->parentWidget()) || p->isWindow())
            break;
    }
    return r.boundingRect();
}

} // namespace

QStringList lowContrastTexts(QWidget *root, const QString &where)
{
    QStringList out;
    const QImage shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.width() > 0 && root->width() > 0 ? qreal(shot.width()) / root->width() : 1;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!shown(w, root) || isQtInternal(w) || !w->isEnabled() || !w->isVisibleTo(root))
            continue;
        const ShownText t = textOf(w);
        if (t.text.trimmed().isEmpty() || t.room.width() < 2 || t.room.height() < 2)
            continue;
        // The band the text is drawn in: its lines across the room, placed
        // as the control aligns them (labels) or centred (the others).
        const QFontMetrics fm = w->fontMetrics();
        const QStringList lines = t.text.split(QLatin1Char('\n'));
        int wide = 0;
        for (const QString &line : lines)
            wide = qMax(wide, fm.horizontalAdvance(line));
        wide = qMin(wide + t.extra, t.room.width());
        const int high = qMin(t.wrapped ? t.room.height() : fm.height() + (lines.size() - 1) * fm.lineSpacing(), t.room.height());
        Qt::Alignment align = Qt::AlignCenter;
        if (auto *l = qobject_cast<QLabel *>(w))
            align = l->alignment();
        else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QComboBox *>(w))
            align = Qt::AlignLeft | Qt::AlignVCenter;
        const QRect band = QStyle::alignedRect(w->layoutDirection(), align, QSize(wide, high), t.room);
        const QRect inRoot(w->mapTo(root, band.topLeft()) * ratio, band.size() * ratio);
        // What covers the control (another widget on top) is not its text.
        const QRect visible = inRoot.intersected(QRect(w->mapTo(root, w->visibleRegion().boundingRect().topLeft()) * ratio,
                                                       w->visibleRegion().boundingRect().size() * ratio));
        if (visible.width() < 2 || visible.height() < 2)
            continue;
        const yd::test::MeasuredText m = yd::test::measureText(shot, visible);
        if (m.ratio < kMinTextContrast)
            out << QStringLiteral("%1 %2 \"%3\": text %4 on %5, contrast %6:1")
                       .arg(where, pathOf(w, root), t.text.left(40), m.text.name(), m.background.name())
                       .arg(m.ratio, 0, 'f', 2);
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

} // namespace walk
