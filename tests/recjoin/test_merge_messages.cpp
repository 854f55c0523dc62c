// The JSON messages of the merge channel.
#include "merge_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace recjoin;

TEST(MergeMessages, RequestsThatAreDropped)
{
    // Valid JSON is not enough: the top level must be an object whose recv is the string
    // "progress". "ZEZ" is what the program's own replies carry, so a reply read back is not taken
    // for a request.
    const char *dropped[] = {
        "not json",
        "{\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/b\"}]}",
        "{\"recv\":\"ZEZ\",\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/b\"}]}",
        "{\"recv\":1,\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/b\"}]}",
        "[{\"recv\":\"progress\"}]",
        "{\"recv\":\"progress\",",
    };
    for (const char *text : dropped) {
        // The list starts with one job in it, so the test also shows that a refused text empties
        // the caller's list.
        QVector<MergeJobSpec> jobs{MergeJobSpec{}};
        EXPECT_FALSE(parseMergeRequest(text, jobs)) << text;
        EXPECT_TRUE(jobs.isEmpty()) << text;
    }
}

TEST(MergeMessages, JobsTakenFromARequest)
{
    struct Case {
        const char *text;
        // A request whose jobs are all unusable or absent still parses; the list is then empty. A
        // job without encry gets false.
        QVector<MergeJobSpec> jobs;
    } cases[] = {
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\",\"/b\"],\"dstFile\":\"/c\",\"encry\":false}]}",
         {{{"/a", "/b"}, "/c", false}}},
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/c\",\"encry\":true}]}",
         {{{"/a"}, "/c", true}}},
        // only JSON true sets the flag
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/c\",\"encry\":1}]}",
         {{{"/a"}, "/c", false}}},
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"/c\",\"encry\":\"true\"}]}",
         {{{"/a"}, "/c", false}}},
        // a number among the sources is an empty path
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\",5],\"dstFile\":\"/c\"}]}",
         {{{"/a", ""}, "/c", false}}},
        // no destination, no sources: left out, the others stay
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/a\"],\"dstFile\":\"\"},{\"srcFiles\":[],\"dstFile\":\"/d\"},"
         "{\"dstFile\":\"/e\"},{\"srcFiles\":[\"/f\"],\"dstFile\":\"/g\"}]}",
         {{{"/f"}, "/g", false}}},
        // mergeData not an array: no jobs, but not an error either
        {"{\"recv\":\"progress\",\"mergeData\":{\"srcFiles\":[\"/a\"],\"dstFile\":\"/c\"}}", {}},
        {"{\"recv\":\"progress\",\"type\":\"x\"}", {}},
        // UTF-8 paths survive
        {"{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[\"/v/\xc3\xa9t\xc3\xa9.rf\"],\"dstFile\":\"/v/\\u00e9.comv\"}]}",
         {{{QString::fromUtf8("/v/\xc3\xa9t\xc3\xa9.rf")}, QString::fromUtf8("/v/\xc3\xa9.comv"), false}}},
    };
    for (const Case &c : cases) {
        QVector<MergeJobSpec> jobs;
        ASSERT_TRUE(parseMergeRequest(c.text, jobs)) << c.text;
        // The test must stop here on a difference, as the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(jobs.size(), c.jobs.size()) << c.text;
        for (int i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].srcFiles, c.jobs[i].srcFiles) << c.text;
            EXPECT_EQ(jobs[i].dstFile, c.jobs[i].dstFile) << c.text;
            EXPECT_EQ(jobs[i].encry, c.jobs[i].encry) << c.text;
        }
    }
}

TEST(MergeMessages, HeartbeatIsExactlyTheStarterForm)
{
    EXPECT_EQ(heartbeatMessage(), QByteArray("{\"recv\":\"ZEZ\",\"type\":\"Heartbeat\"}"));
    // The 33 bytes are the text alone, with no terminating zero counted.
    EXPECT_EQ(heartbeatMessage().size(), 33);
}

TEST(MergeMessages, ResultReplyIsCompactSortedAndSizedByItsPaths)
{
    // The third case has backslashes, a space and quotes in a path, to show that paths are escaped
    // as JSON and not pasted in.
    struct Case {
        QStringList srcs;
        QString dst;
        bool encry;
        int result;
    } cases[] = {
        {{"/r/a.rf", "/r/b.rf"}, "/r/out.comv", false, 1},
        {{"/r/a.rf"}, "/r/out.comv", true, 2},
        {{"C:\\rec\\a \"q\".rf", "/x", "/y"}, "/o", false, 3},
    };
    for (const Case &c : cases) {
        const QByteArray m = resultMessage({c.srcs, c.dst, c.encry}, c.result);
        // The starter's form, with each path as a JSON string.
        auto json = [](const QString &s) {
            // Wraps the string in an array to let QJsonDocument do the escaping, then drops the
            // brackets: ["/x"] has 6 characters and leaves 4, the path with its quotes.
            QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
            return a.mid(1, a.size() - 2);
        };
        QByteArrayList srcs;
        for (const QString &s : c.srcs)
            srcs.append(json(s));
        // The keys stand in alphabetical order at both levels, because QJsonObject keeps them
        // sorted; the comparison of whole texts depends on it.
        const QByteArray expected = "{\"mergeData\":{\"dstFile\":" + json(c.dst) + ",\"encry\":" + (c.encry ? "true" : "false")
            + ",\"result\":" + QByteArray::number(c.result) + ",\"srcFiles\":[" + srcs.join(',')
            + "]},\"recv\":\"ZEZ\",\"type\":\"mergeResult\"}";
        EXPECT_EQ(m, expected);
        const QJsonObject o = QJsonDocument::fromJson(m).object();
        EXPECT_EQ(o.value("recv").toString(), "ZEZ");
        EXPECT_EQ(o.value("type").toString(), "mergeResult");
        const QJsonObject d = o.value("mergeData").toObject();
        EXPECT_EQ(d.value("dstFile").toString(), c.dst);
        // The default is the opposite of the expected value, so a missing or non-boolean encry
        // fails here.
        EXPECT_EQ(d.value("encry").toBool(!c.encry), c.encry);
        EXPECT_EQ(d.value("result").toInt(), c.result);
        QStringList back;
        for (const QJsonValue &v : d.value("srcFiles").toArray())
            back.append(v.toString());
        EXPECT_EQ(back, c.srcs);
    }
}

TEST(MergeMessages, ReplyLongerThanTheBlockIsShortenedNeverCut)
{
    // The path has 2101 characters. Two such sources make 4202, which the reply cannot carry, yet
    // it fits once the sources are left out. The destination of 4051 characters in the third case
    // does not fit even alone.
    const QString longPath = "/" + QString(2100, 'p');
    struct Case {
        MergeJobSpec job;
        bool full;     // the whole reply fits
        bool reduced;  // only the reply without sources fits
    } cases[] = {
        {{{"/a"}, "/b", false}, true, false},
        {{{longPath, longPath}, "/dst", false}, false, true},
        {{{"/a"}, "/" + QString(4050, 'd'), false}, false, false},
    };
    for (const Case &c : cases) {
        const QByteArray m = fittingResultMessage(c.job, 2);
        // When even the reduced reply is too long, the result is empty; a destination cut short
        // would name another file.
        if (!c.full && !c.reduced) {
            EXPECT_TRUE(m.isEmpty());
            continue;
        }
        ASSERT_LE(m.size(), kMaxMessage);
        QJsonParseError err;
        const QJsonObject d = QJsonDocument::fromJson(m, &err).object().value("mergeData").toObject();
        EXPECT_EQ(err.error, QJsonParseError::NoError);
        EXPECT_EQ(d.value("dstFile").toString(), c.job.dstFile);
        // In the reduced reply srcFiles may be empty or absent; toArray() gives an empty array for
        // both.
        EXPECT_EQ(d.value("srcFiles").toArray().size(), c.full ? c.job.srcFiles.size() : 0);
    }
}
