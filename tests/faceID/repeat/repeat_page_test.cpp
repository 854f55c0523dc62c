// The repeat-visitor page's own rules: what a search needs before anything
// is sent, the fields that refuse an empty or zero value, the sort orders,
// the page size of the picture area, the tree's check boxes and the device
// choice that follows them, and a deleted device.

#include "repeat_support.h"

#include "alarmgrpwidget.h"
#include "repeatpicgrid.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "widgets_env.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace {

using repeattest::RepeatTest;

RepeatVisitorInfo seen(const QString &key, int times, int minute)
{
    RepeatVisitorInfo v;
    v.uuid = key;
    for (int i = 0; i < times; ++i)
        v.snapUuids << QString("%1-%2").arg(key).arg(i);
    v.startTime = QDateTime(QDate(2026, 12, 3), QTime(9, minute), Qt::UTC);
    return v;
}

QStringList keys(const QList<RepeatVisitorInfo> &list)
{
    QStringList out;
    for (const RepeatVisitorInfo &v : list)
        out << v.uuid.toString();
    return out;
}

// The look flags the widgets read, for one scope; all else as before.
class LookScope : public WidgetsEnv {
public:
    explicit LookScope(ThemeFlags look) : base(WidgetsEnv::instance()), flags(look) { install(this); }
    ~LookScope() override { install(nullptr); }
    QString text(int id) const override { return base.text(id); }
    QString image(const QString &name, const QString &ext) const override { return base.image(name, ext); }
    ThemeFlags theme() const override { return flags; }
    QString languageCode() const override { return base.languageCode(); }
    QSettings *settings() const override { return base.settings(); }
    void toast(const QString &text, bool success, int ms) const override { base.toast(text, success, ms); }

private:
    WidgetsEnv &base;
    ThemeFlags flags;
};

// Each rule orders by its key with an exchange sort (equal keys are never
// swapped with each other); an unknown rule leaves the list alone.
TEST(RepeatVisitorsSort, EachRuleOrdersByItsKey)
{
    const QList<RepeatVisitorInfo> list{seen("a", 2, 30), seen("b", 5, 10), seen("c", 2, 50), seen("d", 1, 20)};
    struct Case {
        int rule;
        QStringList order;
    } cases[] = {
        {0, {"b", "d", "a", "c"}},      // earliest first
        {1, {"c", "a", "d", "b"}},      // latest first
        // Fewest first. The exchange puts d in front by swapping it with a,
        // which moves a behind c: equal keys are not swapped back.
        {2, {"d", "c", "a", "b"}},
        {3, {"b", "a", "c", "d"}},      // most first
        {7, {"a", "b", "c", "d"}},
    };
    for (const Case &c : cases) {
        QList<RepeatVisitorInfo> l = list;
        YdRepeatVisitors::sortVisitors(c.rule, l);
        EXPECT_EQ(keys(l), c.order) << "rule " << c.rule;
    }
}

// Nothing is sent unless a device with an AI hub, one of its channels and a
// time range that moves forward are given; each missing piece says which.
TEST_F(RepeatTest, ASearchNeedsADeviceAChannelAndARange)
{
    struct Case {
        const char *what;
        int channel;      // -1: no channel marked
        bool hub;
        int startHour, endHour;
        int toast;
    } cases[] = {
        {"no device", -2, true, 0, 23, 605},
        {"no channel", -1, true, 0, 23, 605},
        {"no hub", 0, false, 0, 23, 989},
        {"start after end", 0, true, 12, 11, 1237},
        {"start equals end", 0, true, 11, 11, 473},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        YdRepeatVisitors page;
        if (c.channel != -2) {
            mark(hall, 1);
            mark(hall, 1, 0); // the device stays chosen with no channel marked
            if (c.channel >= 0)
                mark(hall, c.channel);
        }
        FaceOperateObj *hub = hall->m_faceOperate;
        if (!c.hub)
            hall->m_faceOperate = nullptr;
        page.m_pDateStart->setDateTime(QDateTime(QDate(2026, 12, 3), QTime(c.startHour, 0)));
        page.m_pDateEnd->setDateTime(QDateTime(QDate(2026, 12, 3), QTime(c.endHour, 0)));
        QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
        hall->m_faceOperate = hub;
        EXPECT_EQ(toasts, QStringList{languageText(c.toast)});
        EXPECT_FALSE(page.searching());
        EXPECT_TRUE(bodies(hall, "/API/AI/SnapedFaces/Search").isEmpty());
        tree->clearRepeatVisitorsSelection();
    }
}

// The threshold never takes 0 or nothing; similarity and interval turn
// empty into 0; leaving an empty threshold puts 1 back.
TEST_F(RepeatTest, FieldsRefuseEmptyAndZero)
{
    YdRepeatVisitors page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QLineEdit *occ = page.m_pLineOccurrences;
    occ->setText("4");
    occ->setText("0");
    EXPECT_EQ(occ->text(), "4") << "0 puts back the last accepted value";
    occ->clear();
    EXPECT_EQ(occ->text(), "4");
    for (QLineEdit *e : {static_cast<QLineEdit *>(page.m_pLineSimilarity), static_cast<QLineEdit *>(page.m_pLineInterval)}) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "0") << e->objectName().toStdString();
    }
    occ->setFocus();
    QTest::keyClicks(occ, "x");
    EXPECT_EQ(occ->text(), "4") << "the validator takes digits only";
    EXPECT_EQ(page.m_pComboBox->currentIndex(), 3) << "most seen first at the start";
}

// The picture area's size gives the page size, never below 40.
TEST_F(RepeatTest, ThePictureAreaGivesThePageSize)
{
    struct Case {
        int w, h, size;
    } cases[] = {{930, 600, 40}, {400, 300, 40}, {2000, 1400, 50}, {2250, 1300, 60}};
    YdRepeatVisitors page;
    for (const Case &c : cases) {
        page.m_PicWidget->setFixedSize(c.w, c.h);
        page.computePageSize();
        EXPECT_EQ(page.pageSize(), c.size) << c.w << "x" << c.h;
    }
}

// The grey look paints both picture areas, the dark one (without grey) the
// visitor grid; the standard look leaves them to the skin.
TEST_F(RepeatTest, TheLookColoursThePictureArea)
{
    const QString grey = QStringLiteral("background-color: #777777;");
    const QString dark = QStringLiteral(".QWidget{background-color: #4d4d4d;}");
    struct Case {
        const char *name;
        bool grey, dark;
        QString areas, grid;
    } cases[] = {{"standard", false, false, QString(), QString()},
                 {"grey", true, false, grey, QString()},
                 {"dark", false, true, QString(), dark},
                 {"grey and dark", true, true, grey, QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThemeFlags look;
        look.greyTheme = c.grey;
        look.darkTheme = c.dark;
        LookScope scope(look);
        YdRepeatVisitors page;
        for (int i = 0; i < 2; ++i) {
            auto *area = qobject_cast<QScrollArea *>(page.m_PicWidget->widget(i));
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->styleSheet(), c.areas) << "area " << i;
            if (c.grey) {
                EXPECT_EQ(area->backgroundRole(), QPalette::Window) << "area " << i;
            }
        }
        EXPECT_EQ(page.m_pWidPic->styleSheet(), c.grid);
        EXPECT_TRUE(page.m_pDetail->styleSheet().isEmpty());
    }
}

// Marking a channel of a second device moves the page to it, with no face
// group chosen; the groups chosen stay while the device does; unmarking
// keeps the device; deleting it forgets it.
TEST_F(RepeatTest, TheDeviceFollowsTheTreeUntilItIsDeleted)
{
    hall->m_faceGroups = {{2, QJsonObject{{"Id", 2}, {"Name", "Staff"}}}, {3, QJsonObject{{"Id", 3}, {"Name", "VIP"}}}};
    YdRepeatVisitors page;
    mark(hall, 0);
    EXPECT_EQ(page.selectedDevice(), hall);
    EXPECT_TRUE(page.groupIds().isEmpty()) << "no group is chosen by itself";
    page.OnBtnGroupClick();
    QListWidget *groups = page.m_pGroupWidget->list();
    for (int i = 0; i < groups->count(); ++i)
        groups->item(i)->setCheckState(groups->item(i)->text() == "VIP" ? Qt::Checked : Qt::Unchecked);
    page.m_pGroupWidget->hide();
    EXPECT_EQ(page.groupIds(), (QList<qint64>{3}));
    mark(hall, 1);
    EXPECT_EQ(page.groupIds(), (QList<qint64>{3})) << "another channel of the same device keeps the choice";
    mark(gate, 1);
    EXPECT_EQ(page.selectedDevice(), gate);
    EXPECT_TRUE(page.groupIds().isEmpty());
    QList<ydChannelData *> marked;
    tree->repeatVisitorChannels(marked);
    ASSERT_EQ(marked.size(), 1) << "the first device's marks are cleared";
    mark(gate, 1, 0);
    EXPECT_EQ(page.selectedDevice(), gate) << "unmarking keeps the device";
    emit tree->delDevByIDSig(quint64(hall->m_id));
    EXPECT_EQ(page.selectedDevice(), gate) << "another device's deletion changes nothing";
    emit tree->delDevByIDSig(quint64(gate->m_id));
    EXPECT_EQ(page.selectedDevice(), nullptr);
    toasts.clear();
    page.OnSearchClick();
    EXPECT_EQ(toasts, QStringList{languageText(605)});
}

// The tree's check box is the repeat-visitor mark: a click on a channel's
// box marks it, a second click clears it; a click beside the box does not.
TEST_F(RepeatTest, TheTreeCheckBoxSetsTheMark)
{
    YdRepeatVisitorsDelegate delegate;
    QTreeView view;
    view.setModel(tree.get());
    view.setItemDelegate(&delegate);
    view.resize(400, 400);
    view.expandAll();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ydChannelData *c = tree->findDeviceChannel(quint64(hall->m_id), 1, false);
    const QModelIndex index = tree->indexOfItem(c);
    ASSERT_TRUE(index.isValid());
    view.scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(index);
    option.widget = &view;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    ASSERT_TRUE(box.isValid());
    YdRepeatVisitors page;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(option.rect.right() - 2, box.center().y()));
    EXPECT_EQ(index.data(YdCheckRole::RepeatVisitors).toInt(), 0) << "beside the box";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(index.data(YdCheckRole::RepeatVisitors).toInt(), 2);
    EXPECT_EQ(page.selectedDevice(), hall);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(index.data(YdCheckRole::RepeatVisitors).toInt(), 0);
}

// A device whose groups are not known yet is asked for them; the reply opens
// the popup without the strangers' group and with none chosen. Ticking one
// chooses it and, on a web device, takes the similarity away (its group
// search sends none). A device with no group says so.
TEST_F(RepeatTest, TheGroupButtonAsksTheDeviceForItsGroups)
{
    setState(hall, {{"ai_face_groups", QJsonArray{QJsonObject{{"Id", 4}, {"Name", "Stranger"}},
                                                  QJsonObject{{"Id", 9}, {"Name", "Staff"}},
                                                  QJsonObject{{"Id", 10}, {"Name", "VIP"}}}}});
    YdRepeatVisitors page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.m_pBtnGroup, Qt::LeftButton);
    EXPECT_TRUE(toasted(621)) << "no device chosen";
    mark(hall, 0);
    QTest::mouseClick(page.m_pBtnGroup, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.m_pGroupWidget->isVisible(); }, 10000));
    EXPECT_TRUE(page.groupIds().isEmpty());
    QStringList listed;
    QListWidgetItem *vip = nullptr;
    QListWidget *list = page.m_pGroupWidget->list();
    for (int i = 0; i < list->count(); ++i) {
        listed << list->item(i)->text();
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked) << list->item(i)->text().toStdString();
        if (list->item(i)->text() == "VIP")
            vip = list->item(i);
    }
    EXPECT_FALSE(listed.contains("Stranger"));
    EXPECT_TRUE(page.m_pLineSimilarity->isEnabled());
    EXPECT_TRUE(page.window()->grab().save(facepagetest::screenshotDir() + "/repeat_visitors_page_groups.png"));
    EXPECT_TRUE(page.m_pGroupWidget->grab().save(facepagetest::screenshotDir() + "/repeat_visitors_group_popup.png"));
    ASSERT_NE(vip, nullptr);
    vip->setCheckState(Qt::Checked);
    page.m_pGroupWidget->hide(); // the popup hands its choice over as it closes
    EXPECT_EQ(page.groupIds(), (QList<qint64>{10}));
    EXPECT_FALSE(page.m_pLineSimilarity->isEnabled());

    toasts.clear();
    setState(gate, {{"ai_face_groups", QJsonArray()}});
    mark(gate, 0);
    setState(hall, {{"ai_face_groups", QJsonArray()}});
    hall->m_faceGroups.clear();
    mark(hall, 0);
    QTest::mouseClick(page.m_pBtnGroup, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1186); }, 10000));
    EXPECT_FALSE(page.m_pGroupWidget->isVisible());
}

} // namespace
