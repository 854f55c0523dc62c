/*
 * Shows three stacked buttons, one for each import source, and closes the choice with doneRequest.
 * Each slot records its source before it emits 1, so a listener can read importType() while
 * handling the signal; until then the type is None.
 */
#include "ydbatchimportpic.h"

#include "language_text.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kBatchImportTextCaptured = 740;
constexpr int kTextFile = 739;
constexpr int kTextFolder = 2285;
} // namespace

ydBatchImportPic::ydBatchImportPic(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydBatchImportPic"));
    resize(253, 159);
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    // Each call appends to the column, so the order of the three calls below is the order on
    // screen.
    auto make = [&](int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setMinimumSize(150, 35);
        b->setObjectName(QStringLiteral("tablebtn"));
        column->addWidget(b);
        return b;
    };
    m_pBtnImportRemote = make(kBatchImportTextCaptured);
    m_pBtnImportPic = make(kTextFile);
    m_pBtnImportDir = make(kTextFolder);
    // The four expanding spacers around cell (1, 1) take up spare room, which keeps the buttons
    // centred when the dialog grows.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addLayout(column, 1, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    connect(m_pBtnImportRemote, &QPushButton::clicked, this, &ydBatchImportPic::onImportRemoteSlot);
    connect(m_pBtnImportPic, &QPushButton::clicked, this, &ydBatchImportPic::onImportPicSlot);
    connect(m_pBtnImportDir, &QPushButton::clicked, this, &ydBatchImportPic::onImportDirSlot);
}

QPushButton *ydBatchImportPic::button(int source) const
{
    // Whatever is neither Snapshots nor LocalFile yields the folder button, None included, so the
    // result is never null once the constructor has run.
    return source == Snapshots ? m_pBtnImportRemote : source == LocalFile ? m_pBtnImportPic : m_pBtnImportDir;
}

void ydBatchImportPic::onImportRemoteSlot()
{
    m_importType = Snapshots;
    emit doneRequest(1, nullptr);
}

void ydBatchImportPic::onImportPicSlot()
{
    m_importType = LocalFile;
    emit doneRequest(1, nullptr);
}

void ydBatchImportPic::onImportDirSlot()
{
    m_importType = Folder;
    emit doneRequest(1, nullptr);
}
