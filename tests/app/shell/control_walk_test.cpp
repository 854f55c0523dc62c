// The control check of the page walk, on small windows of known faults: what
// it must report, and what it must leave alone.

#include "control_walk.h"
#include "ydswitchcontrol.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QPainter>
#include <QColor>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QMenu>
#include <QFrame>
#include <QWidgetAction>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct WalkCase {
    const char *what;
    std::function<void(QWidget &)> build;
    const char *reported; // part of the one expected report; null: none
};

// A tab widget keeps its tab bar as a part named "qt_tabwidget_tabbar"; the
// check took it for one of Qt's own parts and never looked at its tabs, so
// a page tab whose text was empty passed.
TEST(ControlWalk, EmptyTabOfATabWidgetWentUnseen)
{
    const WalkCase cases[] = {
        {"tab widget, second tab without text",
         [](QWidget &w) {
             auto *tabs = new QTabWidget(&w);
             tabs->addTab(new QWidget, QStringLiteral("General"));
             tabs->addTab(new QWidget, QString());
             w.layout()->addWidget(tabs);
         },
         "tab 1 with neither text nor icon"},
        {"tab widget with its texts",
         [](QWidget &w) {
             auto *tabs = new QTabWidget(&w);
             tabs->addTab(new QWidget, QStringLiteral("General"));
             tabs->addTab(new QWidget, QStringLiteral("Files"));
             w.layout()->addWidget(tabs);
         },
         nullptr},
        {"check box without text",
         [](QWidget &w) { w.layout()->addWidget(new QCheckBox(&w)); },
         "check box with no text"},
        {"group box without title",
         [](QWidget &w) { w.layout()->addWidget(new QGroupBox(&w)); },
         "group box with no title"},
        {"push button without text or picture",
         [](QWidget &w) { w.layout()->addWidget(new QPushButton(&w)); },
         "button with neither text nor picture"},
        {"picture button whose light icon sits on a light ground",
         [](QWidget &w) {
             QPixmap light(20, 20);
             light.fill(QColor("#e6ece9"));
             auto *b = new QPushButton(&w);
             b->setIcon(QIcon(light));
             b->setIconSize(QSize(20, 20));
             b->setFixedSize(24, 24);
             b->setToolTip(QStringLiteral("Choose a picture"));
             b->setStyleSheet(QStringLiteral("QPushButton{background:#d6e2ec;border:none;padding:0px;}"));
             w.layout()->addWidget(b);
         },
         "button whose picture does not show"},
        {"label with its text",
         [](QWidget &w) { w.layout()->addWidget(new QLabel(QStringLiteral("Name"), &w)); },
         nullptr},
    };
    for (const WalkCase &c : cases) {
        QWidget window;
        new QVBoxLayout(&window);
        c.build(window);
        window.resize(320, 200);
        window.show();
        const QStringList problems = walk::emptyControls(&window, QStringLiteral("window"));
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QLatin1String(c.reported))) << c.what << ": " << problems.first().toStdString();
    }
}

// An empty label passed when anything within half its size around it was
// drawn, its neighbours' texts included: the configuration page's caption
// emptied in the language file passed because the line under it had a text.
TEST(ControlWalk, EmptyLabelPassedOnItsNeighboursText)
{
    const WalkCase cases[] = {
        {"empty caption above a text line",
         [](QWidget &w) {
             w.layout()->addWidget(new QLabel(&w));
             w.layout()->addWidget(new QLabel(QStringLiteral("Settings of this client on this computer"), &w));
         },
         "label with no text"},
        {"empty label drawn as a coloured mark",
         [](QWidget &w) {
             auto *mark = new QLabel(&w);
             mark->setStyleSheet(QStringLiteral("background:#2eb872;"));
             mark->setFixedSize(12, 12);
             w.layout()->addWidget(mark);
         },
         nullptr},
    };
    for (const WalkCase &c : cases) {
        QWidget window;
        new QVBoxLayout(&window);
        c.build(window);
        window.resize(320, 80);
        window.show();
        const QStringList problems = walk::emptyControls(&window, QStringLiteral("window"));
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QLatin1String(c.reported))) << c.what << ": " << problems.first().toStdString();
    }
}

// A record-type row shows its name in a label beside a box without text; the
// walk flagged every such box of the search options panel. The box carries
// the label's text as its name, and the walk takes a name only from a label
// the row shows.
TEST(ControlWalk, RecordTypeRowBoxFlaggedThoughItsLabelNamesIt)
{
    const WalkCase cases[] = {
        {"record-type row with its text",
         [](QWidget &w) {
             auto *row = new Widget_Playback_CheckBox(&w);
             row->setItem(QStringLiteral("Motion"), QColor(Qt::red), false);
             w.layout()->addWidget(row);
         },
         nullptr},
        {"record-type heading row (three states) with its text",
         [](QWidget &w) {
             auto *row = new Widget_Playback_CheckBox(&w);
             row->setItem(QStringLiteral("Alarm"), QColor(Qt::blue), true);
             w.layout()->addWidget(row);
         },
         nullptr},
        {"record-type row whose text stayed empty",
         [](QWidget &w) {
             auto *row = new Widget_Playback_CheckBox(&w);
             row->setItem(QString(), QColor(Qt::red), false);
             w.layout()->addWidget(row);
         },
         "check box with no text"},
        {"box named by a label that its row does not show",
         [](QWidget &w) {
             auto *row = new QWidget(&w);
             auto *h = new QHBoxLayout(row);
             auto *box = new QCheckBox(row);
             box->setAccessibleName(QStringLiteral("Motion"));
             h->addWidget(box);
             auto *label = new QLabel(QStringLiteral("Motion"), row);
             h->addWidget(label);
             label->hide();
             w.layout()->addWidget(row);
         },
         "check box with no text"},
        {"box named differently from the label beside it",
         [](QWidget &w) {
             auto *row = new QWidget(&w);
             auto *h = new QHBoxLayout(row);
             auto *box = new QCheckBox(row);
             box->setAccessibleName(QStringLiteral("Motion"));
             h->addWidget(box);
             h->addWidget(new QLabel(QStringLiteral("Sensor"), row));
             w.layout()->addWidget(row);
         },
         "check box with no text"},
    };
    for (const WalkCase &c : cases) {
        QWidget window;
        new QVBoxLayout(&window);
        c.build(window);
        window.resize(320, 80);
        window.show();
        const QStringList problems = walk::emptyControls(&window, QStringLiteral("window"));
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        // An empty row also shows an empty label: the box must be among the reports.
        const QStringList boxes = problems.filter(QStringLiteral("QCheckBox"));
        ASSERT_EQ(boxes.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().contains(QLatin1String(c.reported))) << c.what << ": " << boxes.first().toStdString();
    }
}

// The one report of one kind of check that `reported` names a part of, or
// none when it is null.
void expectReport(const char *what, const char *kind, const QStringList &problems, const char *reported)
{
    if (!reported) {
        EXPECT_TRUE(problems.isEmpty()) << what << " (" << kind << "): " << problems.join('\n').toStdString();
        return;
    }
    ASSERT_EQ(problems.size(), 1) << what << " (" << kind << "): " << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.first().contains(QLatin1String(reported))) << what << ": " << problems.first().toStdString();
}

// A white window of the size given, holding what `build` puts in it, shown.
void showCase(QWidget &window, const std::function<void(QWidget &)> &build, QSize size)
{
    window.setStyleSheet(QStringLiteral("QWidget { background:white; color:#202020; }"));
    new QVBoxLayout(&window);
    build(window);
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
}

// The texts the walk reads on small windows: faint texts, texts their
// control has no room for, and elided ones without the whole text at hand.
TEST(ControlWalk, FaintAndCutOffTextsAreReportedWholeOnesPass)
{
    struct TextCase {
        const char *what;
        std::function<void(QWidget &)> build;
        const char *faint;     // part of the one contrast report; null: none
        const char *clipped;   // part of the one clipping report; null: none
    };
    const TextCase cases[] = {
        {"dark text on a white window",
         [](QWidget &w) { w.layout()->addWidget(new QLabel(QStringLiteral("Free space 12 GB"), &w)); },
         nullptr, nullptr},
        {"dark digits on a dark calendar cell",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("23"), &w);
             l->setStyleSheet(QStringLiteral("background:#2b2b2b; color:#3a3a3a;"));
             w.layout()->addWidget(l);
         },
         "contrast", nullptr},
        {"grey hint on a light grey field",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Choose a type"), &w);
             l->setStyleSheet(QStringLiteral("background:#e0e0e0; color:#a0a0a0;"));
             w.layout()->addWidget(l);
         },
         "contrast", nullptr},
        {"faint text of a disabled button",
         [](QWidget &w) {
             auto *b = new QPushButton(QStringLiteral("Download"), &w);
             b->setStyleSheet(QStringLiteral("background:#e0e0e0; color:#c8c8c8;"));
             b->setEnabled(false);
             w.layout()->addWidget(b);
         },
         nullptr, nullptr},
        {"label narrower than its text",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Free space of the record disk"), &w);
             l->setFixedWidth(60);
             w.layout()->addWidget(l);
         },
         nullptr, "needs"},
        {"button narrower than its text",
         [](QWidget &w) {
             auto *b = new QPushButton(QStringLiteral("Browse for a picture"), &w);
             b->setFixedWidth(50);
             w.layout()->addWidget(b);
         },
         nullptr, "needs"},
        {"combo box narrower than its choice",
         [](QWidget &w) {
             auto *c = new QComboBox(&w);
             c->addItem(QStringLiteral("Every channel of the recorder"));
             c->setFixedWidth(70);
             w.layout()->addWidget(c);
         },
         nullptr, "needs"},
        {"label cut by a parent narrower than it",
         [](QWidget &w) {
             auto *frame = new QWidget(&w);
             frame->setFixedSize(50, 30);
             auto *l = new QLabel(QStringLiteral("Network disconnected"), frame);
             l->resize(l->sizeHint());
             w.layout()->addWidget(frame);
         },
         nullptr, "needs"},
        {"row of a squeezed list half covered by the next row",
         [](QWidget &w) {
             auto *list = new QWidget(&w);
             list->setFixedSize(200, 40);
             auto *first = new QLabel(QStringLiteral("Perimeter intrusion"), list);
             first->setGeometry(0, 0, 200, 20);
             auto *second = new QLabel(QStringLiteral("Human"), list);
             second->setGeometry(0, 8, 200, 20);
             w.layout()->addWidget(list);
         },
         nullptr, "Perimeter intrusion\": needs"},
        {"label at the edge of a scroll area's viewport, whole once scrolled to",
         [](QWidget &w) {
             auto *area = new QScrollArea(&w);
             area->setFixedSize(280, 60);
             auto *content = new QWidget;
             content->setFixedSize(700, 30);
             auto *l = new QLabel(QStringLiteral("Network disconnected"), content);
             l->setGeometry(200, 0, l->sizeHint().width(), 30);
             area->setWidget(content);
             w.layout()->addWidget(area);
         },
         nullptr, nullptr},
        {"label narrower than its text in a scroll area",
         [](QWidget &w) {
             auto *area = new QScrollArea(&w);
             area->setFixedSize(280, 60);
             auto *content = new QWidget;
             content->setFixedSize(700, 30);
             auto *l = new QLabel(QStringLiteral("Network disconnected"), content);
             l->setGeometry(200, 0, 40, 30);
             area->setWidget(content);
             w.layout()->addWidget(area);
         },
         nullptr, "needs"},
        {"wrapped label with a word wider than it",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Perimeter intrusion"), &w);
             l->setWordWrap(true);
             l->setFixedWidth(40);
             w.layout()->addWidget(l);
         },
         nullptr, "a word needs"},
        {"two-line label with the height of one",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("First line\nSecond line"), &w);
             l->setFixedHeight(l->fontMetrics().height());
             w.layout()->addWidget(l);
         },
         nullptr, "height"},
        {"elided text without a tool tip",
         [](QWidget &w) { w.layout()->addWidget(new QLabel(QStringLiteral("Demo recorder 1 CH\u2026"), &w)); },
         nullptr, "elided"},
        {"elided text whose tool tip holds the whole text",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Demo recorder 1 CH\u2026"), &w);
             l->setToolTip(QStringLiteral("Demo recorder 1 CH1"));
             w.layout()->addWidget(l);
         },
         nullptr, nullptr},
        {"elided text whose tool tip is elided too",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("Demo recorder 1 CH..."), &w);
             l->setToolTip(QStringLiteral("Demo recorder 1 CH..."));
             w.layout()->addWidget(l);
         },
         nullptr, "elided"},
        {"browse button's three dots",
         [](QWidget &w) { w.layout()->addWidget(new QPushButton(QStringLiteral("..."), &w)); },
         nullptr, nullptr},
        {"button with room for its text and icon",
         [](QWidget &w) { w.layout()->addWidget(new QPushButton(QStringLiteral("Search"), &w)); },
         nullptr, nullptr},
    };
    for (const TextCase &c : cases) {
        QWidget window;
        showCase(window, c.build, QSize(320, 120));
        expectReport(c.what, "contrast", walk::lowContrastTexts(&window, QStringLiteral("window")), c.faint);
        expectReport(c.what, "clipping", walk::clippedTexts(&window, QStringLiteral("window")), c.clipped);
    }
}

// Texts a widget paints itself are read as the labels' are: a chart's value
// drawn dark on its dark plot, a link in a rich text in Qt's blue on a dark
// panel; a large text needs only 3:1; a value cut by the control drawn over
// it, a short number cut by its narrow field, a control whose parent cuts
// it, a radio button whose circle vanishes on its panel.
TEST(ControlWalk, PaintedTextsCutControlsAndFaintIndicatorsAreSeen)
{
    class Chart : public QWidget {
    public:
        QColor pen;
        int pixels = 12;
        bool bold = false;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor("#1e2522"));
            QFont f = font();
            f.setPixelSize(pixels);
            f.setBold(bold);
            p.setFont(f);
            p.setPen(pen);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("1234"));
        }
    };
    const auto chart = [](QColor pen, int pixels, bool bold) {
        return [=](QWidget &w) {
            auto *c = new Chart;
            c->pen = pen;
            c->pixels = pixels;
            c->bold = bold;
            c->setFixedSize(200, 60);
            w.layout()->addWidget(c);
        };
    };
    // A radio button on the dark panel, its circle's ring and fill as given.
    const auto radio = [](const char *ring, const char *fill) {
        return [=](QWidget &w) {
            auto *r = new QRadioButton(QStringLiteral("Sub stream"), &w);
            r->setStyleSheet(QStringLiteral("QRadioButton{background:#1e2522;color:#e6ece9;}"
                                            "QRadioButton::indicator{border:1px solid %1;border-radius:7px;"
                                            "background:%2;width:13px;height:13px;}")
                                 .arg(QLatin1String(ring), QLatin1String(fill)));
            w.layout()->addWidget(r);
        };
    };
    struct Case {
        const char *what;
        std::function<void(QWidget &)> build;
        const char *kind;       // "contrast", "covered", "clipped", "cut", "indicator"; null: none of them
        const char *reported;   // part of the one report
    };
    const Case cases[] = {
        {"chart value dark on its dark plot", chart(QColor("#000000"), 12, false), "contrast", "\"1234\": text #000000"},
        {"chart value light on its dark plot", chart(QColor("#e6ece9"), 12, false), nullptr, nullptr},
        {"large value at 3.9:1", chart(QColor("#8178ab"), 26, false), nullptr, nullptr},
        {"small value at 3.9:1", chart(QColor("#8178ab"), 12, false), "contrast", "contrast 3.8"},
        {"large bold value at 2.5:1", chart(QColor("#555f78"), 20, true), "contrast", "contrast 2.4"},
        {"link of a rich text in Qt's blue on a dark panel",
         [](QWidget &w) {
             auto *l = new QLabel(QStringLiteral("<a href=\"x\">snapshot.jpg</a>"), &w);
             l->setStyleSheet(QStringLiteral("background:#1e2522;"));
             w.layout()->addWidget(l);
         },
         "contrast", "snapshot.jpg"},
        {"text painted under the control drawn over it",
         [](QWidget &w) {
             class Days : public QWidget {
             protected:
                 void paintEvent(QPaintEvent *) override
                 {
                     QPainter p(this);
                     p.setPen(QColor("#202020"));
                     p.drawText(QPointF(0, 20), QStringLiteral("Wednesday"));
                 }
             };
             auto *days = new Days;
             days->setFixedSize(200, 40);
             auto *board = new QFrame(days);
             board->setStyleSheet(QStringLiteral("background:#888888;"));
             board->setGeometry(30, 0, 170, 40);
             w.layout()->addWidget(days);
         },
         "covered", "\"Wednesday\""},
        {"number wider than its field",
         [](QWidget &w) {
             auto *e = new QLineEdit(QStringLiteral("3000"), &w);
             e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("30")) + 12);
             w.layout()->addWidget(e);
         },
         "clipped", "\"3000\": needs"},
        {"path longer than its field, which scrolls",
         [](QWidget &w) {
             auto *e = new QLineEdit(QStringLiteral("/a/long/folder/name/of/the/videos"), &w);
             e->setFixedWidth(80);
             w.layout()->addWidget(e);
         },
         nullptr, nullptr},
        {"button half outside its frame",
         [](QWidget &w) {
             auto *frame = new QFrame(&w);
             frame->setFixedSize(100, 30);
             (new QPushButton(QStringLiteral("OK"), frame))->setGeometry(40, 0, 80, 30);
             w.layout()->addWidget(frame);
         },
         "cut", "80x30, 60x30 of it shown"},
        {"radio button whose circle is the panel's colour", radio("#24302b", "#1e2522"), "indicator", "circle"},
        {"radio button whose circle shows", radio("#9aa8a2", "#151a18"), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        QWidget window;
        showCase(window, c.build, QSize(320, 160));
        QStringList covered;
        const struct {
            const char *kind;
            QStringList problems;
        } checks[] = {
            {"contrast", walk::lowContrastTexts(&window, QStringLiteral("window"), &covered)},
            {"covered", covered},
            {"clipped", walk::clippedTexts(&window, QStringLiteral("window"))},
            {"cut", walk::cutControls(&window, QStringLiteral("window"))},
            {"indicator", walk::faintIndicators(&window, QStringLiteral("window"))},
        };
        for (const auto &k : checks)
            expectReport(c.what, k.kind, k.problems,
                         c.kind && QLatin1String(c.kind) == QLatin1String(k.kind) ? c.reported : nullptr);
    }
}

// A window wholly on its screen passes; one past its edge is told where.
TEST(ControlWalk, AWindowOffTheScreenIsSeen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        QRect where;
        bool off;
    } cases[] = {
        {"in the middle", QRect(area.center() - QPoint(50, 40), QSize(100, 80)), false},
        {"past the right edge", QRect(area.right() - 40, area.top() + 10, 100, 80), true},
        {"above the top", QRect(area.left() + 10, area.top() - 30, 100, 80), true},
    };
    for (const auto &c : cases) {
        QWidget w;
        w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        w.setGeometry(c.where);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(!walk::offScreen(&w).isEmpty(), c.off) << c.what << ": " << walk::offScreen(&w).toStdString();
    }
}

// A window the operator cannot leave: frameless, no close or cancel button,
// deaf to Esc. A title bar, a close button or Esc each gives a way out.
TEST(ControlWalk, AWindowWithoutAWayToCloseItIsReported)
{
    class DeafToEsc : public QWidget {
    protected:
        void keyPressEvent(QKeyEvent *e) override { e->accept(); }
    };
    const struct {
        const char *what;
        std::function<QWidget *()> make;
        bool closable;
    } cases[] = {
        {"frameless, one Apply button, Esc ignored",
         [] {
             auto *w = new DeafToEsc;
             w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
             new QPushButton(QStringLiteral("Apply"), w);
             return static_cast<QWidget *>(w);
         },
         false},
        {"frameless with a Cancel button",
         [] {
             auto *w = new DeafToEsc;
             w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
             new QPushButton(QStringLiteral("Cancel"), w);
             return static_cast<QWidget *>(w);
         },
         true},
        {"frameless picture button named as the close button",
         [] {
             auto *w = new DeafToEsc;
             w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
             (new QPushButton(w))->setObjectName(QStringLiteral("m_pBtnClose"));
             return static_cast<QWidget *>(w);
         },
         true},
        {"frameless dialog that Esc rejects",
         [] {
             auto *d = new QDialog;
             d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
             return static_cast<QWidget *>(d);
         },
         true},
        {"window with its title bar's close",
         [] { return static_cast<QWidget *>(new DeafToEsc); },
         true},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        w->resize(200, 100);
        w->show();
        QCoreApplication::processEvents();
        const QString why = walk::unclosable(w.get());
        EXPECT_EQ(why.isEmpty(), c.closable) << c.what << ": " << why.toStdString();
    }
}

// The dialog's area of its parent, grabbed after the dialog closed: the
// dialog's own pixels there mean it is still painted.
TEST(ControlWalk, AClosedDialogStillPaintedOverItsParentIsSeen)
{
    QImage before(100, 80, QImage::Format_RGB32);
    before.fill(Qt::white);
    QImage dialog(40, 30, QImage::Format_RGB32);
    dialog.fill(QColor("#303a4a"));
    const QRect area(20, 20, 40, 30);
    QImage left = before.copy();
    QPainter(&left).drawImage(area.topLeft(), dialog);
    QImage changed = before.copy();
    QPainter(&changed).fillRect(QRect(0, 0, 100, 80), QColor("#ffeeaa"));   // the page moved on (a new picture)
    EXPECT_TRUE(walk::stillShowsDialog(before, dialog, left, area));
    EXPECT_FALSE(walk::stillShowsDialog(before, dialog, before, area));
    EXPECT_FALSE(walk::stillShowsDialog(before, dialog, changed, area));
}

// A delegate that paints column 1 its own way: a button of the hidden
// button's style, the model's text or nothing at all.
class CellPainter : public QStyledItemDelegate {
public:
    enum Kind { FrameOnly, TextButton, PictureButton, Nothing };
    explicit CellPainter(Kind kind) : m_kind(kind)
    {
        m_button.setStyleSheet(QStringLiteral("QPushButton{background:#3d7bd9;border:1px solid #2a5aa0;}"));
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != 1) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        if (m_kind == Nothing)
            return;
        QStyleOptionButton b;
        b.rect = QRect(option.rect.center() - QPoint(12, 10), QSize(25, 21));
        b.state = QStyle::State_Enabled;
        if (m_kind == TextButton)
            b.text = QStringLiteral("Edit");
        if (m_kind == PictureButton) {
            QPixmap pic(16, 16);
            pic.fill(Qt::transparent);
            QPainter glyph(&pic);
            glyph.setBrush(Qt::yellow);
            glyph.drawEllipse(2, 2, 12, 12);
            glyph.end();
            b.icon = QIcon(pic);
            b.iconSize = QSize(16, 16);
        }
        m_button.ensurePolished();
        m_button.style()->drawControl(QStyle::CE_PushButton, &b, p, &m_button);
    }

private:
    Kind m_kind;
    mutable QPushButton m_button;
};

// The walk looked at the controls of a page but not at what delegates paint
// in its tables: a row's button drawn as a bare frame, or a cell whose
// delegate dropped the model's text, passed.
TEST(ControlWalk, EmptyCellsOfADelegateAreSeen)
{
    const struct {
        const char *what;
        CellPainter::Kind kind;
        QString column1;      // the model's text in column 1
        bool checkable;       // column 1 holds a check box
        const char *reported; // part of the one expected report; null: none
    } cases[] = {
        {"button frame without text or picture", CellPainter::FrameOnly, QString(), false,
         "cell (0, 1): drawn with neither text nor picture"},
        {"button with its text", CellPainter::TextButton, QString(), false, nullptr},
        {"button with its picture", CellPainter::PictureButton, QString(), false, nullptr},
        {"delegate drops the model's text", CellPainter::Nothing, QStringLiteral("Anna Berg"), false,
         "cell (0, 1): its text \"Anna Berg\" is not drawn"},
        {"empty cell of the model", CellPainter::Nothing, QString(), false, nullptr},
        {"check box column drawn as a frame", CellPainter::FrameOnly, QString(), true, nullptr},
    };
    for (const auto &c : cases) {
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("Gate camera")));
        auto *second = new QStandardItem(c.column1);
        if (c.checkable) {
            second->setCheckable(true);
            second->setCheckState(Qt::Unchecked);
        }
        model.setItem(0, 1, second);
        QTableView view;
        CellPainter painter(c.kind);
        view.setModel(&model);
        view.setItemDelegate(&painter);
        view.resize(320, 120);
        view.show();
        const QStringList problems = walk::emptyCells(&view, QStringLiteral("page"));
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QLatin1String(c.reported))) << c.what << ": " << problems.first().toStdString();
    }
}

// A delegate paints its row buttons with a hidden button whose style sheet
// holds the picture: a picture the skin lacks leaves the button blank in
// every row, where the cell itself shows nothing to tell it from an empty one.
TEST(ControlWalk, HiddenCellButtonWithoutItsPictureIsSeen)
{
    const QString shown = QCoreApplication::applicationDirPath() + QStringLiteral("/walk_cell_button.png");
    QPixmap picture(25, 25);   // a pen on a clear ground, as a row's edit button
    picture.fill(Qt::transparent);
    {
        QPainter pen(&picture);
        pen.setPen(QPen(Qt::darkCyan, 3));
        pen.drawLine(6, 19, 19, 6);
    }
    ASSERT_TRUE(picture.save(shown));
    const struct {
        const char *what;
        QString sheet;
        QString text;
        bool reported;
    } cases[] = {
        {"picture the skin lacks", QStringLiteral("QPushButton{border-image:url(/nonexistent/edit.png) 0 0 0 0;}"),
         QString(), true},
        {"picture at hand", QStringLiteral("QPushButton{border-image:url(%1) 0 0 0 0;}").arg(shown), QString(), false},
        {"text of its own", QString(), QStringLiteral("Edit"), false},
    };
    walk::emptyCellButtons(QStringLiteral("before"));   // the buttons of earlier tests
    for (const auto &c : cases) {
        auto button = std::make_unique<QPushButton>(c.text);
        button->setStyleSheet(c.sheet);
        button->ensurePolished();   // as the delegates do before painting it
        const QStringList problems = walk::emptyCellButtons(QStringLiteral("page"));
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QLatin1String("/nonexistent/edit.png"))) << problems.first().toStdString();
        // Reported once, where it was first met.
        EXPECT_TRUE(walk::emptyCellButtons(QStringLiteral("next page")).isEmpty());
    }
    QFile::remove(shown);
}

// A shown menu with one entry drawn as a row of widgets: a picture button
// and, when `text` is given, a label with it.
QStringList widgetRowMenu(QWidget &w, const QString &text, const QPixmap &pic)
{
    auto *menu = new QMenu(&w);
    auto *action = new QWidgetAction(menu);
    auto *row = new QFrame;
    auto *layout = new QHBoxLayout(row);
    auto *button = new QPushButton(row);
    button->setIcon(QIcon(pic));
    button->setIconSize(QSize(16, 16));
    button->setFlat(true);
    layout->addWidget(button);
    if (!text.isEmpty())
        layout->addWidget(new QLabel(text, row));
    action->setDefaultWidget(row);
    menu->addAction(action);
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QStringList problems = walk::emptyMenuEntries(menu, QStringLiteral("page menu"));
    menu->close();
    return problems;
}

// Menus and drop-down lists: an entry with neither text nor icon is
// reported, in a submenu too; separators and whole entries pass.
TEST(ControlWalk, EmptyEntriesOfMenusAndDropDownsAreSeen)
{
    QPixmap pic(16, 16);
    pic.fill(Qt::red);
    const struct {
        const char *what;
        std::function<QStringList(QWidget &)> check;
        const char *reported;
    } cases[] = {
        {"submenu entry without text",
         [](QWidget &w) {
             auto *menu = new QMenu(&w);
             menu->addAction(QStringLiteral("Open"));
             menu->addSeparator();
             QMenu *sub = menu->addMenu(QStringLiteral("Layout"));
             sub->addAction(QStringLiteral("4 cells"));
             sub->addAction(QString());
             return walk::emptyMenuEntries(menu, QStringLiteral("page menu"));
         },
         "page menu submenu 2 menu entry 1"},
        {"menu of whole entries and a separator",
         [&](QWidget &w) {
             auto *menu = new QMenu(&w);
             menu->addAction(QIcon(pic), QString());
             menu->addSeparator();
             menu->addAction(QStringLiteral("Close"));
             return walk::emptyMenuEntries(menu, QStringLiteral("page menu"));
         },
         nullptr},
        // A menu entry drawn as a row of widgets: a picture button beside
        // the entry's text is named by that text, as an action's icon is.
        {"picture button beside its entry's text",
         [&](QWidget &w) { return widgetRowMenu(w, QStringLiteral("Full screen"), pic); },
         nullptr},
        {"picture button alone in its entry",
         [&](QWidget &w) { return widgetRowMenu(w, QString(), pic); },
         "button without text has no tool tip"},
        {"drop-down entry without text",
         [](QWidget &w) {
             auto *combo = new QComboBox(&w);
             combo->addItems({QStringLiteral("Main stream"), QString()});
             w.layout()->addWidget(combo);
             w.show();
             return walk::emptyComboEntries(&w, QStringLiteral("page"));
         },
         "drop-down entry 1 with neither text nor icon"},
        {"drop-down entry with an icon",
         [&](QWidget &w) {
             auto *combo = new QComboBox(&w);
             combo->addItem(QStringLiteral("Main stream"));
             combo->addItem(QIcon(pic), QString());
             w.layout()->addWidget(combo);
             w.show();
             return walk::emptyComboEntries(&w, QStringLiteral("page"));
         },
         nullptr},
    };
    for (const auto &c : cases) {
        QWidget window;
        new QVBoxLayout(&window);
        window.resize(320, 80);
        const QStringList problems = c.check(window);
        if (!c.reported) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QLatin1String(c.reported))) << c.what << ": " << problems.first().toStdString();
    }
}

// After a press the walk lets the event loop run what the press left for
// it, however many queued steps it takes to open a window, instead of
// pausing a fixed time: what opened without a timer of its own is open
// when the settle returns, and a window a timer opens later is not waited
// for. Work that never ends stops the settle after its rounds.
TEST(ControlWalk, SettlingAfterAPressFindsWhatItOpenedWithoutATimer)
{
    const struct {
        const char *what;
        // Does what a control does when pressed; gives the widget that
        // should be open afterwards.
        std::function<QWidget *(QWidget *window)> press;
        bool opens;
        bool quiet;   // a round of the loop found nothing left
    } cases[] = {
        {"nothing opened", [](QWidget *w) { return w; }, false, true},
        {"shown at once",
         [](QWidget *w) {
             w->show();
             return w;
         },
         true, true},
        {"shown from a zero-length single shot",
         [](QWidget *w) {
             QTimer::singleShot(0, w, [w] { w->show(); });
             return w;
         },
         true, true},
        {"shown after three queued hops",
         [](QWidget *w) {
             QTimer::singleShot(0, w, [w] {
                 QMetaObject::invokeMethod(w, [w] {
                     QMetaObject::invokeMethod(w, [w] { w->show(); }, Qt::QueuedConnection);
                 }, Qt::QueuedConnection);
             });
             return w;
         },
         true, true},
        {"shown by a timer of zero interval",
         [](QWidget *w) {
             auto *t = new QTimer(w);
             t->setSingleShot(true);
             t->setInterval(0);
             QObject::connect(t, &QTimer::timeout, w, [w] { w->show(); });
             t->start();
             return w;
         },
         true, true},
        {"shown once a closed helper was deleted",
         [](QWidget *w) {
             auto *helper = new QObject;
             QObject::connect(helper, &QObject::destroyed, w, [w] { w->show(); });
             helper->deleteLater();
             return w;
         },
         true, true},
        {"shown after a modal dialog of its own was answered",
         [](QWidget *w) {
             QTimer::singleShot(0, w, [w] {
                 QDialog asked;
                 QTimer::singleShot(0, &asked, &QDialog::reject);
                 asked.exec();
                 QTimer::singleShot(0, w, [w] { w->show(); });
             });
             return w;
         },
         true, true},
        {"a menu popped up from a queued call",
         [](QWidget *w) {
             auto *menu = new QMenu(w);
             menu->addAction(QStringLiteral("Rename"));
             QMetaObject::invokeMethod(w, [menu] { menu->popup(QPoint(10, 10)); }, Qt::QueuedConnection);
             return static_cast<QWidget *>(menu);
         },
         true, true},
        {"shown by a timer of its own, seconds later",
         [](QWidget *w) {
             QTimer::singleShot(5000, w, [w] { w->show(); });
             return w;
         },
         false, true},
        {"a timer of zero interval that never stops",
         [](QWidget *w) {
             auto *t = new QTimer(w);
             t->setInterval(0);
             t->start();
             return w;
         },
         false, false},
    };
    for (const auto &c : cases) {
        auto window = std::make_unique<QWidget>();
        window->resize(120, 80);
        QWidget *opened = c.press(window.get());
        const bool quiet = walk::settle(8);
        EXPECT_EQ(opened->isVisible(), c.opens) << c.what;
        EXPECT_EQ(quiet, c.quiet) << c.what;
        if (auto *menu = qobject_cast<QMenu *>(opened))
            menu->close();
    }
}

} // namespace
