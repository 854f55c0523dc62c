/*
 * Lets the user choose where a voice prompt comes from and passes it on as one text request or as
 * an audio file cut into Base64 packets. A chosen file is first read into memory, then a second
 * dialog checks it and starts the upload. Sending is a loop: SendVoicePromptsSig asks for a
 * request, buildUploadRequest makes it and moves the packet index on, and Parserespond takes the
 * answer and signals again while packets remain. The upload dialog keeps no file content; it
 * follows its source widget through the status and progress signals.
 */
#include "widget_voiceprompts_set.h"

#include "dialog_base.h"
#include "language_text.h"
#include "skin_paths.h"
#include "voicepromptformat.h"
#include "widget_voiceprompts.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace voiceprompt;

namespace {

// The text numbers here are keys for languageText(), so the wording itself lives in the language
// tables.
constexpr int kTextChooseFile = 608;
constexpr int kTextImport = 758;
constexpr int kPromptSetTextAdd = 539;
constexpr int kTextUpload = 2032;
constexpr int kTextTitle = 2233;
constexpr int kPromptSetTextCancel = 28;
constexpr int kReadChunk = 1024;

// These three names are both the item data of the mode box and the convert_mode values sent in
// requests, so they must stay untranslated; the box shows other labels for them.
const QString kFile = QStringLiteral("File");
const QString kLocalText = QStringLiteral("LocalText");
const QString kNetworkText = QStringLiteral("NetworkText");
const QString kWrongType = QStringLiteral("The file type is wrong");
const QString kTooLarge = QStringLiteral("File Size exceeds limit");
const QString kUploadFailed = QStringLiteral("Failed to upload audio");
const QString kUploadDone = QStringLiteral("Success to upload audio");

// The folder of the last file chosen in a file dialog of these dialogs.
QString &lastFileFolder()
{
    // A function-local static is built on first use and lives as long as the program, so the
    // folder is remembered from one dialog to the next but not across restarts.
    static QString folder;
    return folder;
}

// An empty list means the user cancelled; on_btnImport_clicked then leaves the loaded file as it
// was.
QStringList chooseWithDialog(QWidget *parent)
{
    YdMacFileDialog dialog(parent, languageText(kTextChooseFile));
    dialog.setNameFilter(QObject::tr("Custom File(*.mp3 *.wav *.wma)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The desktop is only the starting point for the first choice; once a file has been picked,
    // its folder takes over below.
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!lastFileFolder().isEmpty())
        dialog.setDirectory(lastFileFolder());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// The button belongs to `parent`, which destroys it; callers keep a plain pointer and set the
// outer size themselves, since `size` covers the icon alone.
QToolButton *iconButton(QWidget *parent, const char *name, const char *icon, int size)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(imagePath(QLatin1String(icon))));
    b->setIconSize(QSize(size, size));
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("background: #00000000"));
    return b;
}

// A missing key or a value of another type turns into an empty object or array at each step, so
// callers get an empty list and need no checks of their own.
QJsonArray itemsOf(const QJsonObject &data, const char *key)
{
    return data.value(QLatin1String(key)).toObject().value(QStringLiteral("items")).toArray();
}

} // namespace

// ---------------------------------------------------------------------------
// Widget_VoicePrompts_set

Widget_VoicePrompts_set::Widget_VoicePrompts_set(TimeList *row, const QJsonObject &range, const QString &language,
                                                 const QString &plate, int mode, QWidget *parent)
    : Widget_DialogBase(parent), m_range(range), m_language(language), m_row(row), m_plate(plate), m_mode(mode)
{
    // The order of the numbered steps below matters: the mode box is connected before it is
    // filled, so all widgets that the mode rule touches must exist by then.
    setObjectName(QStringLiteral("Widget_VoicePrompts_set"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    auto *column = new QVBoxLayout;
    grid->addLayout(column, 0, 0);

    auto *line1 = new QHBoxLayout;
    line1->setContentsMargins(0, 0, 0, 0);
    m_labModel = new QLabel(QStringLiteral("Model"), this);
    m_labModel->setObjectName(QStringLiteral("labModel"));
    m_labModel->setFixedWidth(75);
    m_comboModel = new YdXPComboBox(this);
    m_comboModel->setObjectName(QStringLiteral("comboBoxModel"));
    m_comboModel->setFixedSize(190, 35);
    m_btnRemove = iconButton(this, "btnRemove", "faceID/delete_red", 28);
    m_btnRemove->setFixedSize(28, 28);
    m_btnSound = iconButton(this, "btnSound", "preview/soundOn", 24);
    m_btnSound->setMaximumSize(24, 24);
    line1->addWidget(m_labModel);
    line1->addWidget(m_comboModel);
    line1->addWidget(m_btnRemove);
    line1->addWidget(m_btnSound);
    line1->addStretch();
    column->addLayout(line1);

    auto *line2 = new QHBoxLayout;
    line2->setContentsMargins(0, 0, 0, 0);
    m_labLanguage = new QLabel(QStringLiteral("Language"), this);
    m_labLanguage->setObjectName(QStringLiteral("labLaguage"));
    m_labLanguage->setFixedWidth(75);
    m_comboLanguage = new YdXPComboBox(this);
    m_comboLanguage->setObjectName(QStringLiteral("comboBoxLanguage"));
    m_comboLanguage->setFixedSize(190, 35);
    line2->addWidget(m_labLanguage);
    line2->addWidget(m_comboLanguage);
    line2->addStretch();
    column->addLayout(line2);

    m_labText = new QLabel(QStringLiteral("Plain Text"), this);
    m_labText->setObjectName(QStringLiteral("labPlainText"));
    m_labText->setFixedHeight(20);
    column->addWidget(m_labText);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setFixedHeight(50);
    column->addWidget(m_text);

    auto *line3 = new QHBoxLayout;
    line3->addStretch();
    m_btnImport = new QPushButton(languageText(kTextImport), this);
    m_btnImport->setObjectName(QStringLiteral("btnImport"));
    m_btnImport->setToolTip(languageText(kPromptSetTextAdd));
    m_btnImport->setFixedWidth(70);
    m_btnImport->setObjectName(QStringLiteral("tablebtn"));
    line3->addWidget(m_btnImport);
    column->addLayout(line3);
    // The dialog follows its size hint, so it shrinks and grows as the mode rule hides and shows
    // the language and text fields.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // 1: remove and play follow the period's prompt.
    setVoiceStatus(m_row && m_row->hasPrompt());

    // 2: the languages the recorder offers and does not hide.
    const QJsonObject data = m_range.value(QStringLiteral("data")).toObject();
    // Hidden names are collected first because the offered list is filtered against them while the
    // box is filled.
    QStringList hidden;
    for (const QJsonValue &v : data.value(QStringLiteral("language")).toObject().value(QStringLiteral("hide_items")).toArray())
        hidden << v.toString();
    for (const QJsonValue &v : itemsOf(data, "language")) {
        const QString name = v.toString();
        if (v.isString() && !name.isEmpty() && !hidden.contains(name))
            m_comboLanguage->addItem(name);
    }
    // The language passed in is preselected only if the box offers it; otherwise the first offered
    // language stays current.
    if (m_comboLanguage->findText(m_language) >= 0)
        m_comboLanguage->setCurrentIndex(m_comboLanguage->findText(m_language));

    // 3: the modes; the first one added runs the mode rule.
    connect(m_comboModel, &QComboBox::currentTextChanged, this,
            &Widget_VoicePrompts_set::on_comboBoxModel_currentTextChanged);
    // A mode name that is not one of the three known ones is skipped, so modeData() can only
    // return a known name, or an empty string when the box has no items.
    for (const QJsonValue &v : itemsOf(data, "convert_mode")) {
        const QString m = v.toString();
        if (m == kFile)
            m_comboModel->addItem(QStringLiteral("Import Files"), kFile);
        else if (m == kLocalText)
            m_comboModel->addItem(QStringLiteral("Local Conversion"), kLocalText);
        else if (m == kNetworkText)
            m_comboModel->addItem(QStringLiteral("Internet Server Conversion"), kNetworkText);
    }

    // 4: the text fields start hidden, whatever the first mode is.
    m_labLanguage->hide();
    m_comboLanguage->hide();
    m_labText->hide();
    m_text->hide();

    // 5: packet size in Base64 characters.
    const double max = data.value(QStringLiteral("package_size")).toObject().value(QStringLiteral("max")).toDouble(0);
    // A missing, non-numeric or out-of-range maximum falls back to 4096. The lower bound keeps
    // loadFile from dividing by zero, and the upper bound of 2097152 keeps the conversion to int
    // in range. For example, 0.5 gives 4096 and 8192.0 gives 8192.
    m_packetSize = max >= 1 && max <= double(kMaxFileBytes) * 2 ? int(max) : kDefaultPacketSize;

    // Without a row the dialog still opens, but it receives no answers and its remove and play
    // buttons have nothing to act on.
    if (m_row) {
        connect(m_row, &TimeList::SendHttpInfoToSubWidget, this, &Widget_VoicePrompts_set::Parserespond);
        connect(m_row, &TimeList::ChangeVoiceStatus, this, &Widget_VoicePrompts_set::setVoiceStatus);
    }
    // In the text modes an empty text cannot be sent, so the import button follows the content of
    // the field.
    connect(m_text, &QTextEdit::textChanged, this, [this] { m_btnImport->setEnabled(!m_text->toPlainText().isEmpty()); });
    connect(m_btnImport, &QPushButton::clicked, this, &Widget_VoicePrompts_set::on_btnImport_clicked);
    connect(m_btnRemove, &QToolButton::clicked, this, &Widget_VoicePrompts_set::on_btnRemove_clicked);
    connect(m_btnSound, &QToolButton::clicked, this, &Widget_VoicePrompts_set::on_btnSound_clicked);
}

// Reads the item data instead of the visible label, so a change of the label's wording cannot
// break the mode checks.
QString Widget_VoicePrompts_set::modeData() const { return m_comboModel->currentData().toString(); }

// The text argument is ignored because it is only the label. An unknown or empty mode changes
// nothing.
void Widget_VoicePrompts_set::on_comboBoxModel_currentTextChanged(const QString &)
{
    const QString m = modeData();
    if (m == kFile) {
        m_labLanguage->hide();
        m_comboLanguage->hide();
        m_labText->hide();
        m_text->hide();
        m_btnImport->setEnabled(true);
    } else if (m == kLocalText || m == kNetworkText) {
        m_labLanguage->show();
        m_comboLanguage->show();
        m_labText->show();
        m_text->show();
        // The language can be chosen only for the network conversion; for the local one the box is
        // shown but greyed out, and its current entry still goes into the request.
        m_comboLanguage->setEnabled(m == kNetworkText);
        // Coming from file mode the button is enabled, so its state has to be worked out again
        // from the text already in the field.
        m_btnImport->setEnabled(!m_text->toPlainText().isEmpty());
    }
}

// Reads in small chunks up to a bound, then replaces the whole upload state at once. Members are
// touched only after the file has been opened, so a failed open keeps the earlier file usable.
bool Widget_VoicePrompts_set::loadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    qint64 size = f.size();
    // A file at or over the limit is refused at upload, so only its head is
    // read: a file of gigabytes would not fit in memory as Base64 text. A file
    // that grows while it is read (or a pipe) stops just past the limit.
    const qint64 wanted = size >= kMaxFileBytes ? kHeadBytes : kMaxFileBytes + kReadChunk;
    QByteArray content;
    while (!f.atEnd() && content.size() < wanted) {
        // An empty read ends the loop even if the end of the file has not been reported; otherwise
        // a read error would keep it turning forever.
        const QByteArray part = f.read(kReadChunk);
        if (part.isEmpty())
            break;
        content += part;
    }
    f.close();
    // The head is kept apart from the Base64 data because the type check needs raw bytes, and for
    // a file over the limit no other content remains.
    m_fileHead = content.left(kHeadBytes);
    // The larger of the reported and the read size is kept, so a file that grew past the limit
    // while being read is caught by the size check at upload.
    if (size < kMaxFileBytes)
        size = qMax<qint64>(size, content.size());
    else
        content.clear();
    m_filePath = path;
    m_fileSize = size;
    m_convertMode = 0;
    m_fileData = content.toBase64();
    // The division rounds up so that a partly filled last packet counts. A file of 10000 bytes
    // becomes 13336 Base64 characters; with packets of 4096 that is (13336 + 4095) / 4096 = 4
    // packets, the last one holding 1048 characters.
    m_packetCount = int((m_fileData.size() + m_packetSize - 1) / m_packetSize);
    m_packetIndex = 0;
    m_packetsAcked = 0;
    // With no slash in the path lastIndexOf gives -1, so mid(0) takes the whole path as the name.
    m_fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return true;
}

// File mode only loads the file and opens the upload dialog, where the user starts the sending;
// both text modes send at once.
void Widget_VoicePrompts_set::on_btnImport_clicked()
{
    const QString m = modeData();
    if (m == kFile) {
        // A chooser set in hooks() takes the place of the file dialog, and its result is handled
        // the same way.
        const QStringList files = hooks().chooseFiles ? hooks().chooseFiles(this) : chooseWithDialog(this);
        if (files.isEmpty())
            return;
        const QString path = files.first();
        lastFileFolder() = QFileInfo(path).absolutePath();
        if (!loadFile(path))
            return;
        // The upload dialog gets this widget as its source, not as its parent; the frame made
        // around it lives on the stack and ends with this branch.
        auto *upload = new Widget_VoicePrompts_upload(this);
        upload->setFileInfo(m_filePath, m_fileSize);
        Dialog_Base frame(upload, languageText(kTextTitle), this, 0);
        emit uploadDialogOpened(upload);
        runModal(frame);
    } else if (m == kLocalText) {
        // The convert mode is fixed when the request is started. Parserespond goes by this value,
        // so switching the mode box while an answer is awaited does not change how that answer is
        // read.
        m_convertMode = 1;
        emit SendVoicePromptsSig();
    } else if (m == kNetworkText) {
        m_convertMode = 2;
        emit SendVoicePromptsSig();
    }
}

// Calling this for a file has a side effect: each call uses up one packet. Call it once per
// request actually sent, or a part of the file is skipped.
QJsonObject Widget_VoicePrompts_set::buildUploadRequest(bool *endsUpload)
{
    QJsonObject d = controlFields(m_mode, m_plate);
    d.insert(QStringLiteral("command"), QStringLiteral("Upload"));
    d.insert(QStringLiteral("index"), m_row ? m_row->index() : 0);
    if (m_convertMode == 0) {
        const int k = m_packetIndex;
        // The product is taken in 64 bits so that a large packet size cannot overflow an int.
        const qint64 from = qint64(k) * m_packetSize;
        const qint64 to = qMin(from + m_packetSize, qint64(m_fileData.size()));
        // The lower bound of zero gives an empty slice when the index is already past the data,
        // instead of a negative length, which mid() would take as everything to the end.
        const QString slice = QString::fromLatin1(m_fileData.mid(int(from), int(qMax<qint64>(0, to - from))));
        m_packetIndex = k + 1;
        d.insert(QStringLiteral("convert_mode"), kFile);
        d.insert(QStringLiteral("file_name"), m_fileName);
        d.insert(QStringLiteral("packet_index"), k);
        d.insert(QStringLiteral("data"), slice);
        d.insert(QStringLiteral("file_data"), slice);
        d.insert(QStringLiteral("download_mode"), QStringLiteral("mp3"));
        d.insert(QStringLiteral("file_count"), m_packetCount);
        // This is the length of this very slice, so the last packet reports less than m_packetSize
        // unless the data divides evenly.
        d.insert(QStringLiteral("package_size"), slice.size());
        if (endsUpload)
            *endsUpload = m_packetIndex >= m_packetCount;
    } else {
        d.insert(QStringLiteral("convert_mode"), m_convertMode == 1 ? kLocalText : kNetworkText);
        d.insert(QStringLiteral("language"), m_comboLanguage->currentText());
        d.insert(QStringLiteral("text"), m_text->toPlainText());
        // A text always fits in one request, so that request is also the last.
        if (endsUpload)
            *endsUpload = true;
    }
    return d;
}

// Turns acknowledged packets back into file bytes for the progress bar. When all packets are in,
// the exact file size is returned, because Base64 padding would make the calculated number too
// high.
qint64 Widget_VoicePrompts_set::acknowledgedBytes() const
{
    if (m_packetCount <= 0 || m_packetsAcked >= m_packetCount)
        return m_fileSize;
    // Four Base64 characters carry three bytes.
    const qint64 chars = qint64(m_packetsAcked) * m_packetSize;
    // Dividing first rounds down to whole groups of four characters. One packet of 4096 characters
    // gives 3072 bytes; one of 10 characters gives 6, as the third group is not complete.
    return qMin(m_fileSize, chars / 4 * 3);
}

void Widget_VoicePrompts_set::on_btnRemove_clicked()
{
    // The row is held by a QPointer, which turns null if the row is destroyed while this dialog is
    // open.
    if (m_row)
        emit m_row->btnSoundRequest(Remove);
}

void Widget_VoicePrompts_set::on_btnSound_clicked()
{
    if (m_row)
        emit m_row->btnSoundRequest(Transform);
}

void Widget_VoicePrompts_set::setVoiceStatus(bool bStatus)
{
    m_btnRemove->setEnabled(bStatus);
    m_btnSound->setEnabled(bStatus);
}

// Moves the upload on by one answer: a failure resets it, a middle packet asks for the next one,
// and the last packet reports success.
void Widget_VoicePrompts_set::Parserespond(int index, QJsonObject obj, int res)
{
    // The row's signal also carries answers to other kinds of request, which are not for this
    // dialog.
    if (index != Upload)
        return;
    // Both the transport result and the answer's own result field must report success.
    if (res != 0 || obj.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        // The packet counters go back to the start but the file data stays, so a new try sends the
        // same file again from packet 0.
        m_packetIndex = 0;
        m_packetsAcked = 0;
        const QString code = obj.value(QStringLiteral("error_code")).toString();
        qDebug() << "Failed to upload audio";
        qDebug() << code;
        const QString message = code.isEmpty() ? kUploadFailed : code;
        showToast(message, false);
        // Only a file upload has a dialog waiting for a status; a failed text conversion is told
        // by the toast alone.
        if (m_convertMode == 0)
            emit SendUploadFileTextStatus(false, message);
        return;
    }
    if (m_convertMode != 0) {
        qDebug() << "upload VoicePrompts success";
        return;
    }
    // One packet is under way at a time and buildUploadRequest has already moved the index past
    // it, so the index equals the number of acknowledged packets.
    m_packetsAcked = m_packetIndex;
    emit SendUploadProgress(acknowledgedBytes());
    if (m_packetIndex < m_packetCount) {
        emit SendVoicePromptsSig();
        return;
    }
    // With the counters back at zero the same dialog can upload the file again without loading it
    // anew.
    m_packetIndex = 0;
    m_packetsAcked = 0;
    emit SendUploadFileTextStatus(true, kUploadDone);
    qDebug() << "upload VoicePrompts success";
}

// ---------------------------------------------------------------------------
// Widget_VoicePrompts_upload

Widget_VoicePrompts_upload::Widget_VoicePrompts_upload(Widget_VoicePrompts_set *source, QWidget *parent)
    : Widget_DialogBase(parent), m_source(source)
{
    setObjectName(QStringLiteral("Widget_VoicePrompts_upload"));
    setFixedSize(604, 260);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 20, 20, 0);
    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    auto label = [this](const QString &text, const char *name, int width) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFixedWidth(width);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    grid->addWidget(label(QStringLiteral("File Name"), "FileNameLab", 170), 0, 0);
    grid->addWidget(label(QStringLiteral("File Size"), "FileSizeLab", 70), 0, 1);
    grid->addWidget(label(QStringLiteral("Status"), "StatusLab", 150), 0, 2);
    // Columns 0 to 3 hold the table; the empty fifth column takes up spare width so that the
    // others stay together on the left.
    grid->setColumnStretch(4, 1);
    m_labFileName = label(QString(), "labFileName", 170);
    m_labFileSize = label(QString(), "labFileSize", 70);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setFixedSize(190, 15);
    m_progress->setValue(0);
    m_btnRemove = iconButton(this, "btnRemove", "faceID/delete_red", 28);
    m_btnRemove->setFixedSize(28, 28);
    m_btnInfo = iconButton(this, "btnInfo", "home/controlPanel/MenuInfo", 28);
    m_btnInfo->setFixedSize(28, 28);
    m_btnInfo->hide();
    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    tools->addWidget(m_btnRemove);
    tools->addWidget(m_btnInfo);
    grid->addWidget(m_labFileName, 1, 0);
    grid->addWidget(m_labFileSize, 1, 1);
    grid->addWidget(m_progress, 1, 2);
    grid->addLayout(tools, 1, 3);
    outer->addLayout(grid);
    outer->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto textButton = [this](int text, const char *name) {
        auto *b = new QPushButton(languageText(text), this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(70, 30);
        b->setToolTip(languageText(text));
        b->setObjectName(QStringLiteral("tablebtn"));
        return b;
    };
    m_btnUpload = textButton(kTextUpload, "btnUpload");
    m_btnCancel = textButton(kPromptSetTextCancel, "btnCancel");
    buttons->addWidget(m_btnUpload);
    buttons->addWidget(m_btnCancel);
    outer->addLayout(buttons);

    connect(m_btnRemove, &QToolButton::clicked, this, &Widget_VoicePrompts_upload::onBtnRemoveClicked);
    connect(m_btnUpload, &QPushButton::clicked, this, &Widget_VoicePrompts_upload::onBtnUploadClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &Widget_VoicePrompts_upload::onBtnCancelClicked);
    // With no source there is nothing to follow, and onBtnUploadClicked returns at once.
    if (m_source) {
        connect(m_source, &Widget_VoicePrompts_set::SendUploadFileTextStatus, this,
                &Widget_VoicePrompts_upload::UploadFileTextStatusRes);
        connect(m_source, &Widget_VoicePrompts_set::SendUploadProgress, this,
                &Widget_VoicePrompts_upload::onUploadProgress);
    }
}

// Picks the largest unit that gives at least 1, always with two decimals: 500 gives 500.00B, 1536
// gives 1.50K and 1048576 gives 1.00M. Rounding comes after the choice, so 1048575 shows as
// 1024.00K.
QString Widget_VoicePrompts_upload::showFileSize(qint64 size)
{
    constexpr qint64 kKib = 1024, kMib = kKib * 1024, kGib = kMib * 1024;
    if (size >= kGib)
        return QString::number(double(size) / kGib, 'f', 2) + QLatin1Char('G');
    if (size >= kMib)
        return QString::number(double(size) / kMib, 'f', 2) + QLatin1Char('M');
    if (size < kKib)
        return QString::number(double(size), 'f', 2) + QLatin1Char('B');
    return QString::number(double(size) / kKib, 'f', 2) + QLatin1Char('K');
}

void Widget_VoicePrompts_upload::setFileInfo(const QString &path, qint64 size)
{
    m_filePath = path;
    m_fileSize = size;
    m_labFileName->setText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    m_labFileSize->setText(showFileSize(size));
}

// The tool button shows only its icon by default, so the tooltip is where the user reads the
// message.
void Widget_VoicePrompts_upload::showInfo(const QString &text)
{
    m_btnInfo->setText(text);
    m_btnInfo->setToolTip(text);
    m_btnInfo->show();
}

// Checks the loaded file, then asks the source for the first packet; the source drives the packets
// after that.
void Widget_VoicePrompts_upload::onBtnUploadClicked()
{
    if (!m_source || m_running)
        return;
    QString message;
    // The suffix names the kind and the head of the file must show it.
    const AudioKind kind = kindOfSuffix(m_filePath);
    if (kind == AudioKind::Unknown || kindOfHead(m_source->fileHead()) != kind)
        message = kWrongType;
    // This check comes second on purpose of precedence: a file that is both too large and of the
    // wrong type is reported as too large.
    if (m_fileSize >= Widget_VoicePrompts_set::kMaxFileBytes)
        message = kTooLarge;
    if (!message.isEmpty()) {
        showInfo(message);
        return;
    }
    m_btnInfo->hide();
    // The maximum is at least 1 because a range of 0 to 0 turns the bar into a busy indicator. The
    // size check above keeps the value well inside an int.
    m_progress->setRange(0, int(qMax<qint64>(1, m_fileSize)));
    m_progress->setValue(0);
    // Set before the signal, since a directly connected receiver may bring progress or a failure
    // back before emit returns.
    m_running = true;
    emit m_source->SendVoicePromptsSig();
}

void Widget_VoicePrompts_upload::onUploadProgress(qint64 bytes)
{
    // QProgressBar ignores values outside its range, so the value is capped at the same maximum
    // that the upload set.
    if (m_running)
        m_progress->setValue(int(qMin(bytes, qMax<qint64>(1, m_fileSize))));
}

void Widget_VoicePrompts_upload::UploadFileTextStatusRes(bool status, QString errorcode)
{
    // Cleared for success and failure alike, which lets the Upload button start another try.
    m_running = false;
    if (status) {
        m_progress->setValue(m_progress->maximum());
        return;
    }
    // The bar stays where the last acknowledged packet left it.
    showInfo(errorcode);
}

// Takes the file out of view and disables Upload; no method of this class enables it again, so
// another upload starts from a new file choice.
void Widget_VoicePrompts_upload::onBtnRemoveClicked()
{
    m_labFileName->hide();
    m_labFileSize->hide();
    m_progress->hide();
    m_btnInfo->hide();
    m_btnRemove->hide();
    m_btnUpload->setEnabled(false);
}

void Widget_VoicePrompts_upload::onBtnCancelClicked() { emit doneRequest(-1, this); }
