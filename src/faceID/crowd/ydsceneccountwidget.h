#pragma once
// The cross-counting rule of one recorder channel, edited beside the
// channel's live picture: the counting switch, object type, sensitivity,
// daily window and line marking in a form, and the counting line with its
// direction and four-cornered area drawn over the picture and edited with
// the mouse (ydsceneccountwidget_draw.cpp). The recorder's Range, Get and
// Set requests carry every channel; only this channel's entry changes, the
// others go back as they came.

#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <atomic>

#include "deviceiteminfo.h"
class QGridLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTimeEdit;
class YdAlarmConfigBtn;
class YdXPComboBox;
struct YdPlayPicture;

class ydSceneCCountWidget : public QWidget {
    Q_OBJECT
public:
    enum Request { RangeRequest = 75, GetRequest = 76, SetRequest = 77 };
    enum DragMode { NoDrag = -1, NewLine = 0, MoveAll = 5, LinePoint1 = 6, LinePoint2 = 7 };
    static constexpr int kPictureGapMs = 200;
    static constexpr int kBusySeconds = 60;

    // `channel` is the 0-based channel index; `channelKey`, when known (the
    // set-up page has it from the recorder), is the key of its JSON entry.
    ydSceneCCountWidget(DeviceIteminfo *device, int channel, QWidget *parent = nullptr,
                        const QString &channelKey = QString());
    ~ydSceneCCountWidget() override;

    QString currentType;

    QString channelKey() const { return m_key; }
    // The channel whose live picture the editor shows.
    int channelIndex() const { return m_channel; }
    const QMap<QString, QMap<QString, QJsonObject>> &ranges() const { return m_ranges; }
    const QMap<QString, QMap<QString, QVariant>> &settings() const { return m_settings; }
    // The current channel's rule as it would be sent.
    QJsonObject currentRule() const;
    // The Set request's body.
    QJsonObject buildSetBody() const;
    // The picture area: its origin in the widget and its size.
    QRect pictureArea() const { return QRect(m_origin, m_picture.size()); }
    const QPixmap &picture() const { return m_picture; }
    bool ruleSelected() const { return m_selected; }
    bool ruleShown() const { return m_ruleShown; }
    int dragMode() const { return m_dragMode; }
    QRect labelBox() const { return m_labelBox; }
    QPoint cornerOffset(int k) const { return m_corner[k - 1]; }
    bool streamOpen() const { return m_stream != nullptr; }
    // The text of a refused Set's "ch_error_code".
    static QString setErrorText(const QJsonObject &reply);

    struct Form {
        QGridLayout *gridLayout_2 = nullptr;
        QGridLayout *gridLayout = nullptr;
        QSpacerItem *horizontalSpacer = nullptr;
        QLabel *m_labHint = nullptr;
        QLabel *m_LabCCenable = nullptr;
        YdAlarmConfigBtn *m_BtnCCenable = nullptr;
        QLabel *m_LabCCtype = nullptr;
        YdXPComboBox *m_CombCCtype = nullptr;
        QLabel *m_LabCCsensitivity = nullptr;
        YdXPComboBox *m_CombCCsensitivity = nullptr;
        QLabel *m_LabCCruleType = nullptr;
        YdXPComboBox *m_CombCCruleType = nullptr;
        QLabel *m_LabCCstartTime = nullptr;
        QTimeEdit *m_TimeCCstartTime = nullptr;
        QLabel *m_LabCCendTime = nullptr;
        QTimeEdit *m_TimeCCendTime = nullptr;
        QLabel *m_LabCCdynamic = nullptr;
        YdXPComboBox *m_CombCCdynamic = nullptr;
        QPushButton *m_BtnCCRemove = nullptr;
        QPushButton *m_BtnCCsave = nullptr;
    };
    const Form &form() const { return m_form; }

public slots:
    void HttpRespSlot(int index, QJsonObject obj, int res);
    void ruleTypeChange(QString curType);
    void recvPixmap(QImage pix);
    void logoutStreamstop(qulonglong devid, int chid);
    void stopStream(quint64 id);
    void sendHttpReq(int index);
    void onRemoveClicked();
    void onSaveClicked();

signals:
    // Emitted on the stream's thread; reaches recvPixmap queued.
    void sendPicture(QImage pix);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setupUi();
    void initTexts();
    void initConnections();
    void hideForm();
    void setFormEnabled(bool on);
    void showHint(int text);
    void readRangeReply(const QJsonObject &obj);
    void readConfigReply(const QJsonObject &obj);
    void showChannelConfig();
    bool applyForm();
    void removeRule();
    void openVideo();
    void closeVideo();
    static void pictureCallback(const YdPlayPicture *picture, void *user);
    // Picture side (ydsceneccountwidget_draw.cpp).
    bool editable(int *lmx, int *lmy, int *amx, int *amy) const;
    QJsonObject rule() const;
    void writeRule(const QJsonObject &rule);
    void placePictureArea();

    Form m_form;
    QPointer<DeviceIteminfo> m_curDev;
    quint64 m_devId = 0;
    int m_channel = 0;
    QString m_key;
    bool m_keyGiven = false;
    QMap<QString, QMap<QString, QJsonObject>> m_ranges;
    QMap<QString, QMap<QString, QVariant>> m_settings;
    // Each channel's entry as the recorder sent it, so that keys this editor
    // does not know go back unchanged.
    QMap<QString, QJsonObject> m_received;
    // Requests sent and not answered yet.
    QSet<int> m_pending;
    void *m_stream = nullptr;
    QPixmap m_picture;
    QPoint m_origin;
    // The picture area's size, read by the stream's thread.
    std::atomic<int> m_areaW{0};
    std::atomic<int> m_areaH{0};
    std::atomic<qint64> m_lastPictureMs{0};
    bool m_selected = false;
    bool m_ruleShown = false;
    bool m_drawing = false;
    int m_dragMode = NoDrag;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    QPoint m_currentPoint;
    QPoint m_corner[4];
    QRect m_labelBox;
    QString m_areaWarning;
};
