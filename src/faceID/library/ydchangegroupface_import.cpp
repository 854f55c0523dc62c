// The face editor's imports: pictures one by one, a folder, and a CSV list
// with its pictures, sent to the recorder in batches.
#include "ydchangegroupface.h"

#include "bounded_picture.h"
#include "faceconfighooks.h"
#include "ydfiledialog.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "platealarmchannels.h"
#include "skin_paths.h"
#include "ydalarmoutwidget.h"
#include "ydapplytodevicemodel.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydgroupfacegrid.h"
#include "ydfaceconfigwidget.h"
#include "ydimportdeviceimageinfo.h"
#include "lpinforecord.h"
#include "widget_voiceprompts.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydbatchimportpic.h"
#include "ydselectfacegroupdialog.h"

#include <QCoreApplication>
#include <QImage>
#include <QTextCodec>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

#include "ydchangegroupface_shared.h"

using namespace changegroupface;

// ---- folder import ----

void ydChangeGroupFace::OnImportBtnClick()
{
    auto *chooser = new ydBatchImportPic;
    QPointer<ydBatchImportPic> guard(chooser);
    int source = ydBatchImportPic::None;
    connect(chooser, &Widget_DialogBase::doneRequest, this, [guard, &source](int result, QObject *) {
        if (result == 1 && guard)
            source = guard->importType();
    });
    if (LibraryHooks::run(chooser, languageText(kTextImport), this) != 1)
        return;
    if (source == ydBatchImportPic::Snapshots)
        getRemotePicSLOT();
    else if (source == ydBatchImportPic::LocalFile)
        OnImportLocalPic();
    else if (source == ydBatchImportPic::Folder)
        OnImportLocalDir();
}

void ydChangeGroupFace::OnImportLocalPic()
{
    const QStringList chosen = LibraryHooks::choose(
        LibraryHooks::ExistingFiles, QStringLiteral("*.csv;;*.png;;*.jpg;;*.jpeg;;*.bmp"), lastUsedFolder());
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    lastUsedFolder() = QFileInfo(path).absolutePath();
    // Told by the file's suffix, not by a word anywhere in its path.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        bool tooLarge = false;
        const QList<QStringList> rows = readFaceCsv(path, &tooLarge);
        if (tooLarge)
            toastTooLarge({QFileInfo(path).fileName()});
        else
            importFacesFromCsv(rows, path);
        return;
    }
    if (!QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp")}
             .contains(suffix))
        return;
    QByteArray picture;
    const ReadResult read = readBounded(path, kMaxPictureBytes, picture);
    if (read == ReadResult::Unopened || !writeAllowed())
        return;
    if (read == ReadResult::TooLarge) {
        toastTooLarge({QFileInfo(path).fileName()});
        return;
    }
    auto *form = new ydImportDeviceImageInfo(picture);
    form->setDevice(m_pDev.data());
    form->setGroupId(int(m_grpId));
    const QJsonObject named = faceFromFile(path, m_grpId);
    if (named.contains(QLatin1String("Name")) && QFileInfo(path).completeBaseName().contains(QLatin1String("!@")))
        form->setPersonInfo(named.value(QLatin1String("Name")).toString(),
                            QString::number(named.value(QLatin1String("Age")).toInt()),
                            named.value(QLatin1String("Sex")).toInt());
    QPointer<ydImportDeviceImageInfo> guard(form);
    QJsonObject body;
    connect(form, &Widget_DialogBase::doneRequest, this, [guard, &body](int result, QObject *) {
        if (result == 1 && guard)
            body = guard->resultBody();
    });
    if (LibraryHooks::run(form, QString(), this) != 1 || body.isEmpty())
        return;
    if (m_pDev && m_pDev->apiProtocol() != 2)
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds);
    showBusy(this, kBusySeconds);
}

QString ydChangeGroupFace::decodeFaceList(const QByteArray &bytes)
{
    // Spreadsheets save lists as UTF-8 (with a byte-order mark or without),
    // older ones in the legacy GB2312: a list that is valid UTF-8 is read
    // so, or its Persian or accented names would reach the recorder
    // mangled; only the rest is the legacy encoding.
    static const QByteArray bom("\xEF\xBB\xBF");
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    if (bytes.startsWith(bom))
        return utf8->toUnicode(bytes.mid(bom.size()));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString asUtf8 = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return asUtf8;
    QTextCodec *legacy = QTextCodec::codecForName("GB2312");
    return legacy ? legacy->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
}

int ydChangeGroupFace::sexOfListWord(const QString &word)
{
    // As a spreadsheet user types it: any letter case, spaces around; the
    // program's own words for the two count too. Anything else is not
    // guessed at.
    const QString w = word.trimmed();
    const auto is = [&w](const QString &name) { return !name.isEmpty() && w.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(QStringLiteral("male")) || is(languageText(kTextMale)))
        return 0;
    if (is(QStringLiteral("female")) || is(languageText(kTextFemale)))
        return 1;
    return -1;
}

QList<QStringList> ydChangeGroupFace::readFaceCsv(const QString &path, bool *tooLarge)
{
    QList<QStringList> rows;
    QByteArray bytes;
    const ReadResult read = readBounded(path, kMaxListBytes, bytes);
    if (tooLarge)
        *tooLarge = read == ReadResult::TooLarge;
    if (read != ReadResult::Done)
        return rows;
    const QString text = decodeFaceList(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        line.remove(QLatin1Char('\r'));
        if (i == 0) {
            rows << line.split(QLatin1Char(','));
            continue;
        }
        if (line.isEmpty())
            continue;
        const QStringList pieces = line.split(QLatin1Char('"'), Qt::SkipEmptyParts);
        if (pieces.size() <= 1) {
            rows << line.split(QLatin1Char(','));
            continue;
        }
        QStringList fields = pieces.first().split(QLatin1Char(','));
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        fields << pieces.last();
        rows << fields;
    }
    return rows;
}

void ydChangeGroupFace::importFacesFromCsv(const QList<QStringList> &rows, const QString &csvPath)
{
    if (rows.size() < 2 || !writeAllowed())
        return;
    // A row names its picture by a path relative to the list's folder, or by
    // an absolute one. It is read only when it lies inside that folder's tree
    // and decodes, so a list cannot make the program send any other file; and
    // the row's folders are kept, so that two persons' "photo.jpg" in folders
    // of their own are not both given the one beside the list.
    const QString folder = QFileInfo(csvPath).canonicalPath();
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList refused;
    QStringList tooLarge;
    QStringList sexUnknown;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList &f = rows.at(i);
        if (f.size() != 13)
            continue;
        const int sex = sexOfListWord(f.at(1));
        if (sex < 0) {
            sexUnknown << (f.at(0).isEmpty() ? f.at(3) : f.at(0));
            continue;
        }
        const QFileInfo picture(QDir(folder).filePath(QDir::fromNativeSeparators(f.at(3))));
        QByteArray bytes;
        if (picture.exists() && picture.isFile() && picture.canonicalFilePath().startsWith(inside) &&
            readBounded(picture.canonicalFilePath(), kMaxPictureBytes, bytes) == ReadResult::TooLarge) {
            tooLarge << f.at(3);
            continue;
        }
        if (bytes.isEmpty() || boundedpicture::read(bytes, "face library picture").isNull()) {
            refused << f.at(3);
            continue;
        }
        QJsonObject face = BulkAddInit();
        face.insert(QStringLiteral("Name"), f.at(0));
        face.insert(QStringLiteral("Sex"), sex);
        face.insert(QStringLiteral("Age"), f.at(2).toInt());
        face.insert(QStringLiteral("Country"), f.at(4));
        face.insert(QStringLiteral("Nation"), f.at(5));
        face.insert(QStringLiteral("NativePlace"), f.at(6));
        face.insert(QStringLiteral("IdCode"), f.at(7));
        face.insert(QStringLiteral("Job"), f.at(8));
        face.insert(QStringLiteral("Phone"), f.at(9));
        face.insert(QStringLiteral("Email"), f.at(10));
        face.insert(QStringLiteral("Domicile"), f.at(11));
        face.insert(QStringLiteral("Remark"), f.at(12));
        face.insert(QStringLiteral("GrpId"), double(m_grpId));
        face.insert(QStringLiteral("Image1"), QString::fromLatin1(bytes.toBase64()));
        m_pendingCsvFaces << face;
    }
    if (!refused.isEmpty())
        toastLeftOut(refused);
    if (!tooLarge.isEmpty())
        toastTooLarge(tooLarge);
    if (!sexUnknown.isEmpty())
        toastText(languageText(kTextSexNotKnown).arg(sexUnknown.join(QStringLiteral(", "))));
    if (!m_batchOut)
        sendNextCsvBatch();
}

void ydChangeGroupFace::endImport()
{
    if (m_importRefused > 0)
        toastText(languageText(kTextImportRefused).arg(m_importRefused).arg(m_importSent));
    m_importSent = 0;
    m_importRefused = 0;
    m_batchFaces = 0;
}

void ydChangeGroupFace::sendNextCsvBatch()
{
    if (m_pendingCsvFaces.isEmpty())
        return;
    QJsonArray faces;
    for (int i = 0; i < kPageSize && !m_pendingCsvFaces.isEmpty(); ++i)
        faces << m_pendingCsvFaces.takeFirst();
    const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                                                {QStringLiteral("FaceInfo"), faces}}}};
    if (m_pDev && m_pDev->apiProtocol() != 2 &&
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds)) {
        m_batchOut = true;
        m_batchFaces = faces.size();
        showBusy(this, kBusySeconds);
    } else {
        m_pendingCsvFaces.clear();
        endImport();
    }
}

void ydChangeGroupFace::OnDownTempBtnClick()
{
    const QString source = QCoreApplication::applicationDirPath() + QStringLiteral("/import_template_enu.zip");
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::Folder, QString(), lastUsedFolder());
    if (chosen.isEmpty())
        return;
    lastUsedFolder() = chosen.first();
    if (!QFileInfo::exists(source))
        return;
    const QString target = chosen.first() + QStringLiteral("/import_template_enu.zip");
    // The program's own folder: the template is there already, and removing
    // the "older copy" would remove the one the program ships.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        toast(kTextTemplateSaved, true);
        return;
    }
    QFile::remove(target);
    const bool copied = QFile::copy(source, target);
    toast(copied ? kTextTemplateSaved : kTextTemplateFailed, copied);
}

void ydChangeGroupFace::OnImportLocalDir()
{
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::Folder, QString(), lastUsedFolder());
    if (chosen.isEmpty())
        return;
    lastUsedFolder() = chosen.first();
    importFolder(chosen.first());
}

void ydChangeGroupFace::importFolder(const QString &folder)
{
    if (!writeAllowed())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp")},
        QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &f : files)
        m_pendingPicFiles << folder + QLatin1Char('/') + f.fileName();
    if (!m_batchOut)
        BulkAddFaces();
}

QJsonObject ydChangeGroupFace::faceFromFile(const QString &path, qint64 groupId)
{
    QJsonObject face = BulkAddInit();
    QByteArray bytes;
    readBounded(path, kMaxPictureBytes, bytes);
    face.insert(QStringLiteral("Image1"), bytes.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                          : QJsonValue(QString::fromLatin1(bytes.toBase64())));
    face.insert(QStringLiteral("GrpId"), double(groupId));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return face;
    QString base = parts.last();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    if (base.contains(QLatin1String("!@"))) {
        const QStringList fields = base.split(QLatin1String("!@"));
        if (fields.size() >= 3) {
            face.insert(QStringLiteral("Name"), fields.at(0));
            face.insert(QStringLiteral("Age"), fields.at(1).toInt());
            face.insert(QStringLiteral("Sex"), fields.at(2).toInt());
        }
    } else {
        face.insert(QStringLiteral("Name"), base);
        face.insert(QStringLiteral("Age"), 0);
        face.insert(QStringLiteral("Sex"), 0);
    }
    return face;
}

void ydChangeGroupFace::BulkAddFaces()
{
    if (m_pendingPicFiles.isEmpty()) {
        hideBusy();
        return;
    }
    const QStringList batch = m_pendingPicFiles.mid(0, kPageSize);
    m_pendingPicFiles = m_pendingPicFiles.mid(batch.size());
    QJsonArray faces;
    QStringList missing;
    QStringList tooLarge;
    for (const QString &path : batch) {
        // A picture gone since the folder was read is named; the rest go.
        // So is one too large to read: it would be sent without its picture.
        const QFileInfo info(path);
        if (!info.exists()) {
            missing << info.fileName();
            continue;
        }
        if (info.size() > kMaxPictureBytes) {
            tooLarge << info.fileName();
            continue;
        }
        faces << faceFromFile(path, m_grpId);
    }
    if (!missing.isEmpty())
        toastLeftOut(missing);
    if (!tooLarge.isEmpty())
        toastTooLarge(tooLarge);
    if (faces.isEmpty()) {
        if (!m_pendingPicFiles.isEmpty()) {
            BulkAddFaces();
            return;
        }
        hideBusy();
        endImport();
        return;
    }
    const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                                                {QStringLiteral("FaceInfo"), faces}}}};
    if (m_pDev && m_pDev->apiProtocol() != 2 &&
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kBulkTimeoutSeconds)) {
        m_batchOut = true;
        m_batchFaces = faces.size();
        showBusy(this, kBulkTimeoutSeconds);
    } else {
        m_pendingPicFiles.clear(); // nothing can reach the recorder
        endImport();
    }
}
