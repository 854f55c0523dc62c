#pragma once
// The scrolling list of the newest snapshot cards of the face, human and
// vehicle board: a new card goes on top, the oldest drops out past 30, and
// a view scrolled away from the top keeps showing the same cards.

#include <QListWidget>

class QScrollBar;
struct ydAISceneCardInfo;

class ydAISceneFaceList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 30;
    static constexpr QSize kFaceItemSize{380, 193};
    static constexpr QSize kObjectItemSize{285, 173};

    explicit ydAISceneFaceList(QWidget *parent = nullptr);

    void addFaceCard(const ydAISceneCardInfo *record);
    void addObjectCard(const ydAISceneCardInfo *record);
    // True: cards flow top to bottom; false: left to right.
    void setVerticalFlow(bool vertical);

private:
    void addCard(const ydAISceneCardInfo *record, int mode, const QSize &itemSize);

    QScrollBar *m_scrollBar = nullptr;
};
