"""WS-Discovery face: answers Probe messages sent to 239.255.255.250:3702 with
one ProbeMatches message per configured device, sent back to the prober.

Configuration:
  interface   IPv4 address of the interface that joins the multicast group
  port        UDP port (3702)
  devices     [{"epr": "urn:uuid:...", "xaddrs": "...", "scopes": "...",
                "types": "dn:NetworkVideoTransmitter"}]
  repeat      how many times each answer is sent (1)
Commands: "probes" returns the received Probe messages.
"""
import socket
import struct
import threading
import uuid
import xml.etree.ElementTree as ET

from . import wire

SOAP = '{http://www.w3.org/2003/05/soap-envelope}'
WSA = '{http://schemas.xmlsoap.org/ws/2004/08/addressing}'
WSDD = '{http://schemas.xmlsoap.org/ws/2005/04/discovery}'

MATCHES = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
           'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
           'xmlns:wsdd="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
           'xmlns:dn="http://www.onvif.org/ver10/network/wsdl">'
           '<SOAP-ENV:Header><wsa:MessageID>urn:uuid:%(mid)s</wsa:MessageID>'
           '<wsa:RelatesTo>%(rel)s</wsa:RelatesTo>'
           '<wsa:To SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>'
           '<wsa:Action SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>'
           '</SOAP-ENV:Header><SOAP-ENV:Body><wsdd:ProbeMatches><wsdd:ProbeMatch>'
           '<wsa:EndpointReference><wsa:Address>%(epr)s</wsa:Address></wsa:EndpointReference>'
           '<wsdd:Types>%(types)s</wsdd:Types><wsdd:Scopes>%(scopes)s</wsdd:Scopes>'
           '<wsdd:XAddrs>%(xaddrs)s</wsdd:XAddrs><wsdd:MetadataVersion>1</wsdd:MetadataVersion>'
           '</wsdd:ProbeMatch></wsdd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>')


def esc(text):
    return str(text).replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


class Face:
    def __init__(self, host, config):
        self.config = config
        self.interface = config.get('interface', host)
        self.port = int(config.get('port', 3702))
        self.devices = config.get('devices', [])
        self.repeat = int(config.get('repeat', 1))
        self.probes = []
        self.lock = threading.Lock()
        self.sock = None

    def start(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(('0.0.0.0', self.port))
        mreq = struct.pack('4s4s', socket.inet_aton('239.255.255.250'), socket.inet_aton(self.interface))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
        self.sock = s
        wire.receive_in_thread(self.sock, self._datagram)
        return {'port': self.port}

    def _datagram(self, data, peer):
        try:
            root = ET.fromstring(data)
        except ET.ParseError:
            return
        if root.find(SOAP + 'Body/' + WSDD + 'Probe') is None:
            return
        with self.lock:
            self.probes.append({'from': peer[0], 'body': data.decode('utf-8', 'replace')})
        rel = root.findtext(SOAP + 'Header/' + WSA + 'MessageID', default='')
        for d in self.devices:
            msg = MATCHES % {'mid': uuid.uuid4(), 'rel': esc(rel), 'epr': esc(d.get('epr', '')),
                             'types': esc(d.get('types', 'dn:NetworkVideoTransmitter')),
                             'scopes': esc(d.get('scopes', '')), 'xaddrs': esc(d.get('xaddrs', ''))}
            for _ in range(self.repeat):
                self.sock.sendto(msg.encode(), peer)

    def command(self, msg):
        if msg.get('cmd') == 'probes':
            with self.lock:
                return {'probes': list(self.probes)}
        return {'error': 'unknown command'}

    def stop(self):
        if self.sock:
            self.sock.close()
