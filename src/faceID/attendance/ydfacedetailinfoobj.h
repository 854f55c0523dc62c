#pragma once
// The read-only person card of the attendance calculation: the person's
// details, the name of the person's face group on the recorder, and one
// numbered row per text the caller gives (the person's captures of the day).

#include "widget_dialogbase.h"

#include <QStringList>

class QLineEdit;
class QTableWidget;
class QTextEdit;
class YdPersonData;

class YdFaceDetailinfoObj : public Widget_DialogBase {
    Q_OBJECT
public:
    YdFaceDetailinfoObj(const YdPersonData *person, const QStringList &captureTexts, QWidget *parent = nullptr);

    QTableWidget *captureTable() const { return m_captures; }
    // The value shown beside the label of text number `textId` (empty when
    // the card has no such label).
    QString fieldText(int textId) const;

private:
    QLineEdit *addField(class QGridLayout *grid, int row, int textId, const char *name, const QString &value);

    QTableWidget *m_captures = nullptr;
    QTextEdit *m_remark = nullptr;
    QList<QPair<int, QLineEdit *>> m_values;
};
