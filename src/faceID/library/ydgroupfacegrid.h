#pragma once
// What the face group member editor needs of the picture grid of the AI
// search pages: one page of face tiles in management mode, their check boxes
// and clicks. The program puts its grid behind this face (gridMaker of the
// editor); the editor only talks to it through these calls and signals.

#include <QJsonObject>
#include <QList>
#include <QWidget>

class YdGroupFaceGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void clearPics() = 0;
    // One tile per record (ids in record order), checked or not by
    // `checkedIds`; management mode gives each tile Move and Delete.
    virtual void addFacePics(const QList<QJsonObject> &records, const QList<qint64> &checkedIds, bool manage) = 0;
    virtual void setAllChecked(bool checked) = 0;
    virtual int picCount() const = 0;

signals:
    void addPicFinish();
    void picSelReq(int state);
    void selPicObj(int state, QJsonObject record);
    void showinfo(QJsonObject obj);
    void DeleteFaceInfoSig(QJsonObject obj);
    void MoveToFaceInfoSig(QJsonObject obj);
};
