#pragma once
// The picture search of devices reached only through the maker's SDK: one
// page of 30 pictures at a time as a "PIC_getPicture" message over the
// device's SDK HTTP-client session. The device record hands every answer
// whose "MsgId" names picture playback to this object (event kind 1034,
// delivered synchronously); a successful answer replaces the page list and
// tells the picture tab how many pictures matched; an answer that fails
// (the recorder refused the search) tells the tab so at once. Answers carry
// no page number: each is the answer of the oldest page request of the
// current search still out, and only the answer of the page last asked for
// is told. An answer of an earlier search (over another recorder's session,
// or whose pictures lie outside the searched span or channels) and an
// answer nothing is waiting for land nowhere. An answer the device layer
// cannot read (no JSON) fails the oldest request out; the end of the
// recorder's session, or no answer within the answer time-out, fails every
// request out: the tab hears of its page at once instead of waiting. There is one for the whole
// program (the service locator's); devices of the web API are searched by
// the tab itself.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DeviceIteminfo;

class YdPicOperateObj : public QObject {
    Q_OBJECT
public:
    explicit YdPicOperateObj(QObject *parent = nullptr);
    ~YdPicOperateObj() override;

    // The program's one object: the last one made that still lives.
    static YdPicOperateObj *programObject();

    void setSearchParams(const QString &startTime, const QString &endTime, const QJsonArray &channels,
                         quint64 typeBits, DeviceIteminfo *device);
    // The tab's name for the same.
    void setSearch(const QString &startTime, const QString &endTime, const QJsonArray &channels, quint64 typeBits,
                   DeviceIteminfo *device)
    {
        setSearchParams(startTime, endTime, channels, typeBits, device);
    }
    // Sends the search for page `page` (0 first); true when the device took it.
    bool requestPicturePage(int page);
    // How long the page last asked for may go unanswered before it is told
    // as failed (20 s, the web road's request time-out).
    void setAnswerTimeoutMs(int ms) { m_answerTimer.setInterval(ms); }

    // The page of the answer last told or failed (-1 before any).
    int answeredPage() const { return m_answeredPage; }
    // Page requests of the current search still waiting for their answer.
    int requestsOut() const { return m_asked.size(); }
    // A request unanswered this long is taken as lost (the page's own wait
    // has given up on it by then).
    static constexpr qint64 kGiveUpMs = 30000;

    const QList<QJsonObject> &pictures() const { return m_pictures; }
    int total() const { return m_total; }
    DeviceIteminfo *device() const;
    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }
    QJsonArray channels() const { return m_channels; }
    quint64 typeBits() const { return m_typeBits; }

signals:
    void updatePlayBackPicForPageReq(int total);
    // The page last asked for failed: its answer is no picture page (the
    // recorder refused or failed the search, or sent what no one can read),
    // the recorder's session ended, or no answer came in time. The page
    // list is empty.
    void picturePageFailed(int page);

protected:
    void customEvent(QEvent *event) override;

private:
    // Takes the answer for the request it answers: true when that is the
    // page last asked for, whose page is then `page`.
    bool takeAnswer(const QList<QJsonObject> &pictures, int &page);
    bool fitsSearch(const QList<QJsonObject> &pictures) const;
    void forgetLost();
    // Fails the oldest request out, or (`all`) every one; told when none is
    // left out.
    void failRequests(bool all);
    void tellFailed(int page);

    struct Asked {
        int page;
        qint64 sentMs;
    };
    QList<Asked> m_asked; // the current search's requests out, oldest first
    bool m_everAsked = false;
    int m_answeredPage = -1;
    QList<QJsonObject> m_pictures;
    int m_total = 0;
    QString m_startTime;
    QString m_endTime;
    QJsonArray m_channels;
    quint64 m_typeBits = 0;
    QPointer<DeviceIteminfo> m_device;
    QTimer m_answerTimer;
};
