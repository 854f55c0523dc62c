// The network, network service, IP filter, mail, cloud and JSON pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

#include "cgetsetparam.h"
#include "httpset.h"
#include "ieeex.h"
#include "ipfilter.h"
#include "ipfilterlist.h"
#include "jsonpage.h"
#include "koralclosto.h"
#include "koralwifi.h"
#include "netbase.h"
#include "netdns.h"
#include "netemail.h"
#include "netfilter.h"
#include "netvpn.h"
#include "newnetemail.h"
#include "normalclosto.h"
#include "normalclostoem.h"
#include "rtsp.h"
#include "sendcertificate.h"
#include "snmp.h"
#include "ssl.h"
#include "sxhttps.h"
#include "ydpush.h"
#include "ydpushsubscription.h"

void registerNetworkPages(ParamPageTable &table)
{
    table.add<NetBase>(NetBase::kMessageId);
    table.add<NetDNS>(NetDNS::kMessageId);
    table.add<NetFilter>(NetFilter::kMessageId);
    table.add<NetVPN>(NetVPN::kMessageId);
    table.add<KoralWifi>(KoralWifi::kMessageId);
    table.add<IEEEX>(IEEEX::kMessageId);
    table.add<RTSP>(RTSP::kMessageId);
    table.add<SNMP>(SNMP::kMessageId);
    table.add<SSL>(SSL::kMessageId);
    table.add<SXHTTPS>(SXHTTPS::kMessageId);
    table.add<HttpSet>(HttpSet::kMessageId);
    table.add<SendCertificate>(SendCertificate::kMessageId, SetRule::Free);
    table.add<IPFilter>(IPFilter::kMessageId);
    table.add<IPFilterList>(IPFilterList::kMessageId);
    table.add<NetEmail>(NetEmail::kMessageId);
    table.add<NewNetEmail>(NewNetEmail::kMessageId);
    table.add<NormalCloSto>(NormalCloSto::kMessageId);
    table.add<NormalCloStoEm>(NormalCloStoEm::kMessageId);
    table.add<KoralCloSto>(KoralCloSto::kMessageId);
    table.add<YdPush>(YdPush::kMessageId, SetRule::Free);
    table.add<YdPushSubscription>(YdPushSubscription::kMessageId, SetRule::Free);
    table.add<JsonPage>(JsonPage::kMessageId, SetRule::Free);
    table.add<CGetSetParam>(CGetSetParam::kMessageId, SetRule::Free);
}
