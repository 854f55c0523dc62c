#pragma once
// What the person dialog tests share: the texts, the toasts, a recorder of
// the simulator reached over its web API with its AI hub, the simulator's
// face database read with the sqlite3 tool, and a driver of the modal
// dialogs the person dialog opens over itself.

#include "deviceapi_test_support.h"

#include "addoptiondialog.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "faceoperateobj.h"
#include "model_msghelper.h"
#include "widget_popup.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace persontest {

// A small picture with a colour of its own, as base64 JPEG text.
inline QString pictureText(QColor colour, QSize size = QSize(60, 80))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QPainter(&img).fillRect(QRect(10, 10, 20, 20), Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// Runs `drive` on the next modal dialog frame other than `below` once it
// shows (polled, so that it also finds frames opened from inside another
// modal run).
inline void onNextDialog(std::function<void(Dialog_Base *)> drive, QWidget *below = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, drive, below, tries] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (dlg && dlg != below && dlg->isVisible()) {
            timer->stop();
            timer->deleteLater();
            drive(dlg);
            return;
        }
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no dialog shown";
        }
    });
    timer->start();
}

// Drives the next picture source choice to its local files: `onChoice` sees
// the choice's frame first; then the file dialog, in `folder`, is given
// `typed` in its file name field and accepted once `chosen` takes its
// selection (`beforeAccept` runs just before, for dialogs the accept opens).
inline void chooseLocalFiles(const QString &folder, const QString &typed,
                             std::function<bool(const QStringList &)> chosen,
                             std::function<void(Dialog_Base *)> onChoice = {},
                             std::function<void()> beforeAccept = {})
{
    onNextDialog([=](Dialog_Base *dlg) {
        auto *option = qobject_cast<AddOptionDialog *>(dlg->content());
        ASSERT_TRUE(option);
        if (onChoice)
            onChoice(dlg);
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [=] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            // The file name field takes the name as the user types it (the
            // dialog does not overwrite a focused field).
            files->setDirectory(folder);
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(typed);
            if (!chosen(files->selectedFiles()))
                return;
            timer->stop();
            timer->deleteLater();
            if (beforeAccept)
                beforeAccept();
            static_cast<QDialog *>(files)->accept();
        });
        timer->start();
        QTest::mouseClick(option->localButton(), Qt::LeftButton);
    });
}

// The same for the one file `path`.
inline void chooseLocalFile(const QString &path, std::function<void(Dialog_Base *)> onChoice = {},
                            std::function<void()> beforeAccept = {})
{
    chooseLocalFiles(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(),
                     [path](const QStringList &selected) { return selected == QStringList{path}; },
                     std::move(onChoice), std::move(beforeAccept));
}

class PersonSim : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        qRegisterMetaType<ResultType>("ResultType");
        Model_MsgHelper::setInstance(&toasts);
        hub = FaceOperateObj::createForDevice(dev);
        dev->m_faceOperate = hub;
        dev->m_name = QStringLiteral("Lobby NVR");
        dbPath = dbDir.file("faces.db");
        setDevice({{"ai_face_db", dbPath}, {"ai_face_groups", groupsJson()}});
        groups();
    }
    void TearDown() override
    {
        Model_MsgHelper::setInstance(nullptr);
        DeviceApiTest::TearDown();
    }
    // Two groups that take faces besides the built-in stranger group.
    static QJsonArray groupsJson()
    {
        return QJsonArray{QJsonObject{{"Id", 4}, {"Name", "Stranger"}, {"Policy", 2}},
                          QJsonObject{{"Id", 7}, {"Name", "Staff"}, {"Policy", 0}},
                          QJsonObject{{"Id", 9}, {"Name", "Visitors"}, {"Policy", 1}}};
    }
    // The device record's group map as the group query fills it.
    void groups()
    {
        dev->m_faceGroups.clear();
        for (const QJsonValue &v : groupsJson())
            dev->m_faceGroups.insert(v.toObject().value("Id").toInt(), v.toObject());
    }
    // Rows of a simulator's face database file, read with the sqlite3 tool.
    static QJsonArray rowsOf(const QString &db, const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), yd::test::sqliteArgs(db, sql, {QStringLiteral("-json")}));
        p.waitForFinished(10000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }
    // Rows of the simulator's face database.
    QJsonArray query(const QString &sql) { return rowsOf(dbPath, sql); }
    // A person stored on the simulator through its web API; its id.
    qint64 storePerson(const QJsonObject &person)
    {
        QJsonObject done;
        auto c = QObject::connect(hub, &FaceOperateObj::FaceItemInfo_Req,
                                  [&](QJsonObject obj, DeviceIteminfo *) { done = obj; });
        const QJsonObject body{{"msgType", "AI_addFaces"},
                               {"data", QJsonObject{{"MsgId", "FaceItemInfo_seed_ZEZ"},
                                                    {"FaceInfo", QJsonArray{person}},
                                                    {"Count", 1}}}};
        dev->m_httpObj->postJson("/API/AI/Faces/Add", body, 109, 20);
        yd::test::waitUntil([&] { return !done.isEmpty(); });
        QObject::disconnect(c);
        return done.value("data").toObject().value("Id").toArray().first().toVariant().toLongLong();
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }

    Model_MsgHelper toasts;
    FaceOperateObj *hub = nullptr;
    yd::test::TempDir dbDir;
    QString dbPath;
};

inline QString screenshotPath(const QString &name)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace persontest
