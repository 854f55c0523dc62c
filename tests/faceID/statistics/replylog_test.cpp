// What the statistics tabs write to the diagnostic log of a reply: the reply
// as the recorder gave it, without the download token the web client adds
// and without the camera pictures a heat map carries.
#include "statistics_support.h"

#include "yddataanalysisface.h"
#include "yddataanalysisheatmap.h"
#include "yddataanalysishumanvehicle.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

#include <functional>

using namespace statisticstest;

namespace {

// Shared by keepLine and the test: qInstallMessageHandler takes a plain function pointer, which
// can carry no state, so what the handler catches has to live outside it. The test empties the
// list before each delivery; otherwise an earlier case's line for the same slot would be counted
// again.
QStringList g_lines;
void keepLine(QtMsgType, const QMessageLogContext &, const QString &text) { g_lines << text; }

// Encodes a real JPEG in memory, so the heat map gets a background it can decode, and the test has
// a known base64 text to look for in the log.
QString pictureBase64()
{
    QImage img(64, 36, QImage::Format_RGB32);
    img.fill(QColor(120, 130, 140));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return QString::fromLatin1(bytes.toBase64());
}

TEST(StatisticsReplyLog, RepliesAreLoggedWithoutTokenOrPictures)
{
    loadTexts();
    const QString token = QStringLiteral("tok-91c3e0d5aa");
    const QString picture = pictureBase64();
    // What a recorder answers, with what the web client adds to it.
    const auto withToken = [&](QJsonObject obj, int index) {
        // obj is taken by value, so the case's own reply stays without these keys.
        obj.insert("currentIndex", index);
        obj.insert("htt_status", 200);
        obj.insert("x-download-token", token);
        return obj;
    };
    // A grid of 2 by 1, so the cell array holds exactly two values.
    const QJsonObject spaceHeatMap{
        {"result", "success"},
        {"data", QJsonObject{{"channel_info",
                              QJsonObject{{"CH1", QJsonObject{{"heat_map_type", 1},
                                                              {"background", picture},
                                                              {"heat_map_width", 2},
                                                              {"heat_map_height", 1},
                                                              {"space_heat_map", QJsonArray{0, 255}}}}}}}}};
    struct Case {
        const char *slot;
        int index;
        QJsonObject reply;
        // A key of the reply that the logged line keeps.
        const char *kept;
        // Builds the tab and hands it the reply; the tab is gone again before the call returns, so
        // it lives only while keepLine is installed.
        std::function<void(int, const QJsonObject &)> deliver;
    };
    // The first two cases make the same call and differ in the logged name they look for: a face
    // search reply has to leave one line under each. In the last case the kept text is a value,
    // not a key.
    const Case cases[] = {
        {"ydDataAnalysisFace::recHttpResp", 5, QJsonObject{{"data", QJsonObject{{"Result", 3}}}}, "Result",
         [](int index, const QJsonObject &obj) {
             ydDataAnalysisFace tab;
             tab.recHttpResp(index, obj, 0);
         }},
        {"ydDataAnalysisFace::analyzeFaceSearch", 5, QJsonObject{{"data", QJsonObject{{"Result", 3}}}}, "Result",
         [](int index, const QJsonObject &obj) {
             ydDataAnalysisFace tab;
             tab.recHttpResp(index, obj, 0);
         }},
        {"ydDataAnalysisHumanVehicle::recHttpResp", 7, QJsonObject{{"data", QJsonObject{{"Result", 2}}}}, "Result",
         [](int index, const QJsonObject &obj) {
             ydDataAnalysisHumanVehicle tab;
             tab.recHttpResp(index, obj, 0);
         }},
        {"ydDataAnalysisHeatMap::recHttpResp", 1, spaceHeatMap, "heat_map_width",
         [](int index, const QJsonObject &obj) {
             ydDataAnalysisHeatMap tab;
             tab.recHttpResp(index, obj, 0);
         }},
        {"ydDataAnalysisHeatMap::recHttpResp", 2, QJsonObject{{"result", "failed"}}, "failed",
         [](int index, const QJsonObject &obj) {
             ydDataAnalysisHeatMap tab;
             tab.recHttpResp(index, obj, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + std::to_string(c.index));
        g_lines.clear();
        // Put back right after the delivery and ahead of the checks, because a failing ASSERT
        // leaves the test at once and would leave keepLine installed.
        const QtMessageHandler before = qInstallMessageHandler(keepLine);
        c.deliver(c.index, withToken(c.reply, c.index));
        qInstallMessageHandler(before);
        const QStringList lines = g_lines.filter(QLatin1String(c.slot));
        // Exactly one line per slot name; lines[0] below relies on it.
        ASSERT_EQ(lines.size(), 1);
        // Without this check a line that had lost the whole reply would pass the two checks after
        // it.
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.kept))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(token)) << lines[0].toStdString();
        // The first 40 characters are enough to find a picture that was logged only in part.
        EXPECT_FALSE(lines[0].contains(picture.left(40))) << lines[0].toStdString();
    }
}

} // namespace
