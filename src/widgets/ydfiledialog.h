#pragma once
// The file and folder chooser of the pages: fill in the options, run it once,
// read the chosen paths.

#include <QDir>
#include <QFileDialog>
#include <QObject>
#include <QStringList>
#include <memory>

// Program-wide folder of the file last chosen in a file dialog: the file
// choosers of the pages open there and store the chosen file's folder back.
QString &lastUsedFolder();

class YdMacFileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;
};

class YdFileDialog : public QObject {
    Q_OBJECT
public:
    explicit YdFileDialog(QObject *parent = nullptr);
    ~YdFileDialog() override;

    // Runs the dialog once; later calls keep the first results.
    void exec();
    YdMacFileDialog *dialog() const { return m_dialog.get(); }

    bool useOption = false;
    QFileDialog::Option option = QFileDialog::ShowDirsOnly;
    QString nameFilter;
    QString title; // the dialog's caption; empty keeps the default
    QStringList nameFilters;
    QString directory = QDir::homePath();
    int fileMode = 0;
    int acceptMode = 0;
    QStringList selectedFiles;
    QString selectedFile;
    QString selectedFilter;

private:
    std::unique_ptr<YdMacFileDialog> m_dialog;
};
