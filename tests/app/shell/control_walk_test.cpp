// The control check of the page walk, on small windows of known faults: what
// it must report, and what it must leave alone.

#include "control_walk.h"
#include "ydswitchcontrol.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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

} // namespace
