// The switch log download of the settings dialog against the simulated
// switch: the token request, the download that carries the token, and the
// file written from its text; every way the switch or the disk can fail it
// ends with an error and no file.
#include "switch_settings_fixture.h"

#include "ydremoteswitchsettingsysmain.h"

#include <QFile>
#include <QFileInfo>

using namespace switch_settings;

namespace {

const QString kToken = "/API/switch/Maintenance/Log/Token", kDownload = "/API/switch/Maintenance/Log/Download";

class SwitchLogDownload : public SwitchSettings {
protected:
    // The raw bodies `sw` received on `path`.
    QStringList bodies(const QString &path, const QString &sw = "small")
    {
        QStringList out;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << v.toObject().value("body").toString();
        return out;
    }
    QJsonObject logFile(const QJsonObject &set = {})
    {
        QJsonObject args{{"switch", "small"}};
        for (auto it = set.begin(); it != set.end(); ++it)
            args.insert(it.key(), it.value());
        return sim.command("http_api_switch", "log_download", args);
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SwitchLogDownload, TheTokenOpensTheLogWhichIsWrittenAsText)
{
    openDialog("small");
    dialog->setRequestTimeout(1);
    QTemporaryDir dir;
    const QString text = QString::fromUtf8("2026-01-02 10:00:00 port 1 link up\nzweite Zeile \xC3\xBC\n");
    logFile({{"text", text}});
    int asked = 0;
    QString choice;
    dialog->setLogFileChooser([&](QWidget *) {
        ++asked;
        return choice;
    });
    const struct {
        const char *what;
        const char *chosen;        // file name the operator picks ("" cancels)
        QJsonObject tokenMode, downloadMode;
        bool downloadSent;         // the token came, the log was asked for
        const char *written;       // the file that then holds the log, or ""
        int errorText;             // the failure shown, or 0 for the path
    } cases[] = {
        {"answered, other extension", "log.csv", {}, {}, true, "log.txt", 0},
        {"answered, no extension", "plain", {}, {}, true, "plain.txt", 0},
        {"token refused", "a.txt", {{"mode", "error"}, {"status", 500}}, {}, false, "", 1300},
        {"token not answered", "b.txt", {{"mode", "silence"}}, {}, false, "", 2405},
        {"token reply without a token", "c.txt", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}}}},
         {}, false, "", 2384},
        {"download refused", "d.txt", {}, {{"mode", "error"}, {"status", 403}}, true, "", 1300},
        {"download not answered", "e.txt", {}, {{"mode", "silence"}}, true, "", 2405},
        {"file cannot be written", "no-such-folder/f.txt", {}, {}, true, "", 1854},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mode(kToken, c.tokenMode.isEmpty() ? "auto" : c.tokenMode.value("mode").toString(), c.tokenMode, "small");
        mode(kDownload, c.downloadMode.isEmpty() ? "auto" : c.downloadMode.value("mode").toString(), c.downloadMode,
             "small");
        choice = dir.filePath(QLatin1String(c.chosen));
        const int tokens = bodies(kToken).size(), downloads = bodies(kDownload).size(), asks = asked;
        clearToast();
        emit dialog->sysMainPage()->DownLoadLogSig();
        ASSERT_TRUE(yd::test::waitUntil([&] { return !toast().isEmpty(); }, 30000));
        EXPECT_EQ(bodies(kToken).size(), tokens + 1);
        EXPECT_EQ(bodies(kDownload).size(), downloads + (c.downloadSent ? 1 : 0));
        if (c.downloadSent) {
            EXPECT_EQ(bodies(kDownload).last(), "x-download-token:" + logFile().value("token").toString());
        }
        const QString written = dir.filePath(QLatin1String(c.written));
        if (c.errorText == 0) {
            EXPECT_EQ(asked, asks + 1);
            EXPECT_EQ(toast(), QFileInfo(written).filePath());
            EXPECT_EQ(contents(written), text.toUtf8());
        } else {
            EXPECT_EQ(toast(), languageText(c.errorText));
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(choice).path() + "/" + QFileInfo(choice).completeBaseName() + ".txt"));
        }
    }

    // A cancelled choice writes nothing and shows nothing more.
    mode(kToken, "auto", {}, "small");
    mode(kDownload, "auto", {}, "small");
    choice.clear();
    const int asks = asked;
    clearToast();
    emit dialog->sysMainPage()->DownLoadLogSig();
    ASSERT_TRUE(yd::test::waitUntil([&] { return asked == asks + 1; }, 30000));
    QTest::qWait(100);
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"log.txt", "plain.txt"}));
}

} // namespace
