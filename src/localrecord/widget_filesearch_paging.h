#pragma once
// The page control under the result grid: first and last page buttons, a
// spin box of the page number and a "page/pages" label.

#include <QWidget>

class QLabel;
class QSpinBox;
class YdClientSvgPushBtn;

class Widget_FileSearch_Paging : public QWidget {
    Q_OBJECT
public:
    explicit Widget_FileSearch_Paging(QWidget *parent = nullptr);

    void reset();
    QSpinBox *spinBox() const { return m_spin; }
    QLabel *label() const { return m_label; }
    YdClientSvgPushBtn *beginButton() const { return m_begin; }
    YdClientSvgPushBtn *endButton() const { return m_end; }

signals:
    void openPage(int page);
    void openLastPage();
    void openFirstPage();

public slots:
    void setPages(int n);
    void SpinBoxValueChange(int value);

private:
    QSpinBox *m_spin = nullptr;
    QLabel *m_label = nullptr;
    YdClientSvgPushBtn *m_begin = nullptr;
    YdClientSvgPushBtn *m_end = nullptr;
    int pageCount = 0;
    int firstPage = 0;
};
