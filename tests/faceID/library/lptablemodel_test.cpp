// The plate table model: its columns by mode, pages of a preview, check
// boxes and the header state, import marks, and local deletes.

#include "facepage_support.h"
#include "language_text.h"
#include "platecsv.h"
#include "ydlptablemodel.h"
#include "ydmodifylpinfowidget.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class LPTableModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { facepagetest::loadTexts(); }
    // A CSV preview of `n` plates P1..Pn.
    void loadPlates(YdLPTableModel &m, int n)
    {
        QByteArray csv = "header\n";
        for (int i = 1; i <= n; ++i)
            csv += QString("P%1,Green,Brand,Van,Owner %1,Female\n").arg(i).toUtf8();
        const QString path = dir.filePath(QString("p%1.csv").arg(n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        ASSERT_TRUE(m.loadCsvFile(path));
    }
    static QStringList pageIds(const YdLPTableModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.getPlateInfo(r)->Id;
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(LPTableModelTest, ColumnsByMode)
{
    YdLPTableModel list(nullptr, YdLPTableModel::DeviceList);
    YdLPTableModel preview(nullptr, YdLPTableModel::CsvPreview);
    QAbstractItemModelTester t1(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&preview, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.columnCount(), 13);
    EXPECT_EQ(preview.columnCount(), 14);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), languageText(2020));
    EXPECT_EQ(preview.headerData(1, Qt::Horizontal).toString(), languageText(265));
    EXPECT_EQ(preview.headerData(3, Qt::Horizontal).toString(), languageText(2020));
    EXPECT_EQ(list.headerData(12, Qt::Horizontal).toString(), languageText(950));
    EXPECT_FALSE(list.headerData(2, Qt::Vertical).isValid());

    list.setPlateInfoList(QJsonArray{QJsonObject{{"Id", "AB1"}, {"PlateColor", 7}, {"Sex", 2}, {"Owner", "Zoe"}}});
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.index(0, 2).data().toString(), "AB1");
    EXPECT_EQ(list.index(0, 3).data().toString(), "Other");
    EXPECT_EQ(list.index(0, 6).data().toString(), "Zoe");
    EXPECT_EQ(list.index(0, 7).data().toString(), "Female");
    EXPECT_FALSE(list.index(0, 2).data(YdLPTableModel::ImportStatusRole).isValid()) << "no status in mode 0";
    EXPECT_TRUE(list.flags(list.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(list.flags(list.index(0, 2)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(list.index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

TEST_F(LPTableModelTest, APreviewShowsEighteenAtATime)
{
    YdLPTableModel m(nullptr, YdLPTableModel::CsvPreview);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    loadPlates(m, 40);
    EXPECT_EQ(m.allPlates().size(), 40);
    EXPECT_EQ(m.rowCount(), 18);
    EXPECT_EQ(m.index(0, 3).data().toString(), "P1");
    EXPECT_EQ(m.index(0, 4).data().toString(), "Green");
    m.setCurPage(3);
    EXPECT_EQ(pageIds(m), (QStringList{"P37", "P38", "P39", "P40"}));
    EXPECT_EQ(m.index(0, 1).data(YdLPTableModel::ImportStatusRole).toInt(), YdLPTableModel::NotImported);
    YdLPTableModel missing(nullptr, YdLPTableModel::CsvPreview);
    EXPECT_FALSE(missing.loadCsvFile(dir.filePath("none.csv")));
    EXPECT_EQ(missing.rowCount(), 0);
}

TEST_F(LPTableModelTest, ChecksCountForThePageAndTellTheHeader)
{
    YdLPTableModel m(nullptr, YdLPTableModel::CsvPreview);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    loadPlates(m, 20);
    QSignalSpy header(&m, &YdLPTableModel::checkStateToHeaderView);
    EXPECT_FALSE(m.setData(m.index(0, 0), QVariant(), Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(m.index(0, 0), 2, Qt::DisplayRole));
    EXPECT_TRUE(m.setData(m.index(1, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(header.last().first().toInt(), 1);
    m.onCheckStateChange(2);
    EXPECT_EQ(header.last().first().toInt(), 2);
    EXPECT_EQ(m.getCheckedIds().size(), 18) << "the rows on show only";
    EXPECT_EQ(m.getCheckedIds().first().toObject(), (QJsonObject{{"Id", "P1"}}));
    m.onCheckStateChange(0);
    EXPECT_EQ(header.last().first().toInt(), 0);
    EXPECT_EQ(m.index(3, 0).data(Qt::CheckStateRole).toInt(), 0);
}

TEST_F(LPTableModelTest, ImportMarksFollowTheirBatchAndSurviveLocalDeletes)
{
    YdLPTableModel m(nullptr, YdLPTableModel::CsvPreview);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    loadPlates(m, 20);
    for (int r : {0, 1, 2})
        m.setData(m.index(r, 0), 2, Qt::CheckStateRole);
    const QList<PlateRecord *> batch = m.getCheckedPlates();
    ASSERT_EQ(batch.size(), 3);
    for (int r : {0, 1, 2})
        EXPECT_EQ(m.index(r, 5).data(YdLPTableModel::ImportStatusRole).toInt(), YdLPTableModel::Importing);
    // The operator deletes the middle row before the reply comes.
    m.onCheckStateChange(0);
    m.setData(m.index(1, 0), 2, Qt::CheckStateRole);
    QSignalSpy refresh(&m, &YdLPTableModel::RefreshTableList);
    m.deleteCheckedPlates();
    ASSERT_EQ(refresh.size(), 1);
    EXPECT_EQ(refresh.first().first().toInt(), 19);
    EXPECT_EQ(m.markedRows().size(), 2);
    EXPECT_EQ(m.setImportResults(QJsonArray{0, -1, 0}), 1);
    EXPECT_EQ(m.index(0, 1).data(YdLPTableModel::ImportStatusRole).toInt(), YdLPTableModel::Imported);
    EXPECT_EQ(m.index(1, 1).data(YdLPTableModel::ImportStatusRole).toInt(), YdLPTableModel::ImportFailed)
        << "P3 moved up into the deleted row's place";
    EXPECT_EQ(m.getPlateInfo(1)->Id, "P3");
    EXPECT_EQ(m.index(2, 1).data(YdLPTableModel::ImportStatusRole).toInt(), YdLPTableModel::NotImported);
}

TEST_F(LPTableModelTest, CaptureNumbersBecomeBarePlates)
{
    YdLPTableModel m(nullptr, YdLPTableModel::CapturePreview);
    m.loadPlateNumbers({"CAP1", "CAP2"});
    ASSERT_EQ(m.rowCount(), 2);
    const PlateRecord *r = m.getPlateInfo(1);
    EXPECT_EQ(r->Id, "CAP2");
    EXPECT_EQ(r->PlateColor, 0);
    EXPECT_TRUE(r->Owner.isEmpty());
    EXPECT_EQ(m.getPlateInfo(2), nullptr);
}

// The plate edit form and the plate list name each value with the same title:
// a plate opened from the list shows, beside every label of the form, what the
// list's column of that title shows, and saves it back into the same field.
TEST_F(LPTableModelTest, TheEditFormShowsEachValueUnderTheListsTitle)
{
    YdLPTableModel list(nullptr, YdLPTableModel::DeviceList);
    list.setPlateInfoList(QJsonArray{QJsonObject{
        {"Id", "AB12C"}, {"CarBrand", "Brand"}, {"CarType", "Van"}, {"Owner", "Ann"}, {"IdCode", "X1"},
        {"Phone", "555"}, {"Domicile", "Harbour"}, {"Job", "Courier"}, {"Remark", "Night"}}});
    ASSERT_EQ(list.rowCount(), 1);
    PlateRecord *stored = list.getPlateInfo(0);
    ASSERT_NE(stored, nullptr);
    LPInfo edited = *stored;
    const LPInfo before = edited;
    ydModifyLPInfoWidget form(&edited, nullptr, 1, false);
    QGridLayout *grid = form.form().gridLayout;
    ASSERT_NE(grid, nullptr);

    // The line edit right of the label titled `title`, on the label's row.
    auto fieldBeside = [grid](const QString &title) -> QLineEdit * {
        int row = -1, col = -1, rs, cs;
        for (int i = 0; i < grid->count(); ++i) {
            auto *l = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
            if (l && l->text() == title)
                grid->getItemPosition(i, &row, &col, &rs, &cs);
        }
        QLineEdit *out = nullptr;
        int nearest = 1 << 20;
        for (int i = 0; row >= 0 && i < grid->count(); ++i) {
            auto *e = qobject_cast<QLineEdit *>(grid->itemAt(i)->widget());
            int r, c;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (e && r == row && c > col && c < nearest) {
                nearest = c;
                out = e;
            }
        }
        return out;
    };

    struct Title {
        int text;
        const char *typed;
    };
    // Titles of the form's rows of one label and one line edit.
    const Title titles[] = {{947, "Y2"}, {948, "Town"}, {2236, "777"}, {1234, "Baker"}, {950, "Day"}};
    QList<int> columns;
    for (const Title &t : titles) {
        SCOPED_TRACE(languageText(t.text).toStdString());
        int column = -1;
        for (int c = 0; c < list.columnCount(); ++c)
            if (list.headerData(c, Qt::Horizontal).toString() == languageText(t.text))
                column = c;
        ASSERT_GE(column, 0) << "the list has a column of this title";
        columns << column;
        QLineEdit *e = fieldBeside(languageText(t.text));
        ASSERT_NE(e, nullptr) << "the form has a field of this title";
        EXPECT_EQ(e->text(), list.index(0, column).data().toString());
        e->setText(QString::fromLatin1(t.typed));
    }
    form.writeRecord();
    // What was typed under a title is what the list shows under it.
    *stored = edited;
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(list.index(0, columns.at(i)).data().toString(), QString::fromLatin1(titles[i].typed))
            << languageText(titles[i].text).toStdString();
    EXPECT_EQ(edited.PlateColor, before.PlateColor);
    EXPECT_EQ(edited.Sex, before.Sex);
}

} // namespace
