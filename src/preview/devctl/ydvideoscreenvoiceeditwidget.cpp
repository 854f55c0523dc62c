/*
 * A form that edits one VoiceTask: setVoiceTask fills it, acceptIfValid checks it on OK and emits
 * doneRequest, and voiceTask reads it back. The two combo boxes hold no codes; the chosen entry is
 * recognised by comparing its text with languageText of the same id. Their text changes show or
 * hide the inputs that belong to the choice. The last task read and the speaker service are kept
 * in program-wide variables, outside the form.
 */
#include "ydvideoscreenvoiceeditwidget.h"

#include "devctlcommon.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Language text ids that double as the identity of the combo entries, so the two entries of one
// box must not have the same text.
constexpr int kTextToSpeak = 2809;
constexpr int kAudioFile = 2808;
constexpr int kPlayCount = 2851;
constexpr int kEndless = 2850;
constexpr int kMaxPlays = 99;
} // namespace

VoiceTask &lastVoiceTask()
{
    // One task for the program's lifetime, returned by reference so that voiceTask can overwrite
    // it.
    static VoiceTask task;
    return task;
}

namespace {
// Null until install is called, so instance() can return null. Nothing here deletes the service;
// whoever installs it keeps it alive.
YdIpSpeakerService *g_speakers = nullptr;

void fillCombo(QComboBox *box, std::initializer_list<int> ids)
{
    auto *view = new QListWidget(box);
    // setModel goes first: setView would otherwise hand the box's old model to the list widget,
    // and a QListWidget does not accept a foreign model.
    box->setModel(view->model());
    box->setView(view);
    for (int id : ids) {
        auto *item = new QListWidgetItem(languageText(id));
        item->setToolTip(languageText(id));
        view->addItem(item);
    }
}
} // namespace

YdIpSpeakerService *YdIpSpeakerService::instance() { return g_speakers; }
void YdIpSpeakerService::install(YdIpSpeakerService *service) { g_speakers = service; }

YdVideoscreenVoiceEditWidget::YdVideoscreenVoiceEditWidget(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdVideoscreenVoiceEditWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(526, 166);
    setMinimumWidth(500);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));

    auto *row1 = new QHBoxLayout;
    row1->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_labFileType = new QLabel(languageText(2817), this);
    m_cboxFileType = new QComboBox(this);
    m_labPlayCount = new QLabel(languageText(2819), this);
    m_cboxPlayType = new QComboBox(this);
    m_spinBox = new QSpinBox(this);
    for (QLabel *l : {m_labFileType, m_labPlayCount})
        l->setAlignment(Qt::AlignCenter);
    m_cboxFileType->setMinimumSize(100, 30);
    m_cboxPlayType->setMinimumSize(100, 30);
    m_spinBox->setMinimumSize(40, 30);
    m_spinBox->setRange(1, kMaxPlays);
    row1->addWidget(m_labFileType);
    row1->addWidget(m_cboxFileType);
    row1->addWidget(m_labPlayCount);
    row1->addWidget(m_cboxPlayType);
    row1->addWidget(m_spinBox);
    row1->addStretch();
    outer->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    row2->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_labBroadcastContent = new QLabel(languageText(2806), this);
    m_labBroadcastContent->setAlignment(Qt::AlignCenter);
    auto *col = new QVBoxLayout;
    col->setObjectName(QStringLiteral("verticalLayout"));
    auto *fileRow = new QHBoxLayout;
    fileRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_cboxFile = new YdFileComboBox(this);
    m_cboxFile->setMinimumSize(300, 30);
    fileRow->addWidget(m_cboxFile);
    fileRow->addStretch();
    m_lineEdit = new ydBaseLineEdit(this);
    m_lineEdit->setMinimumHeight(30);
    m_lineEdit->setMaxLength(256);
    col->addLayout(fileRow);
    col->addWidget(m_lineEdit);
    row2->addWidget(m_labBroadcastContent);
    row2->addLayout(col);
    outer->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    row3->setObjectName(QStringLiteral("horizontalLayout"));
    row3->addStretch();
    m_ok = new QPushButton(languageText(715), this);
    m_ok->setMinimumSize(80, 30);
    row3->addWidget(m_ok);
    outer->addLayout(row3);

    // Filled and set before the connects below, so no slot runs for the first state. That state is
    // text to speak with a play count, hence the file box is hidden by hand and the spin box stays
    // visible.
    fillCombo(m_cboxFileType, {kTextToSpeak, kAudioFile});
    fillCombo(m_cboxPlayType, {kPlayCount, kEndless});
    m_cboxFileType->setCurrentIndex(0);
    m_cboxPlayType->setCurrentIndex(0);
    m_cboxFile->hide();
    m_cboxFile->fileMode = 1;
    m_cboxFile->setDialogMode(32);
    m_cboxFile->setNameFilter(tr("Audio File(*.wav *.mp3)"));

    connect(m_cboxPlayType, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { m_spinBox->setVisible(t == languageText(kPlayCount)); });
    connect(m_cboxFileType, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        m_cboxFile->setVisible(t == languageText(kAudioFile));
        m_lineEdit->setVisible(t == languageText(kTextToSpeak));
    });
    connect(m_ok, &QPushButton::clicked, this, &YdVideoscreenVoiceEditWidget::acceptIfValid);
}

void YdVideoscreenVoiceEditWidget::setCurrentByText(QComboBox *box, int textId)
{
    // findText gives -1 for a text that is not in the box, which clears the selection. The
    // language must still be the one the box was filled with.
    box->setCurrentIndex(box->findText(languageText(textId)));
}

void YdVideoscreenVoiceEditWidget::setVoiceTask(const VoiceTask &task)
{
    setCurrentByText(m_cboxFileType, task.isFile ? kAudioFile : kTextToSpeak);
    // -1 means endless. Other counts choose the play count entry, but only 1 to 99 reaches the
    // spin box: 5 is shown as 5, while 0 or 150 leaves the old number standing.
    setCurrentByText(m_cboxPlayType, task.playCount == -1 ? kEndless : kPlayCount);
    if (task.isFile) {
        if (!task.content.isEmpty()) {
            m_cboxFile->insertItem(0, task.content);
            m_cboxFile->setCurrentIndex(0);
        }
    } else {
        m_lineEdit->setText(task.content);
    }
    if (task.playCount >= 1 && task.playCount <= kMaxPlays)
        m_spinBox->setValue(task.playCount);
}

void YdVideoscreenVoiceEditWidget::acceptIfValid()
{
    if (m_cboxFileType->currentText() == languageText(kAudioFile)) {
        const QString path = m_cboxFile->currentText();
        // The file must exist at the moment OK is pressed; voiceTask does not check again.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            devctl::toast(2874, false);
            return;
        }
    } else if (m_lineEdit->text().isEmpty()) {
        devctl::toast(2875, false);
        return;
    }
    // The signal carries no task; the form is read through voiceTask.
    emit doneRequest(0, nullptr);
}

VoiceTask YdVideoscreenVoiceEditWidget::voiceTask()
{
    VoiceTask t;
    t.isFile = m_cboxFileType->currentText() == languageText(kAudioFile) ? 1 : 0;
    t.content = t.isFile ? m_cboxFile->currentText() : m_lineEdit->text();
    // Endless wins over the number: with 5 in the hidden spin box the task still gets -1, which
    // setVoiceTask turns back into the endless entry.
    t.playCount = m_cboxPlayType->currentText() == languageText(kEndless) ? -1 : m_spinBox->value();
    t.playedCount = 0;
    lastVoiceTask() = t;
    return t;
}
