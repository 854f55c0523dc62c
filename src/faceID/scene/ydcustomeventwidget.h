#pragma once
// A plain pop-up window that a close request only hides, so that its owner
// can show it again with its contents as they were.

#include <QWidget>

class ydCustomEventWidget : public QWidget {
    Q_OBJECT
public:
    explicit ydCustomEventWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Popup);

protected:
    void closeEvent(QCloseEvent *event) override;
};
