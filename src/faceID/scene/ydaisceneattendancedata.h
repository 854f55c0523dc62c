#pragma once
// The totals tile of one attendance group (or of all groups): the group's
// colour swatch and its members, attended and absent counts, each with its
// picture. The group name is the swatch's tool tip.

#include <QString>
#include <QWidget>

class QLabel;

class ydAIsceneAttendancedata : public QWidget {
    Q_OBJECT
public:
    ydAIsceneAttendancedata(QWidget *parent, const QString &groupName);

    // Shows the counts; a colour index other than -1 colours the swatch by
    // the palette (out of range: the palette's last colour). The tile of all
    // groups passes -1 and keeps its swatch.
    void setData(int members, int attended, int absent, int colourIndex);

    // The swatch colour of a palette index ("rgb(r, g, b)").
    static QString paletteColour(int index);
    static constexpr int kPaletteSize = 16;

    QString groupName() const { return m_groupName; }
    QLabel *swatchLabel() const { return m_swatch; }
    QLabel *membersPictureLabel() const { return m_membersPic; }
    QLabel *attendedPictureLabel() const { return m_attendedPic; }
    QLabel *absentPictureLabel() const { return m_absentPic; }
    QLabel *membersCountLabel() const { return m_membersCount; }
    QLabel *attendedCountLabel() const { return m_attendedCount; }
    QLabel *absentCountLabel() const { return m_absentCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_swatch = nullptr;
    QLabel *m_membersPic = nullptr;
    QLabel *m_attendedPic = nullptr;
    QLabel *m_absentPic = nullptr;
    QLabel *m_membersCount = nullptr;
    QLabel *m_attendedCount = nullptr;
    QLabel *m_absentCount = nullptr;
    QString m_groupName;
};
