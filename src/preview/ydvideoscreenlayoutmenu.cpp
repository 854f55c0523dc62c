/*
 * Builds all of the pop-up's buttons once, in the constructor; later calls only hide, show,
 * relabel or rebind them. A fixed button emits the table index captured when it was made, while a
 * custom button looks its index up at the click, since refreshCustomLayouts can give it another
 * layout. The window limit works on m_windowCountOfButton, so the custom buttons are outside it.
 * CustomEdit runs the editor, has the shared layout manager take over the result and then signals;
 * it does not refresh the buttons itself.
 */
#include "ydvideoscreenlayoutmenu.h"

#include "language_text.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "dialog_base.h"
#include "ydcustomcutwidget.h"
#include "ydcustomscreen.h"
#include "ydvideoscreenlayout.h"

#include <QDebug>

#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

YdVideoScreenLayoutMenu::YdVideoScreenLayoutMenu(QWidget *parent, bool largeButtons) : QFrame(parent)
{
    setObjectName(QStringLiteral("YdVideoScreenLayoutMenu"));
    // Qt::Popup makes this a window of its own even with a parent, and a click outside closes it.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // See-through over the wall, as the page's other pop-ups.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.7);
    resize(270, 162);
    auto *v = new QVBoxLayout(this);
    for (int i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        v->addLayout(row);
        m_rows.append(row);
    }
    // `emits` is the layout table index, -1 for a button without a layout. The window count cannot
    // stand in for it: both 10-window buttons count 10 but emit 5 and 6.
    struct Fixed {
        int row;
        const char *name;
        const char *text;
        const char *icon;
        int windows;
        int emits;
    };
    const Fixed fixed[] = {
        {0, "m_pBtn1", "1", "preview/fullscreen_2", 1, 0},    {0, "m_pBtn4", "4", "preview/layout4_2", 4, 1},
        {0, "m_pBtn6", "6", "preview/layout6", 6, 2},         {0, "m_pBtn8", "8", "preview/layout8", 8, 3},
        {0, "m_pBtn9", "9", "preview/layout9", 9, 4},         {0, "m_pBtn10", "10", "preview/layout10", 10, 5},
        {1, "m_pBtn101", "10", "preview/layout10_1", 10, 6},  {1, "m_pBtn13", "13", "preview/layout13", 13, 7},
        {1, "m_pBtn131", "13", "preview/layout13_1", 13, 8},  {1, "m_pBtn14", "14", "preview/layout14", 14, 9},
        {1, "m_pBtn16", "16", "preview/layout16", 16, 10},    {1, "m_pBtn17", "17", "preview/layout17", 17, 11},
        {2, "m_pBtn19", "19", "preview/layout19", 19, 12},    {2, "m_pBtn22", "22", "preview/layout22", 22, 13},
        {2, "m_pBtn25", "25", "preview/layout25", 25, 14},    {2, "m_pBtn32", "32", "preview/layout32", 32, 15},
        {2, "m_pBtn48", "48", "preview/layout48", 48, 16},    {2, "m_pBtn64", "64", "preview/layout64", 64, 17},
        {3, "m_pBtn80", "80", "preview/layout80", 80, -1},    {3, "m_pBtn100", "100", "preview/layout100", 100, -1},
        {3, "m_pBtn128", "128", "preview/layout128", 128, 18},
    };
    for (const Fixed &f : fixed) {
        QToolButton *b = addButton(m_rows.at(f.row), QLatin1String(f.name), QLatin1String(f.text), QLatin1String(f.icon));
        if (f.emits < 0) {
            // The table has no 80- or 100-window layout: these buttons pick nothing.
            if (largeButtons)
                m_windowCountOfButton.insert(b, f.windows);
            else
                b->hide();
            continue;
        }
        m_windowCountOfButton.insert(b, f.windows);
        // Copied out because the lambda outlives `f` and the local table.
        const int index = f.emits;
        connect(b, &QToolButton::clicked, this, [this, index] { emit currentIndexChanged(index); });
    }
    QToolButton *edit = addButton(m_rows.at(4), QStringLiteral("m_pBtnEdit"), languageText(919), "preview/CustomEdit");
    connect(edit, &QToolButton::clicked, this, &YdVideoScreenLayoutMenu::CustomEdit);
    for (int i = 1; i <= 5; ++i) {
        QToolButton *b = addButton(m_rows.at(4), QStringLiteral("m_pbtnCustom%1").arg(i), QString::number(i),
                                   "preview/CustomLayout");
        m_custom.append(b);
        connect(b, &QToolButton::clicked, this, [this, b] {
            // -1 stands for a button that no layout has been bound to yet.
            const int index = m_customLayoutOfButton.value(b, -1);
            if (index >= 0 && index < 26)
                emit currentIndexChanged(index);
        });
    }
    // One spacer per row, so that m_spacers and m_rows share their indices; setMaxWindowNum relies
    // on it.
    for (QHBoxLayout *row : m_rows) {
        auto *spacer = new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        row->addSpacerItem(spacer);
        m_spacers.append(spacer);
    }
    // From here on the object names are all alike, so look a button up by its form name in
    // m_byName, not with findChild.
    for (QToolButton *b : m_byName)
        b->setObjectName(QStringLiteral("toolbutton"));
    // Only an owner that lists the custom layouts (refreshCustomLayouts)
    // offers them and their editor; other owners' menus must not show
    // buttons that do nothing.
    edit->hide();
    hideCustomButtons();
}

QToolButton *YdVideoScreenLayoutMenu::addButton(QHBoxLayout *row, const QString &formName, const QString &text,
                                                const QString &icon)
{
    auto *b = new QToolButton(this);
    b->setText(text);
    b->setIcon(QIcon(imagePath(icon, true)));
    b->setIconSize(QSize(36, 36));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    row->addWidget(b);
    m_byName.insert(formName, b);
    return b;
}

// Rounds up to a window count of the button table, except that 7 to 10, values below 2 and values
// above 128 pass unchanged: 5 gives 6, 20 gives 22, and 7 stays 7, which still shows nothing
// larger than the 6-window layout.
int YdVideoScreenLayoutMenu::roundedLimit(int limit)
{
    if (limit <= 1) return limit;
    if (limit <= 4) return 4;
    if (limit <= 6) return 6;
    if (limit <= 10) return limit;
    if (limit <= 13) return 13;
    if (limit <= 14) return 14;
    if (limit <= 16) return 16;
    if (limit <= 17) return 17;
    if (limit <= 19) return 19;
    if (limit <= 22) return 22;
    if (limit <= 25) return 25;
    if (limit <= 32) return 32;
    if (limit <= 48) return 48;
    if (limit <= 64) return 64;
    if (limit <= 80) return 80;
    if (limit <= 100) return 100;
    if (limit <= 128) return 128;
    return limit;
}

void YdVideoScreenLayoutMenu::setMaxWindowNum(int requested)
{
    const int limit = roundedLimit(requested);
    int hidden = 0;
    for (auto it = m_windowCountOfButton.cbegin(); it != m_windowCountOfButton.cend(); ++it) {
        if (it.value() > limit) {
            it.key()->hide();
            ++hidden;
        }
    }
    // Row 2 starts at 19 windows, so below 18 rows 2 and 3 have no button left to show and their
    // spacers go, along with row 4's. The null left behind makes a second call skip them.
    if (limit < 18) {
        // A spacer taken out of its row is no longer the row's to delete.
        for (int r = 2; r < 5; ++r) {
            if (QSpacerItem *spacer = m_spacers.at(r)) {
                m_rows.at(r)->removeItem(spacer);
                delete spacer;
                m_spacers[r] = nullptr;
            }
        }
    }
    // None of these four exceeds 16, so the loop has not counted them and they are added by hand.
    // Without the large buttons, 19 - 8 - 4 leaves 7 buttons, and 7 / 6 = 1 gives a height of 180.
    if (limit == 16) {
        for (const char *n : {"m_pBtn101", "m_pBtn13", "m_pBtn131", "m_pBtn14"})
            m_byName.value(QLatin1String(n))->hide();
        hidden += 4;
    }
    const int n = m_windowCountOfButton.size() - hidden;
    if (n > 6)
        setFixedSize(290, 110 + 70 * (n / 6));
    else if (n == 6)
        setFixedSize(290, 110);
    else
        setFixedSize(20 + 45 * n, 110);
}

// isHidden reads the button's own flag, so the count also holds while the pop-up itself is not on
// screen. Custom buttons are not counted.
int YdVideoScreenLayoutMenu::visibleLayoutButtons() const
{
    int n = 0;
    for (auto it = m_windowCountOfButton.cbegin(); it != m_windowCountOfButton.cend(); ++it)
        n += !it.key()->isHidden();
    return n;
}

void YdVideoScreenLayoutMenu::hideCustomButtons()
{
    for (QToolButton *b : m_custom)
        b->hide();
}

void YdVideoScreenLayoutMenu::refreshCustomLayouts()
{
    hideCustomButtons();
    m_byName.value(QStringLiteral("m_pBtnEdit"))->show();
    // The editor's registry, not the layouts: a layout deleted in the editor
    // keeps its cells on the wall but has no button any more.
    const QMap<int, ydCustomScreen *> registry = customScreens();
    int i = 0;
    // QMap iterates by ascending key, so the buttons follow the layout indices. A null entry still
    // uses up its button, which stays hidden; entries past the fifth get none.
    for (auto it = registry.cbegin(); it != registry.cend() && i < 5; ++it, ++i) {
        if (!it.value())
            continue;
        QToolButton *b = m_custom.at(i);
        b->show();
        b->setText(it.value()->name);
        b->setToolTip(plainToolTip(it.value()->name));
        m_customLayoutOfButton.insert(b, it.key());
    }
}

void YdVideoScreenLayoutMenu::CustomEdit()
{
    hide();
    auto *editor = new ydcustomcutwidget;
    {
        Dialog_Base frame(editor, languageText(1174), m_editorParent);
        frame.setModal(true);
        frame.exec();
        // Whatever ended the dialog, the canvas's layout is kept and written.
        editor->commitCurrentLayout();
        // A failed write only warns: the wall still takes the edited layouts below.
        if (!editor->saveLayoutFile(true))
            qWarning() << "custom layouts kept in memory only";
        YdVideoScreenLayoutManager::instance()->applyEditedLayouts();
    }
    emit customLayoutsEdited();
}
