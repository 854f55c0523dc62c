#pragma once
// The content of the attendance details dialog: the person's fields and one
// table row per face capture of the day.

#include "widget_dialogbase.h"

#include <QStringList>

class QFormLayout;
class QLabel;
class QTableWidget;
class YdPersonData;

class YdFaceDetailinfoObj : public Widget_DialogBase {
    Q_OBJECT
public:
    YdFaceDetailinfoObj(const YdPersonData *person, const QStringList &captureTexts, QWidget *parent = nullptr);

    QTableWidget *captureTable() const { return m_captures; }
    // The value shown beside the field of text id `textId`.
    QString fieldText(int textId) const;

private:
    QFormLayout *m_fields = nullptr;
    QTableWidget *m_captures = nullptr;
    QList<QPair<int, QLabel *>> m_values;
};
