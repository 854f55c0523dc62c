// soapcpp2 input: the ONVIF and WS-* messages this library sends and reads.
// Only the elements and attributes the client uses are declared; the runtime
// skips everything else a device answers. Request structures keep the schema
// order of their elements because devices validate what they receive.

#import "stlvector.h"
#import "custom/duration.h"


//gsoap wsa5 schema namespace: http://www.w3.org/2005/08/addressing
//gsoap wsa5 schema elementForm: qualified
//gsoap wsa5 schema attributeForm: unqualified

//gsoap wsse schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd
//gsoap wsse schema elementForm: qualified
//gsoap wsse schema attributeForm: unqualified

//gsoap wsu schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd
//gsoap wsu schema elementForm: qualified
//gsoap wsu schema attributeForm: unqualified

//gsoap wsa schema namespace: http://schemas.xmlsoap.org/ws/2004/08/addressing
//gsoap wsa schema elementForm: qualified
//gsoap wsa schema attributeForm: unqualified

//gsoap wsdd service name: Discovery
//gsoap wsdd service namespace: http://schemas.xmlsoap.org/ws/2005/04/discovery
//gsoap wsdd schema namespace: http://schemas.xmlsoap.org/ws/2005/04/discovery
//gsoap wsdd schema elementForm: qualified
//gsoap wsdd schema attributeForm: unqualified

//gsoap tt schema namespace: http://www.onvif.org/ver10/schema
//gsoap tt schema elementForm: qualified
//gsoap tt schema attributeForm: unqualified

//gsoap tds service name: Device
//gsoap tds service namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds schema namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds schema elementForm: qualified
//gsoap tds schema attributeForm: unqualified

//gsoap trt service name: Media
//gsoap trt service namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt schema namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt schema elementForm: qualified
//gsoap trt schema attributeForm: unqualified

//gsoap tr2 service name: Media2
//gsoap tr2 service namespace: http://www.onvif.org/ver20/media/wsdl
//gsoap tr2 schema namespace: http://www.onvif.org/ver20/media/wsdl
//gsoap tr2 schema elementForm: qualified
//gsoap tr2 schema attributeForm: unqualified

//gsoap wsnt service name: NotificationProducer
//gsoap wsnt service namespace: http://docs.oasis-open.org/wsn/b-2
//gsoap wsnt schema namespace: http://docs.oasis-open.org/wsn/b-2
//gsoap wsnt schema elementForm: qualified
//gsoap wsnt schema attributeForm: unqualified

//gsoap tptz service name: PTZ
//gsoap tptz service namespace: http://www.onvif.org/ver20/ptz/wsdl
//gsoap tptz schema namespace: http://www.onvif.org/ver20/ptz/wsdl
//gsoap tptz schema elementForm: qualified
//gsoap tptz schema attributeForm: unqualified

//gsoap timg service name: Imaging
//gsoap timg service namespace: http://www.onvif.org/ver20/imaging/wsdl
//gsoap timg schema namespace: http://www.onvif.org/ver20/imaging/wsdl
//gsoap timg schema elementForm: qualified
//gsoap timg schema attributeForm: unqualified

//gsoap tse service name: Search
//gsoap tse service namespace: http://www.onvif.org/ver10/search/wsdl
//gsoap tse schema namespace: http://www.onvif.org/ver10/search/wsdl
//gsoap tse schema elementForm: qualified
//gsoap tse schema attributeForm: unqualified

//gsoap trp service name: Replay
//gsoap trp service namespace: http://www.onvif.org/ver10/replay/wsdl
//gsoap trp schema namespace: http://www.onvif.org/ver10/replay/wsdl
//gsoap trp schema elementForm: qualified
//gsoap trp schema attributeForm: unqualified

//gsoap tev service name: Events
//gsoap tev service namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev schema namespace: http://www.onvif.org/ver10/events/wsdl
//gsoap tev schema elementForm: qualified
//gsoap tev schema attributeForm: unqualified

typedef char *xsd__anyURI;
typedef char *xsd__token;

/* ------------------------------------------------------------------ WS-* */

struct wsa5__EndpointReferenceType {
    char *Address 0;
    _XML __any;
};

struct _wsu__Timestamp {
    @char *wsu__Id 0;
    char *Created 0;
    char *Expires 0;
};

struct _wsse__Password {
    char *__item;
    @char *Type 0;
};

struct wsse__EncodedString {
    char *__item;
    @char *EncodingType 0;
};

struct _wsse__UsernameToken {
    @char *wsu__Id 0;
    char *Username 1;
    struct _wsse__Password *Password 0;
    struct wsse__EncodedString *Nonce 0;
    char *wsu__Created 0;
};

struct _wsse__Security {
    struct _wsu__Timestamp *wsu__Timestamp 0;
    struct _wsse__UsernameToken *UsernameToken 0;
};

struct wsa__Relationship {
    char *__item;
    @char *RelationshipType 0;
};

struct SOAP_ENV__Header {
    mustUnderstand struct _wsse__Security *wsse__Security 0;
    char *wsa5__MessageID 0;
    struct wsa5__EndpointReferenceType *wsa5__ReplyTo 0;
    mustUnderstand char *wsa5__To 0;
    mustUnderstand char *wsa5__Action 0;
    // WS-Discovery (2004/08 addressing)
    char *wsa__MessageID 0;
    struct wsa__Relationship *wsa__RelatesTo 0;
    mustUnderstand char *wsa__To 0;
    mustUnderstand char *wsa__Action 0;
};

/* ------------------------------------------------------- common schema */

enum tt__CapabilityCategory {
    tt__CapabilityCategory__All, tt__CapabilityCategory__Analytics, tt__CapabilityCategory__Device,
    tt__CapabilityCategory__Events, tt__CapabilityCategory__Imaging, tt__CapabilityCategory__Media,
    tt__CapabilityCategory__PTZ
};
enum tt__NetworkProtocolType { tt__NetworkProtocolType__HTTP, tt__NetworkProtocolType__HTTPS, tt__NetworkProtocolType__RTSP };
enum tt__IPType { tt__IPType__IPv4, tt__IPType__IPv6 };
enum tt__Duplex { tt__Duplex__Full, tt__Duplex__Half };
enum tt__SetDateTimeType { tt__SetDateTimeType__Manual, tt__SetDateTimeType__NTP };
enum tt__FactoryDefaultType { tt__FactoryDefaultType__Hard, tt__FactoryDefaultType__Soft };
enum tt__StreamType { tt__StreamType__RTP_Unicast, tt__StreamType__RTP_Multicast };
enum tt__TransportProtocol { tt__TransportProtocol__UDP, tt__TransportProtocol__TCP, tt__TransportProtocol__RTSP, tt__TransportProtocol__HTTP };

struct tt__AnalyticsCapabilities { char *XAddr 1; bool RuleSupport; bool AnalyticsModuleSupport; };
struct tt__NetworkCapabilities { bool *IPFilter 0; bool *ZeroConfiguration 0; bool *IPVersion6 0; bool *DynDNS 0; };
struct tt__SystemCapabilitiesExtension { bool *HttpFirmwareUpgrade 0; };
struct tt__SystemCapabilities {
    bool DiscoveryResolve; bool DiscoveryBye; bool RemoteDiscovery; bool SystemBackup; bool SystemLogging;
    bool FirmwareUpgrade;
    struct tt__SystemCapabilitiesExtension *Extension 0;
};
struct tt__IOCapabilities { int *InputConnectors 0; int *RelayOutputs 0; };
struct tt__SecurityCapabilitiesExtension { bool TLS1_x002e0; };
struct tt__SecurityCapabilities {
    bool TLS1_x002e1; bool TLS1_x002e2;
    struct tt__SecurityCapabilitiesExtension *Extension 0;
};
struct tt__DeviceCapabilities {
    char *XAddr 1;
    struct tt__NetworkCapabilities *Network 0;
    struct tt__SystemCapabilities *System 0;
    struct tt__IOCapabilities *IO 0;
    struct tt__SecurityCapabilities *Security 0;
};
struct tt__EventCapabilities {
    char *XAddr 1; bool WSSubscriptionPolicySupport; bool WSPullPointSupport;
    bool WSPausableSubscriptionManagerInterfaceSupport;
};
struct tt__ImagingCapabilities { char *XAddr 1; };
struct tt__RealTimeStreamingCapabilities { bool *RTPMulticast 0; bool *RTP_USCORETCP 0; bool *RTP_USCORERTSP_USCORETCP 0; };
struct tt__MediaCapabilities { char *XAddr 1; struct tt__RealTimeStreamingCapabilities *StreamingCapabilities 0; };
struct tt__PTZCapabilities { char *XAddr 1; };
struct tt__DeviceIOCapabilities { char *XAddr 1; int VideoSources; int VideoOutputs; int AudioSources; int AudioOutputs; int RelayOutputs; };
struct tt__SearchCapabilities { char *XAddr 1; bool MetadataSearch; };
struct tt__CapabilitiesExtension {
    struct tt__DeviceIOCapabilities *DeviceIO 0;
    struct tt__SearchCapabilities *Search 0;
};
struct tt__Capabilities {
    struct tt__AnalyticsCapabilities *Analytics 0;
    struct tt__DeviceCapabilities *Device 0;
    struct tt__EventCapabilities *Events 0;
    struct tt__ImagingCapabilities *Imaging 0;
    struct tt__MediaCapabilities *Media 0;
    struct tt__PTZCapabilities *PTZ 0;
    struct tt__CapabilitiesExtension *Extension 0;
};

struct tt__TimeZone { char *TZ 1; };
struct tt__Time { int Hour; int Minute; int Second; };
struct tt__Date { int Year; int Month; int Day; };
struct tt__DateTime { struct tt__Time *Time 0; struct tt__Date *Date 0; };
struct tt__SystemDateTime {
    enum tt__SetDateTimeType DateTimeType;
    bool DaylightSavings;
    struct tt__TimeZone *TimeZone 0;
    struct tt__DateTime *UTCDateTime 0;
};

struct tt__NetworkProtocol {
    enum tt__NetworkProtocolType Name;
    bool Enabled;
    std::vector<int> Port 1;
};

struct tt__NetworkInterfaceInfo { char *Name 0; char *HwAddress 1; int *MTU 0; };
struct tt__NetworkInterfaceConnectionSetting { bool AutoNegotiation; int Speed; enum tt__Duplex Duplex; };
struct tt__NetworkInterfaceLink { struct tt__NetworkInterfaceConnectionSetting *AdminSettings 0; };
struct tt__PrefixedIPv4Address { char *Address 1; int PrefixLength; };
struct tt__IPv4Configuration {
    std::vector<struct tt__PrefixedIPv4Address *> Manual 0;
    struct tt__PrefixedIPv4Address *LinkLocal 0;
    struct tt__PrefixedIPv4Address *FromDHCP 0;
    bool DHCP;
};
struct tt__IPv4NetworkInterface { bool Enabled; struct tt__IPv4Configuration *Config 0; };
struct tt__NetworkInterface {
    @char *token 1;
    bool Enabled;
    struct tt__NetworkInterfaceInfo *Info 0;
    struct tt__NetworkInterfaceLink *Link 0;
    struct tt__IPv4NetworkInterface *IPv4 0;
};
struct tt__IPv4NetworkInterfaceSetConfiguration {
    bool *Enabled 0;
    std::vector<struct tt__PrefixedIPv4Address *> Manual 0;
    bool *DHCP 0;
};
struct tt__NetworkInterfaceSetConfiguration {
    bool *Enabled 0;
    struct tt__NetworkInterfaceConnectionSetting *Link 0;
    int *MTU 0;
    struct tt__IPv4NetworkInterfaceSetConfiguration *IPv4 0;
};

struct tt__IPAddress { enum tt__IPType Type; char *IPv4Address 0; char *IPv6Address 0; };
struct tt__DNSInformation {
    bool FromDHCP;
    std::vector<char *> SearchDomain 0;
    std::vector<struct tt__IPAddress *> DNSFromDHCP 0;
    std::vector<struct tt__IPAddress *> DNSManual 0;
};
struct tt__HostnameInformation { bool FromDHCP; char *Name 0; };
struct tt__NetworkGateway { std::vector<char *> IPv4Address 0; std::vector<char *> IPv6Address 0; };

struct tt__VideoSourceConfiguration { @char *token 1; char *Name 0; int UseCount 0; char *SourceToken 0; };
struct tt__Vector2D { @float x 1; @float y 1; @char *space 0; };
struct tt__Vector1D { @float x 1; @char *space 0; };
struct tt__PTZVector { struct tt__Vector2D *PanTilt 0; struct tt__Vector1D *Zoom 0; };
struct tt__PTZSpeed { struct tt__Vector2D *PanTilt 0; struct tt__Vector1D *Zoom 0; };
struct tt__PTZConfiguration {
    @char *token 1; char *Name 0; int UseCount 0; char *NodeToken 0;
    struct tt__PTZSpeed *DefaultPTZSpeed 0;
};
struct tt__Profile {
    @char *token 1;
    @bool *fixed 0;
    char *Name 0;
    struct tt__VideoSourceConfiguration *VideoSourceConfiguration 0;
    struct tt__PTZConfiguration *PTZConfiguration 0;
};
struct tt__Transport { enum tt__TransportProtocol Protocol; struct tt__Transport *Tunnel 0; };
struct tt__StreamSetup { enum tt__StreamType Stream; struct tt__Transport *Transport 1; };
struct tt__MediaUri { char *Uri 0; bool InvalidAfterConnect 0; bool InvalidAfterReboot 0; xsd__duration Timeout 0; };

/* ------------------------------------------------------------- device */

struct _tds__GetCapabilities { std::vector<enum tt__CapabilityCategory> Category 0; };
struct _tds__GetCapabilitiesResponse { struct tt__Capabilities *Capabilities 1; };

struct tds__Service {
    char *Namespace 1;
    char *XAddr 1;
    _XML Capabilities 0;
};
struct _tds__GetServices { bool IncludeCapability; };
struct _tds__GetServicesResponse { std::vector<struct tds__Service *> Service 1; };

struct _tds__GetServiceCapabilities { };
struct _tds__GetServiceCapabilitiesResponse { _XML Capabilities 0; };

struct _tds__GetSystemDateAndTime { };
struct _tds__GetSystemDateAndTimeResponse { struct tt__SystemDateTime *SystemDateAndTime 1; };

struct _tds__GetDeviceInformation { };
struct _tds__GetDeviceInformationResponse {
    char *Manufacturer 0; char *Model 0; char *FirmwareVersion 0; char *SerialNumber 0; char *HardwareId 0;
};

struct _tds__GetNetworkProtocols { };
struct _tds__GetNetworkProtocolsResponse { std::vector<struct tt__NetworkProtocol *> NetworkProtocols 0; };
struct _tds__SetNetworkProtocols { std::vector<struct tt__NetworkProtocol *> NetworkProtocols 1; };
struct _tds__SetNetworkProtocolsResponse { };

struct _tds__GetNetworkInterfaces { };
struct _tds__GetNetworkInterfacesResponse { std::vector<struct tt__NetworkInterface *> NetworkInterfaces 0; };
struct _tds__SetNetworkInterfaces {
    char *InterfaceToken 1;
    struct tt__NetworkInterfaceSetConfiguration *NetworkInterface 1;
};
struct _tds__SetNetworkInterfacesResponse { bool RebootNeeded 0; };

struct _tds__GetDNS { };
struct _tds__GetDNSResponse { struct tt__DNSInformation *DNSInformation 1; };
struct _tds__GetHostname { };
struct _tds__GetHostnameResponse { struct tt__HostnameInformation *HostnameInformation 1; };
struct _tds__GetNetworkDefaultGateway { };
struct _tds__GetNetworkDefaultGatewayResponse { struct tt__NetworkGateway *NetworkGateway 1; };
struct _tds__SetNetworkDefaultGateway { std::vector<char *> IPv4Address 0; std::vector<char *> IPv6Address 0; };
struct _tds__SetNetworkDefaultGatewayResponse { };

struct _tds__SystemReboot { };
struct _tds__SystemRebootResponse { char *Message 0; };
struct _tds__SetSystemFactoryDefault { enum tt__FactoryDefaultType FactoryDefault; };
struct _tds__SetSystemFactoryDefaultResponse { };
struct _tds__StartFirmwareUpgrade { };
struct _tds__StartFirmwareUpgradeResponse { char *UploadUri 0; xsd__duration UploadDelay 0; xsd__duration ExpectedDownTime 0; };

//gsoap tds service method-action: GetCapabilities http://www.onvif.org/ver10/device/wsdl/GetCapabilities
int __tds__GetCapabilities(struct _tds__GetCapabilities *tds__GetCapabilities, struct _tds__GetCapabilitiesResponse *tds__GetCapabilitiesResponse);
//gsoap tds service method-action: GetServices http://www.onvif.org/ver10/device/wsdl/GetServices
int __tds__GetServices(struct _tds__GetServices *tds__GetServices, struct _tds__GetServicesResponse *tds__GetServicesResponse);
//gsoap tds service method-action: GetServiceCapabilities http://www.onvif.org/ver10/device/wsdl/GetServiceCapabilities
int __tds__GetServiceCapabilities(struct _tds__GetServiceCapabilities *tds__GetServiceCapabilities, struct _tds__GetServiceCapabilitiesResponse *tds__GetServiceCapabilitiesResponse);
//gsoap tds service method-action: GetSystemDateAndTime http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime
int __tds__GetSystemDateAndTime(struct _tds__GetSystemDateAndTime *tds__GetSystemDateAndTime, struct _tds__GetSystemDateAndTimeResponse *tds__GetSystemDateAndTimeResponse);
//gsoap tds service method-action: GetDeviceInformation http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation
int __tds__GetDeviceInformation(struct _tds__GetDeviceInformation *tds__GetDeviceInformation, struct _tds__GetDeviceInformationResponse *tds__GetDeviceInformationResponse);
//gsoap tds service method-action: GetNetworkProtocols http://www.onvif.org/ver10/device/wsdl/GetNetworkProtocols
int __tds__GetNetworkProtocols(struct _tds__GetNetworkProtocols *tds__GetNetworkProtocols, struct _tds__GetNetworkProtocolsResponse *tds__GetNetworkProtocolsResponse);
//gsoap tds service method-action: SetNetworkProtocols http://www.onvif.org/ver10/device/wsdl/SetNetworkProtocols
int __tds__SetNetworkProtocols(struct _tds__SetNetworkProtocols *tds__SetNetworkProtocols, struct _tds__SetNetworkProtocolsResponse *tds__SetNetworkProtocolsResponse);
//gsoap tds service method-action: GetNetworkInterfaces http://www.onvif.org/ver10/device/wsdl/GetNetworkInterfaces
int __tds__GetNetworkInterfaces(struct _tds__GetNetworkInterfaces *tds__GetNetworkInterfaces, struct _tds__GetNetworkInterfacesResponse *tds__GetNetworkInterfacesResponse);
//gsoap tds service method-action: SetNetworkInterfaces http://www.onvif.org/ver10/device/wsdl/SetNetworkInterfaces
int __tds__SetNetworkInterfaces(struct _tds__SetNetworkInterfaces *tds__SetNetworkInterfaces, struct _tds__SetNetworkInterfacesResponse *tds__SetNetworkInterfacesResponse);
//gsoap tds service method-action: GetDNS http://www.onvif.org/ver10/device/wsdl/GetDNS
int __tds__GetDNS(struct _tds__GetDNS *tds__GetDNS, struct _tds__GetDNSResponse *tds__GetDNSResponse);
//gsoap tds service method-action: GetHostname http://www.onvif.org/ver10/device/wsdl/GetHostname
int __tds__GetHostname(struct _tds__GetHostname *tds__GetHostname, struct _tds__GetHostnameResponse *tds__GetHostnameResponse);
//gsoap tds service method-action: GetNetworkDefaultGateway http://www.onvif.org/ver10/device/wsdl/GetNetworkDefaultGateway
int __tds__GetNetworkDefaultGateway(struct _tds__GetNetworkDefaultGateway *tds__GetNetworkDefaultGateway, struct _tds__GetNetworkDefaultGatewayResponse *tds__GetNetworkDefaultGatewayResponse);
//gsoap tds service method-action: SetNetworkDefaultGateway http://www.onvif.org/ver10/device/wsdl/SetNetworkDefaultGateway
int __tds__SetNetworkDefaultGateway(struct _tds__SetNetworkDefaultGateway *tds__SetNetworkDefaultGateway, struct _tds__SetNetworkDefaultGatewayResponse *tds__SetNetworkDefaultGatewayResponse);
//gsoap tds service method-action: SystemReboot http://www.onvif.org/ver10/device/wsdl/SystemReboot
int __tds__SystemReboot(struct _tds__SystemReboot *tds__SystemReboot, struct _tds__SystemRebootResponse *tds__SystemRebootResponse);
//gsoap tds service method-action: SetSystemFactoryDefault http://www.onvif.org/ver10/device/wsdl/SetSystemFactoryDefault
int __tds__SetSystemFactoryDefault(struct _tds__SetSystemFactoryDefault *tds__SetSystemFactoryDefault, struct _tds__SetSystemFactoryDefaultResponse *tds__SetSystemFactoryDefaultResponse);
//gsoap tds service method-action: StartFirmwareUpgrade http://www.onvif.org/ver10/device/wsdl/StartFirmwareUpgrade
int __tds__StartFirmwareUpgrade(struct _tds__StartFirmwareUpgrade *tds__StartFirmwareUpgrade, struct _tds__StartFirmwareUpgradeResponse *tds__StartFirmwareUpgradeResponse);

/* -------------------------------------------------------------- media */

struct trt__Capabilities { @bool *OSD 0; };
struct _trt__GetServiceCapabilities { };
struct _trt__GetServiceCapabilitiesResponse { struct trt__Capabilities *Capabilities 1; };
struct _trt__GetProfiles { };
struct _trt__GetProfilesResponse { std::vector<struct tt__Profile *> Profiles 0; };
struct _trt__GetStreamUri { struct tt__StreamSetup *StreamSetup 1; char *ProfileToken 1; };
struct _trt__GetStreamUriResponse { struct tt__MediaUri *MediaUri 1; };
struct _trt__GetSnapshotUri { char *ProfileToken 1; };
struct _trt__GetSnapshotUriResponse { struct tt__MediaUri *MediaUri 1; };

//gsoap trt service method-action: GetServiceCapabilities http://www.onvif.org/ver10/media/wsdl/GetServiceCapabilities
int __trt__GetServiceCapabilities(struct _trt__GetServiceCapabilities *trt__GetServiceCapabilities, struct _trt__GetServiceCapabilitiesResponse *trt__GetServiceCapabilitiesResponse);
//gsoap trt service method-action: GetProfiles http://www.onvif.org/ver10/media/wsdl/GetProfiles
int __trt__GetProfiles(struct _trt__GetProfiles *trt__GetProfiles, struct _trt__GetProfilesResponse *trt__GetProfilesResponse);
//gsoap trt service method-action: GetStreamUri http://www.onvif.org/ver10/media/wsdl/GetStreamUri
int __trt__GetStreamUri(struct _trt__GetStreamUri *trt__GetStreamUri, struct _trt__GetStreamUriResponse *trt__GetStreamUriResponse);
//gsoap trt service method-action: GetSnapshotUri http://www.onvif.org/ver10/media/wsdl/GetSnapshotUri
int __trt__GetSnapshotUri(struct _trt__GetSnapshotUri *trt__GetSnapshotUri, struct _trt__GetSnapshotUriResponse *trt__GetSnapshotUriResponse);

/* ------------------------------------------------------------- media2 */

struct tr2__Capabilities2 { @bool *OSD 0; @bool *Mask 0; };
struct tr2__ConfigurationRef { char *Type 1; char *Token 0; };
struct tr2__ConfigurationSet {
    struct tt__VideoSourceConfiguration *VideoSource 0;
    struct tt__PTZConfiguration *PTZ 0;
};
struct tr2__MediaProfile {
    @char *token 1;
    @bool *fixed 0;
    char *Name 0;
    struct tr2__ConfigurationSet *Configurations 0;
};
struct _tr2__GetServiceCapabilities { };
struct _tr2__GetServiceCapabilitiesResponse { struct tr2__Capabilities2 *Capabilities 1; };
struct _tr2__GetProfiles { char *Token 0; std::vector<char *> Type 0; };
struct _tr2__GetProfilesResponse { std::vector<struct tr2__MediaProfile *> Profiles 0; };
struct _tr2__GetStreamUri { char *Protocol 1; char *ProfileToken 1; };
struct _tr2__GetStreamUriResponse { char *Uri 1; };
struct _tr2__GetSnapshotUri { char *ProfileToken 1; };
struct _tr2__GetSnapshotUriResponse { char *Uri 1; };

//gsoap tr2 service method-action: GetServiceCapabilities http://www.onvif.org/ver20/media/wsdl/GetServiceCapabilities
int __tr2__GetServiceCapabilities(struct _tr2__GetServiceCapabilities *tr2__GetServiceCapabilities, struct _tr2__GetServiceCapabilitiesResponse *tr2__GetServiceCapabilitiesResponse);
//gsoap tr2 service method-action: GetProfiles http://www.onvif.org/ver20/media/wsdl/GetProfiles
int __tr2__GetProfiles(struct _tr2__GetProfiles *tr2__GetProfiles, struct _tr2__GetProfilesResponse *tr2__GetProfilesResponse);
//gsoap tr2 service method-action: GetStreamUri http://www.onvif.org/ver20/media/wsdl/GetStreamUri
int __tr2__GetStreamUri(struct _tr2__GetStreamUri *tr2__GetStreamUri, struct _tr2__GetStreamUriResponse *tr2__GetStreamUriResponse);
//gsoap tr2 service method-action: GetSnapshotUri http://www.onvif.org/ver20/media/wsdl/GetSnapshotUri
int __tr2__GetSnapshotUri(struct _tr2__GetSnapshotUri *tr2__GetSnapshotUri, struct _tr2__GetSnapshotUriResponse *tr2__GetSnapshotUriResponse);

/* ------------------------------------------------------------- events */

struct tev__Capabilities {
    @bool *WSSubscriptionPolicySupport 0;
    @bool *WSPullPointSupport 0;
    @bool *WSPausableSubscriptionManagerInterfaceSupport 0;
};
struct _tev__GetServiceCapabilities { };
struct _tev__GetServiceCapabilitiesResponse { struct tev__Capabilities *Capabilities 1; };

//gsoap tev service method-action: GetServiceCapabilities http://www.onvif.org/ver10/events/wsdl/EventPortType/GetServiceCapabilitiesRequest
int __tev__GetServiceCapabilities(struct _tev__GetServiceCapabilities *tev__GetServiceCapabilities, struct _tev__GetServiceCapabilitiesResponse *tev__GetServiceCapabilitiesResponse);

/* ------------------------------------------------- WS-BaseNotification */

struct wsnt__TopicExpressionType {
    char *__item;
    @char *Dialect 1;
};
struct _wsnt__NotificationMessageHolderType_Message {
    _XML __any;
};
struct wsnt__NotificationMessageHolderType {
    struct wsa5__EndpointReferenceType *SubscriptionReference 0;
    struct wsnt__TopicExpressionType *Topic 0;
    struct wsa5__EndpointReferenceType *ProducerReference 0;
    struct _wsnt__NotificationMessageHolderType_Message Message 1;
};

struct _wsnt__Subscribe {
    struct wsa5__EndpointReferenceType ConsumerReference 1;
    char *InitialTerminationTime 0;
};
struct _wsnt__SubscribeResponse {
    struct wsa5__EndpointReferenceType SubscriptionReference 1;
};
struct _wsnt__Renew { char *TerminationTime 1; };
struct _wsnt__RenewResponse { char *TerminationTime 0; };
struct _wsnt__Unsubscribe { };
struct _wsnt__UnsubscribeResponse { };

//gsoap wsnt service method-action: Subscribe http://docs.oasis-open.org/wsn/bw-2/NotificationProducer/SubscribeRequest
int __wsnt__Subscribe(struct _wsnt__Subscribe *wsnt__Subscribe, struct _wsnt__SubscribeResponse *wsnt__SubscribeResponse);
//gsoap wsnt service method-action: Renew http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest
int __wsnt__Renew(struct _wsnt__Renew *wsnt__Renew, struct _wsnt__RenewResponse *wsnt__RenewResponse);
//gsoap wsnt service method-action: Unsubscribe http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest
int __wsnt__Unsubscribe(struct _wsnt__Unsubscribe *wsnt__Unsubscribe, struct _wsnt__UnsubscribeResponse *wsnt__UnsubscribeResponse);

struct _tev__CreatePullPointSubscription { };
struct _tev__CreatePullPointSubscriptionResponse {
    struct wsa5__EndpointReferenceType SubscriptionReference 1;
};
struct _tev__SetSynchronizationPoint { };
struct _tev__SetSynchronizationPointResponse { };
struct _tev__PullMessages {
    xsd__duration Timeout 1;
    int MessageLimit 1;
};
struct _tev__PullMessagesResponse {
    std::vector<struct wsnt__NotificationMessageHolderType *> wsnt__NotificationMessage 0;
};

//gsoap tev service method-action: CreatePullPointSubscription http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest
int __tev__CreatePullPointSubscription(struct _tev__CreatePullPointSubscription *tev__CreatePullPointSubscription, struct _tev__CreatePullPointSubscriptionResponse *tev__CreatePullPointSubscriptionResponse);
//gsoap tev service method-action: SetSynchronizationPoint http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/SetSynchronizationPointRequest
int __tev__SetSynchronizationPoint(struct _tev__SetSynchronizationPoint *tev__SetSynchronizationPoint, struct _tev__SetSynchronizationPointResponse *tev__SetSynchronizationPointResponse);
//gsoap tev service method-action: PullMessages http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest
int __tev__PullMessages(struct _tev__PullMessages *tev__PullMessages, struct _tev__PullMessagesResponse *tev__PullMessagesResponse);

/* -------------------------------------------------------- WS-Discovery */

struct wsa__EndpointReferenceType {
    char *Address 1;
};
struct wsdd__ScopesType {
    char *__item;
    @char *MatchBy 0;
};
struct wsdd__ProbeType {
    char *Types 0;
    struct wsdd__ScopesType *Scopes 0;
};
struct wsdd__ProbeMatchType {
    struct wsa__EndpointReferenceType wsa__EndpointReference 1;
    char *Types 0;
    struct wsdd__ScopesType *Scopes 0;
    char *XAddrs 0;
    unsigned int MetadataVersion 1;
};
struct wsdd__ProbeMatchesType {
    std::vector<struct wsdd__ProbeMatchType *> ProbeMatch 0;
};

//gsoap wsdd service method-action: Probe http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe
int __wsdd__Probe(struct wsdd__ProbeType *wsdd__Probe, void);
//gsoap wsdd service method-action: ProbeMatches http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches
int __wsdd__ProbeMatches(struct wsdd__ProbeMatchesType *wsdd__ProbeMatches, void);

/* ----------------------------------------------------------------- PTZ */

struct tt__PTZPreset { @char *token 0; char *Name 0; };
struct tt__PTZNode { @char *token 1; char *Name 0; int MaximumNumberOfPresets 1; };

struct _tptz__ContinuousMove { char *ProfileToken 1; struct tt__PTZSpeed *Velocity 1; };
struct _tptz__ContinuousMoveResponse { };
struct _tptz__RelativeMove { char *ProfileToken 1; struct tt__PTZVector *Translation 1; };
struct _tptz__RelativeMoveResponse { };
struct _tptz__Stop { char *ProfileToken 1; bool *PanTilt 0; bool *Zoom 0; };
struct _tptz__StopResponse { };
struct _tptz__GetPresets { char *ProfileToken 1; };
struct _tptz__GetPresetsResponse { std::vector<struct tt__PTZPreset *> Preset 0; };
struct _tptz__SetPreset { char *ProfileToken 1; char *PresetName 0; char *PresetToken 0; };
struct _tptz__SetPresetResponse { char *PresetToken 1; };
struct _tptz__RemovePreset { char *ProfileToken 1; char *PresetToken 1; };
struct _tptz__RemovePresetResponse { };
struct _tptz__GotoPreset { char *ProfileToken 1; char *PresetToken 1; struct tt__PTZSpeed *Speed 0; };
struct _tptz__GotoPresetResponse { };
struct _tptz__GotoHomePosition { char *ProfileToken 1; struct tt__PTZSpeed *Speed 0; };
struct _tptz__GotoHomePositionResponse { };
struct _tptz__GetConfiguration { char *PTZConfigurationToken 1; };
struct _tptz__GetConfigurationResponse { struct tt__PTZConfiguration *PTZConfiguration 1; };
struct _tptz__GetNodes { };
struct _tptz__GetNodesResponse { std::vector<struct tt__PTZNode *> PTZNode 0; };

//gsoap tptz service method-action: ContinuousMove http://www.onvif.org/ver20/ptz/wsdl/ContinuousMove
int __tptz__ContinuousMove(struct _tptz__ContinuousMove *tptz__ContinuousMove, struct _tptz__ContinuousMoveResponse *tptz__ContinuousMoveResponse);
//gsoap tptz service method-action: RelativeMove http://www.onvif.org/ver20/ptz/wsdl/RelativeMove
int __tptz__RelativeMove(struct _tptz__RelativeMove *tptz__RelativeMove, struct _tptz__RelativeMoveResponse *tptz__RelativeMoveResponse);
//gsoap tptz service method-action: Stop http://www.onvif.org/ver20/ptz/wsdl/Stop
int __tptz__Stop(struct _tptz__Stop *tptz__Stop, struct _tptz__StopResponse *tptz__StopResponse);
//gsoap tptz service method-action: GetPresets http://www.onvif.org/ver20/ptz/wsdl/GetPresets
int __tptz__GetPresets(struct _tptz__GetPresets *tptz__GetPresets, struct _tptz__GetPresetsResponse *tptz__GetPresetsResponse);
//gsoap tptz service method-action: SetPreset http://www.onvif.org/ver20/ptz/wsdl/SetPreset
int __tptz__SetPreset(struct _tptz__SetPreset *tptz__SetPreset, struct _tptz__SetPresetResponse *tptz__SetPresetResponse);
//gsoap tptz service method-action: RemovePreset http://www.onvif.org/ver20/ptz/wsdl/RemovePreset
int __tptz__RemovePreset(struct _tptz__RemovePreset *tptz__RemovePreset, struct _tptz__RemovePresetResponse *tptz__RemovePresetResponse);
//gsoap tptz service method-action: GotoPreset http://www.onvif.org/ver20/ptz/wsdl/GotoPreset
int __tptz__GotoPreset(struct _tptz__GotoPreset *tptz__GotoPreset, struct _tptz__GotoPresetResponse *tptz__GotoPresetResponse);
//gsoap tptz service method-action: GotoHomePosition http://www.onvif.org/ver20/ptz/wsdl/GotoHomePosition
int __tptz__GotoHomePosition(struct _tptz__GotoHomePosition *tptz__GotoHomePosition, struct _tptz__GotoHomePositionResponse *tptz__GotoHomePositionResponse);
//gsoap tptz service method-action: GetConfiguration http://www.onvif.org/ver20/ptz/wsdl/GetConfiguration
int __tptz__GetConfiguration(struct _tptz__GetConfiguration *tptz__GetConfiguration, struct _tptz__GetConfigurationResponse *tptz__GetConfigurationResponse);
//gsoap tptz service method-action: GetNodes http://www.onvif.org/ver20/ptz/wsdl/GetNodes
int __tptz__GetNodes(struct _tptz__GetNodes *tptz__GetNodes, struct _tptz__GetNodesResponse *tptz__GetNodesResponse);

/* ------------------------------------------- imaging, search and replay */

struct tt__ContinuousFocus { float Speed 1; };
struct tt__FocusMove { struct tt__ContinuousFocus *Continuous 0; };
struct _timg__Move { char *VideoSourceToken 1; struct tt__FocusMove *Focus 1; };
struct _timg__MoveResponse { };
struct _timg__Stop { char *VideoSourceToken 1; };
struct _timg__StopResponse { };

//gsoap timg service method-action: Move http://www.onvif.org/ver20/imaging/wsdl/Move
int __timg__Move(struct _timg__Move *timg__Move, struct _timg__MoveResponse *timg__MoveResponse);
//gsoap timg service method-action: Stop http://www.onvif.org/ver20/imaging/wsdl/FocusStop
int __timg__Stop(struct _timg__Stop *timg__Stop, struct _timg__StopResponse *timg__StopResponse);

struct tt__SearchScope { };
enum tt__SearchState { tt__SearchState__Queued, tt__SearchState__Searching, tt__SearchState__Completed, tt__SearchState__Unknown };
// Only the source's identifier is read: the channel a recording is of.
struct tt__RecordingSourceInformation { char *SourceId 0; };
// The first and last recorded moments are xsd:dateTime, read into UTC
// seconds whatever offset the device writes them with.
struct tt__RecordingInformation {
    char *RecordingToken 1;
    struct tt__RecordingSourceInformation *Source 0;
    time_t *EarliestRecording 0;
    time_t *LatestRecording 0;
};
struct tt__FindRecordingResultList {
    enum tt__SearchState SearchState 1;
    std::vector<struct tt__RecordingInformation *> RecordingInformation 0;
};
struct _tse__FindRecordings { struct tt__SearchScope *Scope 1; int *MaxMatches 0; xsd__duration KeepAliveTime 1; };
struct _tse__FindRecordingsResponse { char *SearchToken 1; };
struct _tse__GetRecordingSearchResults { char *SearchToken 1; int *MinResults 0; int *MaxResults 0; xsd__duration *WaitTime 0; };
struct _tse__GetRecordingSearchResultsResponse { struct tt__FindRecordingResultList *ResultList 1; };
struct _tse__EndSearch { char *SearchToken 1; };
struct _tse__EndSearchResponse { time_t *Endpoint 0; };

//gsoap tse service method-action: FindRecordings http://www.onvif.org/ver10/search/wsdl/FindRecordings
int __tse__FindRecordings(struct _tse__FindRecordings *tse__FindRecordings, struct _tse__FindRecordingsResponse *tse__FindRecordingsResponse);
//gsoap tse service method-action: GetRecordingSearchResults http://www.onvif.org/ver10/search/wsdl/GetRecordingSearchResults
int __tse__GetRecordingSearchResults(struct _tse__GetRecordingSearchResults *tse__GetRecordingSearchResults, struct _tse__GetRecordingSearchResultsResponse *tse__GetRecordingSearchResultsResponse);
//gsoap tse service method-action: EndSearch http://www.onvif.org/ver10/search/wsdl/EndSearch
int __tse__EndSearch(struct _tse__EndSearch *tse__EndSearch, struct _tse__EndSearchResponse *tse__EndSearchResponse);

struct _trp__GetReplayUri { struct tt__StreamSetup *StreamSetup 1; char *RecordingToken 1; };
struct _trp__GetReplayUriResponse { char *Uri 1; };

//gsoap trp service method-action: GetReplayUri http://www.onvif.org/ver10/replay/wsdl/GetReplayUri
int __trp__GetReplayUri(struct _trp__GetReplayUri *trp__GetReplayUri, struct _trp__GetReplayUriResponse *trp__GetReplayUriResponse);

/* ----------------------------------------------------------------- OSD */

enum tt__OSDType { tt__OSDType__Text, tt__OSDType__Image, tt__OSDType__Extended };
struct tt__OSDReference { char *__item; };
struct tt__Vector { @float *x 0; @float *y 0; };
struct tt__Color { @float X 1; @float Y 1; @float Z 1; @char *Colorspace 0; };
struct tt__OSDColor { struct tt__Color *Color 1; @int *Transparent 0; };
struct tt__OSDPosConfiguration { char *Type 1; struct tt__Vector *Pos 0; };
struct tt__OSDTextConfiguration {
    char *Type 1;
    char *DateFormat 0;
    char *TimeFormat 0;
    int *FontSize 0;
    struct tt__OSDColor *FontColor 0;
    struct tt__OSDColor *BackgroundColor 0;
    char *PlainText 0;
};
struct tt__OSDConfiguration {
    @char *token 1;
    struct tt__OSDReference *VideoSourceConfigurationToken 1;
    enum tt__OSDType Type 1;
    struct tt__OSDPosConfiguration *Position 1;
    struct tt__OSDTextConfiguration *TextString 0;
};
struct _trt__GetOSDs { char *ConfigurationToken 0; };
struct _trt__GetOSDsResponse { std::vector<struct tt__OSDConfiguration *> OSDs 0; };
struct _trt__GetOSD { char *OSDToken 1; };
struct _trt__GetOSDResponse { struct tt__OSDConfiguration *OSD 1; };
struct _trt__SetOSD { struct tt__OSDConfiguration *OSD 1; };
struct _trt__SetOSDResponse { };
struct _trt__CreateOSD { struct tt__OSDConfiguration *OSD 1; };
struct _trt__CreateOSDResponse { char *OSDToken 1; };
struct _trt__DeleteOSD { char *OSDToken 1; };
struct _trt__DeleteOSDResponse { };

//gsoap trt service method-action: GetOSDs http://www.onvif.org/ver10/media/wsdl/GetOSDs
int __trt__GetOSDs(struct _trt__GetOSDs *trt__GetOSDs, struct _trt__GetOSDsResponse *trt__GetOSDsResponse);
//gsoap trt service method-action: GetOSD http://www.onvif.org/ver10/media/wsdl/GetOSD
int __trt__GetOSD(struct _trt__GetOSD *trt__GetOSD, struct _trt__GetOSDResponse *trt__GetOSDResponse);
//gsoap trt service method-action: SetOSD http://www.onvif.org/ver10/media/wsdl/SetOSD
int __trt__SetOSD(struct _trt__SetOSD *trt__SetOSD, struct _trt__SetOSDResponse *trt__SetOSDResponse);
//gsoap trt service method-action: CreateOSD http://www.onvif.org/ver10/media/wsdl/CreateOSD
int __trt__CreateOSD(struct _trt__CreateOSD *trt__CreateOSD, struct _trt__CreateOSDResponse *trt__CreateOSDResponse);
//gsoap trt service method-action: DeleteOSD http://www.onvif.org/ver10/media/wsdl/DeleteOSD
int __trt__DeleteOSD(struct _trt__DeleteOSD *trt__DeleteOSD, struct _trt__DeleteOSDResponse *trt__DeleteOSDResponse);

/* --------------------------------------------------------- preset tours */

struct tt__PTZPresetTourPresetDetail { char *PresetToken 0; bool *Home 0; };
struct tt__PTZPresetTourSpot {
    struct tt__PTZPresetTourPresetDetail *PresetDetail 1;
    struct tt__PTZSpeed *Speed 0;
    xsd__duration *StayTime 0;
};
struct tt__PTZPresetTourStatus { char *State 1; };
struct tt__PTZPresetTourStartingCondition { };
struct tt__PresetTour {
    @char *token 0;
    char *Name 0;
    struct tt__PTZPresetTourStatus *Status 1;
    bool AutoStart 1;
    struct tt__PTZPresetTourStartingCondition *StartingCondition 1;
    std::vector<struct tt__PTZPresetTourSpot *> TourSpot 0;
};
enum tt__PTZPresetTourOperation { tt__PTZPresetTourOperation__Start, tt__PTZPresetTourOperation__Stop,
                                  tt__PTZPresetTourOperation__Pause, tt__PTZPresetTourOperation__Extended };

struct _tptz__GetPresetTours { char *ProfileToken 1; };
struct _tptz__GetPresetToursResponse { std::vector<struct tt__PresetTour *> PresetTour 0; };
struct _tptz__CreatePresetTour { char *ProfileToken 1; };
struct _tptz__CreatePresetTourResponse { char *PresetTourToken 1; };
struct _tptz__ModifyPresetTour { char *ProfileToken 1; struct tt__PresetTour *PresetTour 1; };
struct _tptz__ModifyPresetTourResponse { };
struct _tptz__OperatePresetTour { char *ProfileToken 1; char *PresetTourToken 1; enum tt__PTZPresetTourOperation Operation 1; };
struct _tptz__OperatePresetTourResponse { };
struct _tptz__RemovePresetTour { char *ProfileToken 1; char *PresetTourToken 1; };
struct _tptz__RemovePresetTourResponse { };

//gsoap tptz service method-action: GetPresetTours http://www.onvif.org/ver20/ptz/wsdl/GetPresetTours
int __tptz__GetPresetTours(struct _tptz__GetPresetTours *tptz__GetPresetTours, struct _tptz__GetPresetToursResponse *tptz__GetPresetToursResponse);
//gsoap tptz service method-action: CreatePresetTour http://www.onvif.org/ver20/ptz/wsdl/CreatePresetTour
int __tptz__CreatePresetTour(struct _tptz__CreatePresetTour *tptz__CreatePresetTour, struct _tptz__CreatePresetTourResponse *tptz__CreatePresetTourResponse);
//gsoap tptz service method-action: ModifyPresetTour http://www.onvif.org/ver20/ptz/wsdl/ModifyPresetTour
int __tptz__ModifyPresetTour(struct _tptz__ModifyPresetTour *tptz__ModifyPresetTour, struct _tptz__ModifyPresetTourResponse *tptz__ModifyPresetTourResponse);
//gsoap tptz service method-action: OperatePresetTour http://www.onvif.org/ver20/ptz/wsdl/OperatePresetTour
int __tptz__OperatePresetTour(struct _tptz__OperatePresetTour *tptz__OperatePresetTour, struct _tptz__OperatePresetTourResponse *tptz__OperatePresetTourResponse);
//gsoap tptz service method-action: RemovePresetTour http://www.onvif.org/ver20/ptz/wsdl/RemovePresetTour
int __tptz__RemovePresetTour(struct _tptz__RemovePresetTour *tptz__RemovePresetTour, struct _tptz__RemovePresetTourResponse *tptz__RemovePresetTourResponse);
