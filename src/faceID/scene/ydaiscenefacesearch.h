#pragma once
// The dialog content with which the face, human and vehicle board chooses
// the time span of its counts: today, the last 2 to 7 days, this month or
// this year. OK turns the choice into a start and an end time.

#include "widget_dialogbase.h"

#include <QDateTime>
#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

class ydAISceneFaceSearch : public Widget_DialogBase {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QHBoxLayout *horizontalLayout_2 = nullptr;
        QLabel *m_pLabName = nullptr;
        QComboBox *m_pComTime = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QPushButton *m_pBtnOK = nullptr;
        QPushButton *m_pBtnCancel = nullptr;
    };

    // Span choices, by index.
    enum Span {
        SpanToday = 0,
        SpanLastSevenDays = 6,
        SpanThisMonth = 7,
        SpanThisYear = 8,
    };
    static constexpr int kSpanCount = 9;
    // setSpanIndex ignores indices above this one.
    static constexpr int kLastAcceptedIndex = 9;

    explicit ydAISceneFaceSearch(QWidget *parent = nullptr);

    const Form &form() const { return m_form; }

    // Presets the choice; an index outside the choices (9, -1) leaves none
    // chosen, which OK counts as today; an index above 9 changes nothing.
    void setSpanIndex(int index);
    int spanIndex() const;

    QDateTime startTime() const { return m_start; }
    QDateTime endTime() const { return m_end; }

    // Midnight of the first day of span `index` for the moment `now`; an
    // index outside the choices counts as today.
    static QDateTime spanStart(int index, const QDateTime &now);

    // The clock OK reads; the local time unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

public slots:
    void saveSearchTime();
    void cancelSearch();

private:
    void setupForm();

    Form m_form;
    QDateTime m_start;
    QDateTime m_end;
    std::function<QDateTime()> m_clock;
};
