// The embedded UI's remote operations: tests, upgrade, file choices, Excel
// export, simple commands, the asynchronous JSON exchange and parameter
// files; and the device results that answer them.
#include "ydwebpage.h"

#include "json_document.h"
#include "ydwebserver.h"
#include "ydwebview.h"
#include "webwritefile.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "yddev.h"
#include "yddevwrap.h"
#include "ydfiledialog.h"
#include "ydjson.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
QString &sharedFolder()
{
    static QString dir;
    return dir;
}

QString canonicalOf(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}
} // namespace

QString ydWebPage::choose(int mode, const QString &filter)
{
    QString picked;
    if (hooks().choose) {
        picked = hooks().choose(this, mode, filter, sharedFolder());
    } else if (mode == 3) {
        picked = QFileDialog::getSaveFileName(this, QString(), filter.isEmpty() ? sharedFolder() : filter);
    } else {
        YdFileDialog dlg(this);
        dlg.fileMode = mode == 2 ? int(QFileDialog::Directory) : int(QFileDialog::ExistingFile);
        dlg.directory = sharedFolder().isEmpty() ? QDir::homePath() : sharedFolder();
        dlg.nameFilter = filter;
        dlg.exec();
        picked = dlg.selectedFiles.value(0);
    }
    if (picked.isEmpty())
        return QString();
    remember(picked, mode == 2);
    sharedFolder() = mode == 2 ? picked : QFileInfo(picked).absolutePath();
    return picked;
}

void ydWebPage::remember(const QString &path, bool folder)
{
    (folder ? m_folders : m_files).insert(canonicalOf(path));
    // A file to be saved names its folder as chosen too.
    if (!folder)
        m_folders.insert(canonicalOf(QFileInfo(path).absolutePath()));
}

bool ydWebPage::chosenFile(const QString &path) const
{
    return !path.isEmpty() && m_files.contains(canonicalOf(path));
}

bool ydWebPage::chosenFolder(const QString &path) const
{
    return !path.isEmpty() && m_folders.contains(canonicalOf(path));
}

void ydWebPage::remoteTest(QJsonObject val)
{
    const int id = val.value("msgID").toInt();
    const int sub = val.value("SubType").toInt();
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    const QJsonObject data = val.value("Data").toObject();
    switch (id) {
    case 41: {
        if (!dev)
            return;
        if (m_test) {
            dev->freeRemoteTest(m_test);
            m_test = nullptr;
        }
        QJsonObject test = data.value("RemoteTestData").toObject();
        if (sub == 412 || sub == 413 || sub == 427)
            webui::applyMailRelay(test, hooks().mailRelay);
        ydRemoteTestParam p;
        p.code = sub;
        p.json = QString::fromUtf8(QJsonDocument(test).toJson(QJsonDocument::Indented));
        p.receiver = this;
        m_test = dev->startRemoteTest(p);
        return;
    }
    case 36:
        remoteUpgrade(val, sub);
        return;
    case 54: {
        QJsonObject result{{"Code", 1}};
        const QString picked = sub == 56 ? choose(1, QString()) : sub == 55 ? choose(2, QString()) : QString();
        if (!picked.isEmpty()) {
            result["Path"] = picked;
            result["Code"] = 0;
        }
        sendToWeb(sub, 54, result);
        return;
    }
    case 109: {
        QJsonObject result{{"Code", 1}};
        // Written only into a folder the operator chose in this window.
        const QString folder = data.value("Path").toString();
        if (data.contains("Path") && data.contains("FileName") && data.contains("FileData") && chosenFolder(folder) &&
            !webui::writeExcel(canonicalOf(folder), data).isEmpty())
            result["Code"] = 0;
        sendToWeb(sub, 56, result);
        return;
    }
    case 125: {
        if (!dev)
            return;
        const int main = data.value("CmdMainType").toInt();
        ydDevWrap::instance()->querySimpleParam(m_sdkFamily, dev->context(), main == 0 ? 890 : main,
                                                data.value("CmdSubType").toInt(), this);
        return;
    }
    case 138: {
        m_asyncTime.start();
        if (!dev)
            return;
        endAsyncJson(dev);
        m_asyncJson = QJsonDocument(data.value("param").toObject()).toJson(QJsonDocument::Compact);
        m_asyncSink = new AsyncSink{this, ++m_asyncSerial};
        async_param_record rec{};
        rec.json = m_asyncJson.constData();
        rec.json_length = m_asyncJson.size();
        rec.callback = [](const char *text, unsigned length, void *user) {
            auto *sink = static_cast<AsyncSink *>(user);
            // SDK thread: only an event leaves it, named by its exchange.
            if (ydWebPage *w = sink->window.data())
                emit w->sendSyncJson(QDevDataEvent::bytes(DevEventType::WebPageData, text, int(length),
                                                          reinterpret_cast<void *>(quintptr(sink->serial))));
        };
        rec.user = m_asyncSink;
        m_async = dev->startQueryParamJson(rec);
        if (!m_async) {
            delete m_asyncSink;
            m_asyncSink = nullptr;
        }
        return;
    }
    case 139: {
        // Without a device object (the device is offline) the transfer still
        // ends, with every channel failed: the page waits for that end under
        // its busy mask.
        if (!m_writeFile)
            return;
        Json::Value req;
        const QByteArray text = QJsonDocument(data).toJson(QJsonDocument::Compact);
        if (!ydjson::parse_object(text.constData(), size_t(text.size()), req))
            return;
        Json::Value &d = req["data"];
        // A request that is no object names nothing: the transfer then
        // reports that no channel was done.
        if (!d.isObject())
            d = Json::Value(Json::objectValue);
        if (sub == 140) {
            // The export folder must be one the operator chose here.
            const QString folder = QString::fromStdString(ydjson::string_or(ydjson::at(d, "filePath")));
            if (!chosenFolder(folder)) {
                d["filePath"] = "";
            } else {
                d["filePath"] = canonicalOf(folder).toStdString();
            }
            m_writeFile->startExport(req, 140, 429, dev ? dev->context() : nullptr, dev);
        } else if (sub == 141) {
            const QString file = QString::fromStdString(ydjson::string_or(ydjson::at(d, "filePath")));
            d["filePath"] = chosenFile(file) ? canonicalOf(file).toStdString() : std::string();
            m_writeFile->startImport(req, 141, 429, dev);
        }
        return;
    }
    default:
        return;
    }
}

void ydWebPage::remoteUpgrade(const QJsonObject &val, int sub)
{
    const QJsonObject data = val.value("Data").toObject();
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    QJsonObject result{{"Code", 0}};
    switch (sub) {
    case 37:
    case 120: {
        const QString key = data.value(sub == 37 ? "FilePath" : "Filetype").toString();
        const QString picked = choose(1, webui::chooseFilter(key, m_clientType));
        if (!picked.isEmpty())
            result["Data"] = picked;
        break;
    }
    case 38: {
        const QString file = data.value("FilePath").toString();
        // The firmware file is one the operator chose in this window.
        if (!dev || !data.contains("FilePath") || !chosenFile(file)) {
            result["Code"] = 3;
            break;
        }
        const int fileType = data.value("Filetype").toInt();
        const QString channels =
            webui::upgradeChannels(data.value("Channelmask"), data.value("Channelmask_EX").toArray());
        // No camera chosen upgrades none (not the camera on channel 0), and
        // a running upgrade goes on.
        if (webui::upgradeOfCameras(fileType) && channels.isEmpty()) {
            result = QJsonObject{{"Code", 3}, {"status", "no camera chosen"}};
            break;
        }
        if (m_upgrade) {
            dev->freeUpgrade(m_upgrade);
            m_upgrade = nullptr;
        }
        const int sleep = !m_device->isP2pLogin() ? 0 : m_device->m_connStatus == 18 ? 10 : 20;
        const QJsonObject up{{"file name", canonicalOf(file)},
                             {"file type", webui::upgradeKind(fileType)},
                             {"channel", channels},
                             {"sleep time", sleep}};
        ydUpgradeParam p;
        p.json = QJsonDocument(up).toJson(QJsonDocument::Compact);
        p.receiver = this;
        m_upgrade = dev->startUpgrade(p);
        // A start the device layer refused sends no progress at all: the
        // page hears so now instead of waiting for it.
        result = m_upgrade ? QJsonObject{{"Code", 3}, {"status", "do in callback"}} : QJsonObject{{"Code", 3}};
        break;
    }
    case 39:
        if (m_upgrade && dev) {
            dev->freeUpgrade(m_upgrade);
            m_upgrade = nullptr;
        } else {
            result["Code"] = 3;
        }
        break;
    case 121: {
        const QString file = data.value("FilePath").toString();
        if (!data.contains("FilePath") || !data.contains("Data")) {
            result["Code"] = 3;
            break;
        }
        if (!file.isEmpty()) {
            QFile f(file);
            if (!chosenFile(file) || !f.open(QIODevice::ReadOnly)) {
                result["Code"] = 3;
                break;
            }
            const QByteArray first = f.readLine(256);
            const QByteArray second = f.readLine(256);
            result["Data"] = webui::readAccountFile(first, second);
        }
        break;
    }
    case 122: {
        if (!dev || !data.contains("ID") || !data.contains("Data")) {
            result["Code"] = 3;
            break;
        }
        QByteArray rec = webui::certificateRecord(data.value("Data").toObject());
        // The worker sends a copy of its own.
        ydDevWrap::instance()->setSimpleParam(m_sdkFamily, dev->context(), 216, 824, rec.constData(), rec.size(),
                                              this);
        result["Data"] = "";
        break;
    }
    default:
        break;
    }
    sendToWeb(sub, 6, result);
}

void ydWebPage::stopAsyncJson()
{
    endAsyncJson(m_device ? m_device->connection() : nullptr);
}

void ydWebPage::endAsyncJson(ydDev *dev)
{
    if (m_async && dev) {
        // Once the stop returns the SDK calls the exchange back no more.
        dev->stopQueryParamJson(m_async);
        delete m_asyncSink;
    }
    // Without the device object nothing can stop the exchange, and its
    // callback may still come: its sink is left to it (a few bytes), and
    // what it sends is dropped by its number.
    m_asyncSink = nullptr;
    m_async = 0;
}

void ydWebPage::sendSyncJsonRsp(QDevDataEvent *e)
{
    if (!e)
        return;
    // Only the running exchange's answers: one stopped (by a new exchange,
    // the device's logout or the window's close) may still have answered.
    const bool current = m_asyncSink && quintptr(e->user) == quintptr(m_asyncSerial);
    if (current && e->type() == QEvent::Type(DevEventType::WebPageData) && e->length > 0 && e->data) {
        const QJsonDocument d = yd::json::parse(e->payload());
        const QJsonValue v = d.isObject() ? QJsonValue(d.object()) : d.isArray() ? QJsonValue(d.array())
                                                                                 : QJsonValue(QJsonValue::Null);
        sendToWeb(0, 19, v);
        qDebug() << "get log time:" << (m_asyncTime.isValid() ? m_asyncTime.elapsed() / 1000.0 : 0.0);
    }
    delete e;
}
