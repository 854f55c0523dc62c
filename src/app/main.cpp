// Entry of the desktop program: brings the process up in its fixed order.
// The steps whose parts are not in this build yet (single-instance guard, P2P
// server watchdog, device SDKs, databases, service locator, login and main
// window) join here, in their places, as they arrive.
#include "devicecertpins.h"
#include "language_choice.h"
#include "language_text.h"
#include "message_handler.h"
#include "mini_dumper.h"
#include "model_settings.h"
#include "settings_startup.h"
#include "startup_arguments.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>
#include <QThread>
#include <QTranslator>

#include <memory>

namespace {

void applyScaleArgument(int argc, char **argv)
{
    const std::optional<QByteArray> factor = scaleFactorArgument(argc, argv);
    if (!factor)
        return;
    // The instance that relaunched us is still on its way out.
    QThread::msleep(1000);
    qputenv("QT_SCALE_FACTOR", *factor);
    qDebug() << "set scale factor:" << factor->toDouble() << " :" << *factor;
}

void applyStyleSheet(QApplication &app)
{
    QFile qss(":/qss/res/darkgreen/Trelmark_gray1.qss");
    qss.open(QIODevice::ReadOnly);   // unreadable: an empty style sheet
    app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}

// Picks the language of the user ini, loads its text table and Qt catalogue.
void loadLanguage(const QString &programDir, QTranslator &translator)
{
    Model_Settings *record = Model_Settings::instance();
    const unsigned bit = settingUIntValue(record->customizeLanguageCurrent);
    const LanguageChoice choice =
        chooseLanguage(bit, [record](int flag) { return record->hasCustomerProfileFlag(flag); });
    record->languageCode = choice.code;
    if (!choice.qtCatalogue.isEmpty())
        translator.load(programDir + choice.qtCatalogue);   // a failed load is ignored
    loadLanguageTable(programDir + choice.file);
    const LanguageTextTable *table = languageTextTable();
    if (!table || table->count == 0)
        qCritical() << "no texts loaded from the language file" << programDir + choice.file;
    QCoreApplication::installTranslator(&translator);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    applyScaleArgument(argc, argv);

    MiniDumper dumper(true);
    QApplication app(argc, argv);

    configureDiagnostics(QCoreApplication::applicationFilePath());

    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);

    const QString programDir = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(programDir + "/plugins");
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    applyStyleSheet(app);

    startSettings(QCoreApplication::applicationFilePath());
    Model_Settings *record = Model_Settings::instance();
    if (createUserIniIfMissing(programDir + "/default.ini", record->backupDir()) != 0)
        return -1;

    QTranslator translator;
    loadLanguage(programDir, translator);

    // The certificates pinned for devices on earlier runs; without them every
    // start would trust whatever certificate a device shows first.
    const QString pinFile = QFileInfo(Model_Settings::userIniPath()).absolutePath() + "/devicecerts.pins";
    if (DeviceCertPins::shared().load(pinFile))
        qInfo() << "device certificate pins:" << DeviceCertPins::shared().count() << "from" << pinFile;
    else
        qWarning() << "device certificate pins cannot be read:" << pinFile;

    qInfo() << "start-up complete: settings" << Model_Settings::userIniPath() << "language"
            << record->languageCode << languageTextTable()->count << "texts;"
            << "this build has no main window yet, exiting";
    return 0;
}
