#pragma once
// The two dialog contents of the picture-map canvas: the list of maps a new
// map link may point to (tick, rename, colour), and the editor of one map
// object (name, colours, symbol, angle) that signals every change at once
// so the canvas can preview it.

#include "widget_dialogbase.h"

#include <QList>

class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class YdEmap;
class YdEmapObject;
class YdXPComboBox;
class ydBaseLineEdit;

namespace emapcolours {
// The seven colours of map objects, by swatch index 0 to 6 (red, green,
// gray, black, yellow, blue, white).
int count();
int textNumber(int swatch);
// The English name as the link dialog writes it ("Red") and as the modify
// dialog writes it ("red").
QString capitalName(int swatch);
QString lowerName(int swatch);
// Swatch indexes in the order the link dialog lists them.
QList<int> linkDialogOrder();
// The swatch whose name equals `name` regardless of case; -1 for none.
int swatchOf(const QString &name);
} // namespace emapcolours

class Widget_emap_addHotRegion : public Widget_DialogBase {
    Q_OBJECT
public:
    Widget_emap_addHotRegion(YdEmap *map, const QList<YdEmap *> &maps, QWidget *parent = nullptr);

    QList<YdEmap *> linkableMaps() const { return m_maps; }
    bool isRowChecked(int row) const;
    QString rowName(int row) const;
    QString rowColorName(int row) const;

    QTableWidget *table() const { return m_pMapsList; }
    QPushButton *yesButton() const { return m_pYes; }
    QPushButton *cancelButton() const { return m_pCancel; }

private slots:
    void yes();
    void cancel();
    void clickItemResponse(QTableWidgetItem *pItem);
    void currentItemChangedResponse(QTableWidgetItem *current, QTableWidgetItem *previous);
    void getHotRegionName(const QString &hotRegionName);
    void getHotRegionColor(const QString &colorName);

private:
    QTableWidget *m_pMapsList = nullptr;
    QPushButton *m_pYes = nullptr;
    QPushButton *m_pCancel = nullptr;
    QList<YdEmap *> m_maps;
    // The chosen colour of each row, as a swatch index.
    QList<int> m_rowColour;
};

class Widget_emap_modify_object : public Widget_DialogBase {
    Q_OBJECT
public:
    Widget_emap_modify_object(YdEmapObject *record, QWidget *parent = nullptr);

    QString nameText() const;
    QString textColorName() const;
    QString backgroundColorName() const;
    int picTypeIndex() const;
    int angleValue() const;

    ydBaseLineEdit *nameEdit() const { return m_objectname_edit; }
    YdXPComboBox *textColourBox() const { return m_comboBox; }
    YdXPComboBox *backgroundBox() const { return m_comboBoxBackGround; }
    YdXPComboBox *symbolBox() const { return m_picComBox; }
    QSpinBox *angleBox() const { return m_pSpinBoxAngle; }
    QLabel *angleLabel() const { return m_pLabAngle; }
    QPushButton *yesButton() const { return pushButton; }
    QPushButton *cancelButton() const { return pushButton_2; }

signals:
    void textColorChange(const QString &colorName);
    void backGroundColorChange(const QString &colorName);
    void objectNameChange(const QString &name);
    void picTypeChange(int type);
    void ipcAngleChange(int angle);

private slots:
    void yes();
    void cancel();
    void textColor();
    void backGroundColor();
    void setTypeChange(int type);

private:
    void fill(YdEmapObject *record);

    QLabel *m_objectNamelable = nullptr;
    ydBaseLineEdit *m_objectname_edit = nullptr;
    QLabel *m_linkLanle = nullptr;
    QListWidget *listWidget = nullptr;
    QLabel *m_colorLable = nullptr;
    YdXPComboBox *m_comboBox = nullptr;
    QLabel *m_picLabel = nullptr;
    YdXPComboBox *m_picComBox = nullptr;
    QLabel *m_backgroundlabel = nullptr;
    YdXPComboBox *m_comboBoxBackGround = nullptr;
    QLabel *m_pLabAngle = nullptr;
    QSpinBox *m_pSpinBoxAngle = nullptr;
    QPushButton *pushButton = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QString m_storedColour;
    QString m_storedBackground;
    int m_storedAngle = -1;
    bool m_colourTouched = false;
    bool m_backgroundTouched = false;
    bool m_angleTouched = false;
};
