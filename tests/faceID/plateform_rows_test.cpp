// The plate edit form as the operator reads it: the field on the row of a
// label, right of it, is the record's field that label names, both ways.
#include "ydmodifylpinfowidget.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace plateformrows {

// The line edit right of the label showing `text` on its grid row.
QLineEdit *fieldBeside(QGridLayout *grid, const QString &text)
{
    int labelRow = -1, labelCol = -1;
    for (int i = 0; i < grid->count(); ++i) {
        auto *l = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
        if (!l || l->text() != text)
            continue;
        int rs, cs;
        grid->getItemPosition(i, &labelRow, &labelCol, &rs, &cs);
    }
    if (labelRow < 0)
        return nullptr;
    QLineEdit *out = nullptr;
    int nearest = 1 << 20;
    for (int i = 0; i < grid->count(); ++i) {
        auto *e = qobject_cast<QLineEdit *>(grid->itemAt(i)->widget());
        int row, col, rs, cs;
        grid->getItemPosition(i, &row, &col, &rs, &cs);
        if (e && row == labelRow && col > labelCol && col < nearest) {
            nearest = col;
            out = e;
        }
    }
    return out;
}

TEST(PlateFormRows, EachLabelStandsBesideItsOwnField)
{
    loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
    qRegisterMetaType<ResultType>("ResultType");
    struct Row {
        int text;
        QString LPInfo::*field;
        const char *value;
    };
    const Row rows[] = {
        {947, &LPInfo::IdCode, "X-17"},      // id code
        // The plate pages pair the occupation label with the domicile and the
        // residence label with the job, as the plate list and its files do.
        {948, &LPInfo::Domicile, "Courier"}, // occupation
        {2236, &LPInfo::Phone, "555-0142"},  // phone
        {1234, &LPInfo::Job, "Harbour"},     // residence
    };
    LPInfo r;
    r.Id = "AB12C";
    for (const Row &row : rows)
        r.*row.field = QString::fromLatin1(row.value);
    ydModifyLPInfoWidget w(&r, nullptr, 1, false);
    w.show();
    QGridLayout *grid = w.form().gridLayout;
    ASSERT_NE(grid, nullptr);
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(languageText(row.text).toStdString());
        ASSERT_FALSE(languageText(row.text).isEmpty());
        QLineEdit *e = fieldBeside(grid, languageText(row.text));
        ASSERT_NE(e, nullptr) << "a field beside the label";
        EXPECT_EQ(e->text(), QString::fromLatin1(row.value)) << "the record's field shows beside its label";
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QStringLiteral("typed %1").arg(n++));
    }
    w.writeRecord();
    n = 0;
    for (const Row &row : rows)
        EXPECT_EQ(r.*row.field, QStringLiteral("typed %1").arg(n++)) << languageText(row.text).toStdString();
}

} // namespace plateformrows
