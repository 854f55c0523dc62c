/*
 * Builds a small form and announces its end through doneRequest instead of closing itself. The
 * caller fills it with setTagInfo, waits for the signal and, after a save, reads the name back
 * with tagName, since the signal carries no text. Every change of the name, typed or set by code,
 * passes through cutName, so the length limit holds for a preset name as well.
 */
#include "ydtagwidget.h"

#include "language_text.h"
#include "outside_text.h"
#include "previewenv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

namespace {
constexpr int kTextChannel = 751, kTextTime = 1684, kTextName = 1674, kTextSave = 221, kTextCancel = 28;
constexpr int kToastEmptyName = 1683;

QHBoxLayout *row(const char *name, QWidget *a, QWidget *b)
{
    auto *l = new QHBoxLayout;
    l->setObjectName(QLatin1String(name));
    l->addWidget(a);
    // The stretch gives spare width to the value, while the caption keeps its natural size.
    l->addWidget(b, 1);
    return l;
}
} // namespace

YdTagWidget::YdTagWidget(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdTagWidget"));
    resize(400, 300);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *label = new QLabel(languageText(kTextChannel), this);
    label->setObjectName(QStringLiteral("label"));
    m_channel = new QLabel(this);
    m_channel->setObjectName(QStringLiteral("lab_ChaName"));
    auto *label3 = new QLabel(languageText(kTextTime), this);
    label3->setObjectName(QStringLiteral("label_3"));
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("lab_Time"));
    auto *label5 = new QLabel(languageText(kTextName), this);
    label5->setObjectName(QStringLiteral("label_5"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pLineEdit"));
    m_save = new QPushButton(languageText(kTextSave), this);
    m_save->setMinimumSize(80, 25);
    m_cancel = new QPushButton(languageText(kTextCancel), this);
    m_cancel->setMinimumSize(80, 25);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    // This spacer and its twin in column 2 span all four rows and keep the form in the middle when
    // the dialog is wider than it needs.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding), 0, 0, 4, 1);
    grid->addLayout(row("horizontalLayout", label, m_channel), 0, 1);
    grid->addLayout(row("horizontalLayout_2", label3, m_time), 1, 1);
    grid->addLayout(row("horizontalLayout_3", label5, m_edit), 2, 1);
    grid->addLayout(buttons, 3, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding), 0, 2, 4, 1);
    // The style sheet gives both buttons their look by this name.
    m_save->setObjectName(QStringLiteral("tablebtn"));
    // Both buttons now carry the same object name, so a lookup by name cannot tell them apart; use
    // the accessors of the class.
    m_cancel->setObjectName(QStringLiteral("tablebtn"));
    // Being direct, the cut happens inside setText itself, so the name already fits when
    // setTagInfo returns.
    connect(m_edit, &QLineEdit::textChanged, this, &YdTagWidget::cutName, Qt::DirectConnection);
    connect(m_save, &QPushButton::clicked, this, &YdTagWidget::save);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

void YdTagWidget::setTagInfo(const QString &channel, const QString &time, const QString &name)
{
    // The channel is named as the recorder reported it: never read as markup.
    setPlainLabelText(m_channel, channel);
    setPlainLabelText(m_time, time);
    m_edit->setText(name);
}

QString YdTagWidget::tagName() const { return m_edit->text(); }

void YdTagWidget::cutName(const QString &text)
{
    // The last character goes, wherever the caret stood; setting the text
    // runs this again until the name fits.
    // A character of two units (an emoji) goes whole: half of it would be
    // sent as a replacement mark.
    if (text.size() > kMaxNameLength) {
        // Sizes count UTF-16 units. With 21 units whose last two form one emoji, keep starts at
        // 20, the pair is found at 19 and 20, and keep drops to 19, so the name ends before the
        // emoji.
        int keep = text.size() - 1;
        if (keep > 0 && text.at(keep).isLowSurrogate() && text.at(keep - 1).isHighSurrogate())
            --keep;
        m_edit->setText(text.left(keep));
    }
}

void YdTagWidget::save()
{
    // An empty name gives a message and no signal, so the dialog stays up with its edit ready for
    // another try.
    if (m_edit->text().isEmpty()) {
        YdPreviewEnv::instance()->showMessage(languageText(kToastEmptyName), false);
        return;
    }
    emit doneRequest(0, nullptr);
}
