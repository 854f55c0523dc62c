#include "ydexportfacepicdlg.h"

#include "language_text.h"
#include "playbackenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {
constexpr int kTextFolder = 1010, kTextBrowse = 818, kTextType = 2817, kTextOk = 312, kTextCancel = 148,
              kTextNoFolder = 1010, kTextExported = 225, kTextExportFailed = 1113;

// A name part made only of letters, digits, "-" and "_".
QString exportpic_safe(const QString &text)
{
    QString s = text;
    s.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return s.left(64);
}

QString exportpic_timeOf(const QJsonObject &p)
{
    if (p.contains(QStringLiteral("time")))
        return p.value(QStringLiteral("time")).toString();
    const QJsonArray t = p.value(QStringLiteral("Time")).toArray();
    QStringList parts;
    for (const QJsonValue &v : t)
        parts << QString::number(v.toInt());
    return parts.join(QLatin1Char('_'));
}

// A free name in the folder: stem.ext, else stem_2.ext, stem_3.ext ...
QString exportpic_freeName(const QDir &dir, const QString &stem, const QString &ext)
{
    QString name = stem + QLatin1Char('.') + ext;
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(ext);
    return dir.filePath(name);
}
} // namespace

YdExportFacePicDlg::YdExportFacePicDlg(const QList<QJsonObject> &pictures, QWidget *parent)
    : Widget_DialogBase(parent), m_pictures(pictures), m_kind(2)
{
    build();
}

YdExportFacePicDlg::YdExportFacePicDlg(const QStringList &files, QWidget *parent)
    : Widget_DialogBase(parent), m_files(files), m_kind(4)
{
    build();
}

void YdExportFacePicDlg::build()
{
    setObjectName(QStringLiteral("YdExportFacePicDlg"));
    resize(460, 170);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(new QLabel(languageText(kTextFolder), this), 0, 0);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("exportFolder"));
    m_folder->setMinimumHeight(30);
    grid->addWidget(m_folder, 0, 1);
    m_browse = new QPushButton(languageText(kTextBrowse), this);
    m_browse->setObjectName(QStringLiteral("tablebtn"));
    grid->addWidget(m_browse, 0, 2);
    grid->addWidget(new QLabel(languageText(kTextType), this), 1, 0);
    m_type = new QComboBox(this);
    m_type->addItems({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp")});
    grid->addWidget(m_type, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(languageText(kTextOk), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_cancel = new QPushButton(languageText(kTextCancel), this);
    m_cancel->setObjectName(QStringLiteral("tablebtn"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(m_browse, &QPushButton::clicked, this, &YdExportFacePicDlg::browse);
    connect(m_ok, &QPushButton::clicked, this, &YdExportFacePicDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(-1), nullptr); });
}

void YdExportFacePicDlg::browse()
{
    const QString dir = QFileDialog::getExistingDirectory(this, languageText(kTextFolder), m_folder->text());
    if (!dir.isEmpty())
        m_folder->setText(dir);
}

void YdExportFacePicDlg::accept()
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        env->showMessage(languageText(kTextNoFolder), false);
        return;
    }
    const int n = exportTo(folder);
    if (m_failures > 0)
        env->showMessage(languageText(kTextExportFailed), false);
    else
        env->showMessage(QStringLiteral("%1 %2").arg(languageText(kTextExported)).arg(n), true);
    emit doneRequest(ResultType(0), nullptr);
}

int YdExportFacePicDlg::exportTo(const QString &folder)
{
    m_written.clear();
    m_failures = 0;
    const QDir dir(folder);
    if (m_kind == 4) {
        for (const QString &f : qAsConst(m_files)) {
            const QFileInfo info(f);
            const QString target = exportpic_freeName(dir, exportpic_safe(info.completeBaseName()), info.suffix());
            if (info.isFile() && QFile::copy(f, target))
                m_written << target;
            else
                ++m_failures;
        }
        return m_written.size();
    }
    const QString ext = m_type->currentText();
    for (const QJsonObject &p : qAsConst(m_pictures)) {
        const QString b64 = p.contains(QStringLiteral("Image")) ? p.value(QStringLiteral("Image")).toString()
                                                                  : p.value(QStringLiteral("image")).toString();
        QImage image;
        const QString target = exportpic_freeName(dir, exportpic_safe(exportpic_timeOf(p)), ext);
        if (image.loadFromData(QByteArray::fromBase64(b64.toLatin1())) && image.save(target))
            m_written << target;
        else
            ++m_failures;
    }
    return m_written.size();
}
