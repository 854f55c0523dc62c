#pragma once
// A card of the AI scene boards: one attendance record (mode 0), one face
// snapshot (mode 1) or one human or vehicle snapshot (mode 2), with its
// snapshot, channel, time, name and four info lines.

#include <QTime>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class ydAISceneAttendancepic;
struct ydAISceneCardInfo;

class ydAISceneAttendanceWid : public QWidget {
    Q_OBJECT
public:
    enum Mode : int { AttendanceMode = 0, FaceMode = 1, ObjectMode = 2 };

    // The child widgets of the card, owned by the card.
    struct Form {
        QVBoxLayout *verticalLayout = nullptr;
        QHBoxLayout *topLayout = nullptr;
        QLabel *m_pLabChannel = nullptr;
        QLabel *m_pLabDatetime = nullptr;
        QSpacerItem *topSpacer = nullptr;
        QHBoxLayout *bodyLayout = nullptr;
        QWidget *widget = nullptr;
        QHBoxLayout *picLayout = nullptr;
        ydAISceneAttendancepic *m_pWidPic = nullptr;
        QVBoxLayout *textLayout = nullptr;
        QLabel *m_pLabName = nullptr;
        QLabel *m_pLabInfo1 = nullptr;
        QLabel *m_pLabInfo2 = nullptr;
        QLabel *m_pLabInfo3 = nullptr;
        QLabel *m_pLabInfo4 = nullptr;
    };

    explicit ydAISceneAttendanceWid(QWidget *parent = nullptr);
    ~ydAISceneAttendanceWid() override;

    static void setupForm(Form &form, QWidget *w);

    // Fills the card from `record` in `mode`; a null record changes nothing.
    void setRecord(const ydAISceneCardInfo *record, int mode);
    // Colours the check-in line of an attendance card red when it is later
    // than `onDuty`, the check-out line when it is earlier than `offDuty`.
    // Leaving early is known only once the off-duty time has passed (or the
    // day is over): before, the last sighting of a person still at work is
    // no check-out, and `offDutyPassed` false leaves that line uncoloured.
    void markDutyTimes(const QTime &onDuty, const QTime &offDuty, bool offDutyPassed = true);

    const Form &form() const { return *m_form; }
    int mode() const { return m_mode; }

    // The card's size once laid out in `mode`.
    static QSize sizeForMode(int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString framePicture() const;

    Form *m_form = nullptr;
    int m_mode = -1;
};
