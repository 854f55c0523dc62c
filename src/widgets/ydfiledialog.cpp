#include "ydfiledialog.h"

#include "ydviews.h"

#include <QAbstractItemView>

QString &lastUsedFolder()
{
    static QString folder;
    return folder;
}

YdFileDialog::YdFileDialog(QObject *parent)
    : QObject(parent)
{
}

YdFileDialog::~YdFileDialog() = default;

void YdFileDialog::exec()
{
    if (m_dialog)
        return;
    m_dialog = std::make_unique<YdMacFileDialog>(nullptr, QString(), QString(), QString());
    m_dialog->setFileMode(QFileDialog::FileMode(fileMode));
    m_dialog->setDirectory(directory);
    if (!title.isEmpty())
        m_dialog->setWindowTitle(title);
    m_dialog->setAcceptMode(QFileDialog::AcceptMode(acceptMode));
    m_dialog->setItemDelegate(new YdItemDelegate(m_dialog.get()));
    if (useOption)
        m_dialog->setOption(option, true);
    if (fileMode == 0 || fileMode == 1 || fileMode == 3) {
        if (!nameFilters.isEmpty())
            m_dialog->setNameFilters(nameFilters);
        else
            m_dialog->setNameFilter(nameFilter);
    }
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    selectedFiles = m_dialog->selectedFiles();
    selectedFile = selectedFiles.value(0);
    selectedFilter = m_dialog->selectedNameFilter();
}
