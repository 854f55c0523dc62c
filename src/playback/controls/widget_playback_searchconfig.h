#pragma once
// The pop-up search options of the pages that search recordings by day:
// stream, record types, start and end time of day (and a synchronous switch
// that stays hidden). The pages read them through Widget_Playback_SearchConfig;
// the full panel offers the record-type check boxes, the compact one (device
// login to a device of the compact kind) two drop-down lists filled from the
// device's capabilities.

#include <QFrame>
#include <QList>
#include <json/value.h>

class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;
class YdSwitchControl;
class YdXPComboBox;
class ydRecordTYpeWidget;

// A 128-bit record-type set, low word first.
struct RecordTypeSet {
    quint64 low = 0;
    quint64 high = 0;
};

class Widget_Playback_SearchConfig : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    virtual void initUi() = 0;
    virtual void setStreamTypeHidden(bool hidden) = 0;
    virtual void connectSignals() = 0;
    virtual void updateSubStreamChoice() = 0;
    virtual void setSynchronous(bool on) = 0;
    virtual void setSynchronousEnabled(bool on) = 0;
    virtual void hideStreamType() = 0;
    virtual quint64 recordTypeBits(bool isIpc) const = 0;
    virtual Json::Value recordTypeEx() const = 0;
    virtual Json::Value recordTypeArr() const = 0;
    virtual RecordTypeSet localRecordTypeMask() const = 0;
    virtual QString endTimeText() const = 0;
    virtual QString beginTimeText() const = 0;
    virtual QString streamTypeText(bool allowSub) const = 0;
    virtual void setPageMode(int mode) = 0;
    virtual QList<int> recordTypeCodes() const = 0;
    virtual bool isSmartTypeSelected() const = 0;

signals:
    void changeRemotePlayBackWay(bool on);
    void SwitchstreamType();

protected:
    void closeEvent(QCloseEvent *e) override;
};

class Widget_Playback_Option : public Widget_Playback_SearchConfig {
    Q_OBJECT
public:
    explicit Widget_Playback_Option(QWidget *parent = nullptr);

    void initUi() override;
    void setStreamTypeHidden(bool hidden) override;
    void connectSignals() override;
    void updateSubStreamChoice() override;
    void setSynchronous(bool on) override;
    void setSynchronousEnabled(bool on) override;
    void hideStreamType() override;
    quint64 recordTypeBits(bool isIpc) const override;
    Json::Value recordTypeEx() const override;
    Json::Value recordTypeArr() const override;
    RecordTypeSet localRecordTypeMask() const override;
    QString endTimeText() const override;
    QString beginTimeText() const override;
    QString streamTypeText(bool allowSub) const override;
    void setPageMode(int mode) override;
    QList<int> recordTypeCodes() const override;
    bool isSmartTypeSelected() const override;

    QRadioButton *mainStreamButton() const { return m_main; }
    QRadioButton *subStreamButton() const { return m_sub; }
    QTimeEdit *beginEdit() const { return m_begin; }
    QTimeEdit *endEdit() const { return m_end; }
    YdSwitchControl *synchronousSwitch() const { return m_switch; }
    ydRecordTYpeWidget *recordTypeWidget() const { return m_types; }

private:
    bool loginDeviceAllowsSubStream() const;

    bool m_streamTypeHidden = false;
    QRadioButton *m_main;
    QRadioButton *m_sub;
    QGroupBox *m_group;
    ydRecordTYpeWidget *m_types;
    QLabel *m_beginLabel;
    QLabel *m_endLabel;
    QTimeEdit *m_begin;
    QTimeEdit *m_end;
    QLabel *m_syncLabel;
    YdSwitchControl *m_switch;
};

// What the compact panel reads of the logged-in device and its capability
// model.
struct CompactPanelDevice {
    int deviceKind = 0;           // 0, 6 camera families, 3 NVR, 4 IPC ...
    bool productSubtypeA = false;
    bool productSubtypeB = false;
    bool supportPirRecord = false;
    bool supportPageControl2Bit3 = false;
    bool alarmInputFlag = false;
    bool lowTypeGroupFlag = false;
    bool particularModel = false; // the one model with its own three choices
    bool supportControlBit139 = false;
    bool limitedModel = false;
};

class Widget_Playback_Optionl : public Widget_Playback_SearchConfig {
    Q_OBJECT
public:
    explicit Widget_Playback_Optionl(const CompactPanelDevice &device, QWidget *parent = nullptr);

    // Recorder and IPC record-type bits of a list code.
    static quint64 codeBits(int code, bool isIpc);

    void initUi() override;
    void setStreamTypeHidden(bool hidden) override;
    void connectSignals() override;
    void updateSubStreamChoice() override;
    void setSynchronous(bool on) override;
    void setSynchronousEnabled(bool on) override;
    void hideStreamType() override;
    quint64 recordTypeBits(bool isIpc) const override;
    Json::Value recordTypeEx() const override;
    Json::Value recordTypeArr() const override;
    RecordTypeSet localRecordTypeMask() const override;
    QString endTimeText() const override;
    QString beginTimeText() const override;
    QString streamTypeText(bool allowSub) const override;
    void setPageMode(int mode) override;
    QList<int> recordTypeCodes() const override;
    bool isSmartTypeSelected() const override;

    YdXPComboBox *streamList() const { return m_stream; }
    YdXPComboBox *recordList() const { return m_record; }
    QTimeEdit *beginEdit() const { return m_begin; }
    QTimeEdit *endEdit() const { return m_end; }
    QList<int> listedCodes() const;

private:
    void setCodes(const QList<QPair<int, int>> &codeTexts);
    void ensureCode(int code, int text, bool present);

    CompactPanelDevice m_device;
    QLabel *m_streamLabel;
    QLabel *m_recordLabel;
    QLabel *m_beginLabel;
    QLabel *m_endLabel;
    YdXPComboBox *m_stream;
    YdXPComboBox *m_record;
    QTimeEdit *m_begin;
    QTimeEdit *m_end;
    QLabel *m_syncLabel;
    YdSwitchControl *m_switch;
};

class YdDevParamWrap;

// Product data of the compact panel: the model flags of the capability
// model (its configured model table) that mark the two product subtypes, and
// the model name of the one particular model. Unset (-1, empty), they read
// as false.
struct CompactPanelModels {
    int subtypeAFlag = -1;
    int subtypeBFlag = -1;
    QString particularModel;
};
CompactPanelModels &compactPanelModels();

// What the compact panel needs of a capability model.
CompactPanelDevice compactPanelDeviceOf(const YdDevParamWrap *capability);

// The panel a page creates: the compact one in device-login mode when the
// logged-in device's capability model has UiType 3, the full one otherwise.
Widget_Playback_SearchConfig *createSearchConfig(QWidget *parent);
