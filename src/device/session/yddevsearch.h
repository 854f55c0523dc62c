#pragma once
// Device searches through the SDK facade. A search object runs one search of
// one SDK family and hands every result text to a receiver as a
// QDevDataEvent of type LanSearchResult (1001), on the receiver's thread.
//
// SDK searches call back on threads of their own, and the maker's SDK keeps
// calling back after it was told to stop. A process-wide registry of live
// search objects makes such late results harmless: a result reaches its
// object only while the object is registered, and the registry lock is held
// while the result is posted, so the object cannot be deleted meanwhile.
//
// Which families search: the facade decides by login type (the maker's SDK
// and its OEM variants, the Hikvision and Dahua SDKs' own LAN searches,
// ONVIF's WS-Discovery). An unknown login type finds nothing, and the
// owner's time limit ends the search.

#include <QObject>

struct SearchParam {
    int loginType = 0;           // facade login type: 0, 6, 7 maker; 1, 2 vendors; 3 ONVIF
    QObject *receiver = nullptr; // gets the result events
    void *user = nullptr;        // handed back in every result event
    const char *request = nullptr; // search request text; read only while creating
};

class searchBase : public QObject {
    Q_OBJECT
public:
    explicit searchBase(const SearchParam &param);

    virtual int startSearch(const char *request) = 0;
    virtual int setNetworkInfo(const char *text) = 0;
    virtual int stopSearch() = 0;
    // Posts a copy of `text` (none for null) to the receiver; nothing without one.
    virtual void postResult(const char *text);

    int loginType() const { return m_loginType; }
    QObject *receiver() const { return m_receiver; }
    void *user() const { return m_user; }
    const QByteArray &request() const { return m_request; }

private:
    int m_loginType;
    QObject *m_receiver;
    void *m_user;
    QByteArray m_request;
};

class ydDevSearch : public searchBase {
    Q_OBJECT
public:
    using searchBase::searchBase;
    int startSearch(const char *request) override;
    int setNetworkInfo(const char *text) override;
    int stopSearch() override;
};

// GUI thread: makes the object, registers it, then starts its search.
ydDevSearch *yd_dev_search_create(const SearchParam &param);
// GUI thread: unregisters, stops and deletes *holder and nulls it; nothing for
// a null holder or a holder of null.
void yd_dev_search_destroy(ydDevSearch **holder);
// Any thread: the facade's result callback; `search` is the object that
// started the search. Dropped unless the object is registered.
extern "C" void yd_dev_search_callback(const char *text, void *search);
// Test aid: whether `search` is registered.
bool yd_dev_search_registered(const void *search);
