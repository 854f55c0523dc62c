// The member editor's face lists: a list's valid rows imported, the sex
// column as spreadsheet users type it, the list's encoding and how its lines
// become fields, and the template the operator fills in.

#include "changegroupface_support.h"

namespace {

using librarytest::SimRecorder;
using memberedittest::kGroups;
using memberedittest::MemberEditorTest;

// A face list written in GB2312 (by iconv): each valid row a face, pictures
// only from the list's own folder tree (relative or absolute paths) and only
// when they decode, 28 a request.
TEST_F(MemberEditorTest, AFaceListImportsItsValidRows)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString folder = pictures("list", 30, "f");
    const QString outside = pictures("elsewhere", 1, "x") + "/x00.png";
    QFile broken(folder + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QFile huge(folder + "/huge.png");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    huge.close();
    ASSERT_TRUE(QFile::link(outside, folder + "/linked.png")) << "a link out of the folder";
    // Two rows name their picture in other forms: by its absolute path, and
    // in a folder below the list's.
    ASSERT_TRUE(QDir(folder).mkdir("sub"));
    ASSERT_TRUE(QFile::rename(folder + "/f02.png", folder + "/sub/f02.png"));
    const auto pathOf = [&](int i) {
        const QString name = QString("f%1.png").arg(i, 2, 10, QChar('0'));
        return i == 1 ? folder + "/" + name : i == 2 ? "sub/" + name : name;
    };
    QStringList lines{"name,sex,age,picture,country,nation,native,id,job,phone,mail,domicile,remark"};
    for (int i = 0; i < 30; ++i)
        lines << QString::fromUtf8("张%1,%2,%3,%4,中国,汉,北京,ID%1,工程师,555,a@b.c,上海,\"late, shift\"")
                     .arg(i)
                     .arg(i == 0 ? "male" : "Male")
                     .arg(20 + i)
                     .arg(pathOf(i));
    // A picture in a folder that holds none: the one of that name beside the
    // list is another person's.
    lines << "other,male,1,nobody/f03.png,,,,,,,,,";
    lines << "short,male,1,f00.png";                                       // 4 fields
    lines << QString("far,male,1,%1,,,,,,,,,").arg(outside);                // outside the folder
    lines << "bad,male,1,broken.png,,,,,,,,,";                               // does not decode
    lines << "huge,male,1,huge.png,,,,,,,,,";                                // past the picture bound
    lines << "gone,male,1,missing.png,,,,,,,,,";                             // no such file
    lines << "link,male,1,linked.png,,,,,,,,,";                              // leads out of the folder
    const QString utf8 = dir.filePath("list_utf8.csv");
    QFile out(utf8);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join("\r\n").toUtf8());
    out.close();
    const QString csv = folder + "/people.csv";
    QProcess iconv;
    iconv.setStandardOutputFile(csv);
    iconv.start("iconv", {"-f", "UTF-8", "-t", "GB2312", utf8});
    ASSERT_TRUE(iconv.waitForFinished(10000));
    ASSERT_EQ(iconv.exitCode(), 0);

    importSource = ydBatchImportPic::LocalFile;
    LibraryHooks::get().choosePaths = [&](int, const QString &filter, const QString &) {
        EXPECT_TRUE(filter.startsWith("*.csv"));
        return QStringList{csv};
    };
    toasts.clear();
    QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == 30; }, 30000)) << editor->totalFaces();
    EXPECT_EQ(addSizes(a), QList<int>({28, 2}));
    const QJsonObject first = a->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray().at(0).toObject();
    EXPECT_EQ(first.value("Name").toString(), QString::fromUtf8("张0"));
    EXPECT_EQ(first.value("Sex"), QJsonValue(0));
    EXPECT_EQ(first.value("Age"), QJsonValue(20));
    EXPECT_EQ(first.value("Job").toString(), QString::fromUtf8("工程师"));
    EXPECT_EQ(first.value("Remark").toString(), "late, shift") << "a quoted last field keeps its comma";
    EXPECT_EQ(a->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray().at(1).toObject().value("Sex"),
              QJsonValue(0))
        << "\"Male\" is male too";
    QStringList sent;
    for (const QJsonObject &body : a->bodies("/API/AI/Faces/Add"))
        for (const QJsonValue &v : body.value("FaceInfo").toArray())
            sent << v.toObject().value("Name").toString();
    EXPECT_TRUE(sent.contains(QString::fromUtf8("张1")) && sent.contains(QString::fromUtf8("张2")));
    EXPECT_FALSE(sent.contains("other")) << "given the picture of another person's row";
    bool named = false;
    for (const Toast &t : toasts)
        named = named || (t.text.contains("broken.png") && t.text.contains("missing.png") && t.text.contains("x00.png") &&
                          t.text.contains("linked.png") && t.text.contains("huge.png") &&
                          t.text.contains("nobody/f03.png"));
    EXPECT_TRUE(named) << "the refused pictures are named";
}

// The template button copies the archive beside the program into the
// chosen folder, over an older copy; the program's own folder holds it
// already, and keeps it.
TEST_F(MemberEditorTest, TheTemplateIsCopiedIntoTheChosenFolder)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    const QString source = QCoreApplication::applicationDirPath() + "/import_template_enu.zip";
    ASSERT_TRUE(QFileInfo::exists(source)) << "built with the library";
    const QString shipped = librarytest::md5Of(source);
    // Should the program's folder lose it, the later tests still find it.
    const QString kept = dir.filePath("shipped.zip");
    ASSERT_TRUE(QFile::copy(source, kept));
    struct Restore {
        QString from, to;
        ~Restore()
        {
            if (!QFileInfo::exists(to))
                QFile::copy(from, to);
        }
    } restore{kept, source};
    const QString target = dir.filePath("import_template_enu.zip");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    struct Case {
        const char *name;
        QString folder, target;
    } cases[] = {
        {"an older copy is replaced", dir.path(), target},
        {"the program's own folder", QCoreApplication::applicationDirPath(), source},
    };
    for (const Case &c : cases) {
        LibraryHooks::get().choosePaths = [&](int mode, const QString &, const QString &) {
            EXPECT_EQ(mode, int(LibraryHooks::Folder));
            return QStringList{c.folder};
        };
        toasts.clear();
        QTest::mouseClick(editor->button("m_pBtnDownTemp"), Qt::LeftButton);
        EXPECT_TRUE(toasted(2286)) << c.name;
        EXPECT_FALSE(toasted(2287)) << c.name;
        EXPECT_EQ(librarytest::md5Of(c.target), shipped) << c.name;
        EXPECT_EQ(librarytest::md5Of(source), shipped) << c.name << ": the shipped template stays";
    }
}

// The sex column as spreadsheet users type it: male and female in any
// letter case and with spaces around; a word that is neither is not taken
// for either, and its person is named as left out.
TEST_F(MemberEditorTest, AFaceListsSexIsReadInAnyCaseAndOtherWordsAreLeftOut)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    struct Case {
        const char *name, *sex;
        int code; // -1: left out
    } cases[] = {
        {"lower", "male", 0},   {"capital", "Male", 0},       {"spaced", " MALE ", 0},
        {"her", "female", 1},   {"Her", "Female", 1},         {"HER", "FEMALE ", 1},
        {"word", "man", -1},    {"blank", "", -1},            {"number", "1", -1},
    };
    const int n = int(std::size(cases));
    const QString folder = pictures("sexes", n, "s");
    QStringList lines{"name,sex,age,picture,country,nation,native,id,job,phone,mail,domicile,remark"};
    for (int i = 0; i < n; ++i)
        lines << QString("%1,%2,30,s%3.png,,,,,,,,,").arg(cases[i].name, cases[i].sex).arg(i, 2, 10, QChar('0'));
    const QString csv = folder + "/people.csv";
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join("\r\n").toUtf8());
    out.close();
    importSource = ydBatchImportPic::LocalFile;
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{csv}; };
    toasts.clear();
    QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !a->bodies("/API/AI/Faces/Add").isEmpty(); }, 20000));
    ASSERT_TRUE(settle());
    QMap<QString, int> sent;
    for (const QJsonObject &body : a->bodies("/API/AI/Faces/Add"))
        for (const QJsonValue &v : body.value("FaceInfo").toArray())
            sent.insert(v.toObject().value("Name").toString(), v.toObject().value("Sex").toInt(-9));
    QString named;
    for (const Toast &t : toasts)
        if (t.text.startsWith(languageText(3510).section('%', 0, 0)))
            named = t.text;
    for (const Case &c : cases) {
        if (c.code < 0) {
            EXPECT_FALSE(sent.contains(c.name)) << c.name;
            EXPECT_TRUE(named.contains(c.name)) << c.name << " is named: " << named.toStdString();
        } else {
            EXPECT_EQ(sent.value(c.name, -9), c.code) << c.name;
            EXPECT_FALSE(named.contains(c.name)) << c.name;
        }
    }
}

// A face list's encoding: UTF-8 (with the byte-order mark a spreadsheet
// writes, or without) keeps Persian and accented names; a list that is not
// UTF-8 is the legacy GB2312.
TEST(MemberEditorCsv, TheListsEncodingIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString persian = QString::fromUtf8("سارا"), accented = QString::fromUtf8("Zoë Müller");
    const QString chinese = QString::fromUtf8("张三");
    QTextCodec *gb = QTextCodec::codecForName("GB2312");
    ASSERT_NE(gb, nullptr);
    const QString header = "name,sex,age\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        QString first, second;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + (header + persian + ",male,1\r\n" + accented + ",female,2").toUtf8(),
         persian, accented},
        {"UTF-8", (header + persian + ",male,1\r\n" + accented + ",female,2").toUtf8(), persian, accented},
        {"GB2312", gb->fromUnicode(header + chinese + ",male,1\r\n" + chinese + "2,female,2"), chinese, chinese + "2"},
        {"plain ASCII", (header + "ann,male,1\r\nbo,female,2").toLatin1(), "ann", "bo"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("list.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const QList<QStringList> rows = ydChangeGroupFace::readFaceCsv(path);
        ASSERT_EQ(rows.size(), 3) << c.name;
        EXPECT_EQ(rows.first(), QStringList({"name", "sex", "age"})) << c.name << ": no mark left in the header";
        EXPECT_EQ(rows.at(1).value(0), c.first) << c.name;
        EXPECT_EQ(rows.at(2).value(0), c.second) << c.name;
    }
}

// How a face list's lines become fields: only a quoted last field keeps its
// commas; empty fields are kept, blank lines and carriage returns dropped;
// the header line is split as it is.
TEST(MemberEditorCsv, LinesBecomeFields)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray line;
        QStringList fields; // empty: the line gives no row
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c,", {"a", "", "c", ""}},
        {"a,b,\"x, y\"", {"a", "b", "x, y"}},
        {"a,\"b,c\",d", {"a", ",d"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("list.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("name,\"sex\",age\r\n" + c.line + "\r\n");
        f.close();
        const QList<QStringList> rows = ydChangeGroupFace::readFaceCsv(path);
        ASSERT_FALSE(rows.isEmpty()) << c.line.constData();
        EXPECT_EQ(rows.first(), QStringList({"name", "\"sex\"", "age"})) << "the header is split at every comma";
        EXPECT_EQ(rows.mid(1), c.fields.isEmpty() ? QList<QStringList>() : QList<QStringList>{c.fields})
            << c.line.constData();
    }
}

} // namespace
