#include "control_walk.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidgetAction>

#include <cstdlib>

namespace walk {

namespace {

QString plain(const QString &text)
{
    return (Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).trimmed();
}

// Labels that stay empty until there is something to report (a refused
// password, a test result, a running count, the add dialog's login wait),
// and the title bar's logo place, under which the bar paints the logo:
// empty is their resting state.
bool isMessageLabel(const QLabel *l)
{
    static const QRegularExpression names(QStringLiteral("tip|hint|error|result|status|warn|count|progress|searching|labtime|logoLabel"),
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
            if (plain(b->text()).isEmpty() && b->icon().isNull() && !namedByLabelBeside(b, root))
                problem(w, QStringLiteral("%1 with no text").arg(qobject_cast<QCheckBox *>(w) ? "check box" : "radio button"));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A tool button drawn as an icon only shows no text; an icon made
            // from a picture the skin lacks shows nothing.
            auto *tool = qobject_cast<QToolButton *>(w);
            const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !b->icon().isNull();
            const bool text = !plain(b->text()).isEmpty() && !iconOnly;
            const bool icon = !b->icon().pixmap(b->iconSize()).isNull();
            if (!text && !icon && !paintsSomething(b))
                problem(w, QStringLiteral("button with neither text nor picture"));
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

} // namespace walk
