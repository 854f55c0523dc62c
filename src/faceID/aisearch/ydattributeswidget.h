#pragma once
// The pop-up of face attributes that a snapped-face search is restricted to:
// gender, age band, mask, glasses and expression, each with an all box and a
// box per value. It sends nothing: the searches read the codes of the checked
// boxes (a box's position in its list) when they build their requests.

#include <QJsonArray>
#include <QList>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;

class YdAttributesWidget : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QLabel *label = nullptr, *label_2 = nullptr, *label_3 = nullptr, *label_4 = nullptr, *label_5 = nullptr;
        QCheckBox *m_CheGenderAll = nullptr, *m_CheMale = nullptr, *m_CheFemale = nullptr;
        QCheckBox *m_CheAgeAll = nullptr, *m_CheUnder18 = nullptr, *m_Che1825 = nullptr, *m_Che2630 = nullptr,
                  *m_Che3135 = nullptr, *m_Che3640 = nullptr, *m_Che4150 = nullptr, *m_CheOn51 = nullptr;
        QCheckBox *m_CheMaskAll = nullptr, *m_CheNoMask = nullptr, *m_CheExistMask = nullptr;
        QCheckBox *m_CheGlassesAll = nullptr, *m_CheNoGlasses = nullptr, *m_CheExistGlasses = nullptr;
        QCheckBox *m_CheExpressAll = nullptr, *m_CheExpress = nullptr, *m_CheSmile = nullptr, *m_CheLaugh = nullptr;
    };

    explicit YdAttributesWidget(QWidget *parent = nullptr);
    ~YdAttributesWidget() override;

    // Appends the code of every checked value box to its attribute's array,
    // in list order; an attribute without checked boxes leaves its array.
    void getCheckedAttributes(QJsonArray &gender, QJsonArray &age, QJsonArray &mask, QJsonArray &glasses,
                              QJsonArray &expression) const;

    const Form &form() const { return *ui; }

public slots:
    void SelectGenderAll();
    void SelectAgeAll();
    void SelectMaskAll();
    void SelectGlassesAll();
    void SelectExpressAll();
    void checkedGenderSingle();
    void checkedAgeSingle();
    void checkedMaskSingle();
    void checkedGlassesSingle();
    void checkedExpressSingle();

protected:
    // Closing only hides the panel; its choices stay.
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void initPanel();
    static void selectAll(QCheckBox *all, const QList<QCheckBox *> &boxes);
    static void followValues(QCheckBox *all, const QList<QCheckBox *> &boxes);
    static void appendChecked(const QList<QCheckBox *> &boxes, QJsonArray &out);

    Form *ui = nullptr;
    QList<QCheckBox *> genderBoxes;
    QList<QCheckBox *> ageBoxes;
    QList<QCheckBox *> maskBoxes;
    QList<QCheckBox *> glassesBoxes;
    QList<QCheckBox *> expressionBoxes;
};
