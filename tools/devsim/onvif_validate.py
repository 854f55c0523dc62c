#!/usr/bin/python3
"""Validates SOAP request bodies against the ONVIF schemas with xmllint.

Usage: onvif_validate.py ONVIF_DIR < bodies.json
  bodies.json: a JSON list of SOAP envelopes (texts).
Prints one JSON line: a list with, per body, {"ok": bool, "element": name,
"error": text}. The element inside the SOAP Body is validated against the
schema of its service, which the WSDL files hold in their types section; the
schema tree is copied once into a cache folder where the known libxml2
limits are worked around.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

WSDLS = {
    'http://www.onvif.org/ver10/device/wsdl': 'wsdl/ver10/device/wsdl/devicemgmt.wsdl',
    'http://www.onvif.org/ver10/media/wsdl': 'wsdl/ver10/media/wsdl/media.wsdl',
    'http://www.onvif.org/ver20/media/wsdl': 'wsdl/ver20/media/wsdl/media.wsdl',
    'http://www.onvif.org/ver10/events/wsdl': 'wsdl/ver10/events/wsdl/event.wsdl',
    'http://www.onvif.org/ver20/ptz/wsdl': 'wsdl/ver20/ptz/wsdl/ptz.wsdl',
    'http://www.onvif.org/ver20/imaging/wsdl': 'wsdl/ver20/imaging/wsdl/imaging.wsdl',
    'http://www.onvif.org/ver10/search/wsdl': 'wsdl/ver10/search.wsdl',
    'http://www.onvif.org/ver10/replay/wsdl': 'wsdl/ver10/replay.wsdl',
}
PLAIN_XSD = {
    'http://docs.oasis-open.org/wsn/b-2': 'standard/b-2.xsd',
    'http://schemas.xmlsoap.org/ws/2005/04/discovery': 'standard/ws-discovery.xsd',
}


def prepare(src):
    key = hashlib.sha1(os.path.abspath(src).encode()).hexdigest()[:10]
    dst = os.path.join(tempfile.gettempdir(), 'zez-onvif-schemas-%s-%d' % (key, os.getuid()))
    done = os.path.join(dst, '.ready')
    if os.path.exists(done):
        return dst
    tmp = dst + '.%d' % os.getpid()
    shutil.copytree(src, tmp)
    # libxml2 finds this content model non-deterministic (an optional list
    # followed by a wildcard of the same namespace); the wildcard only admits
    # future extensions, so it is narrowed to other namespaces.
    onvif_xsd = os.path.join(tmp, 'wsdl/ver10/schema/onvif.xsd')
    text = open(onvif_xsd, encoding='utf-8').read()
    text = re.sub(r'(<xs:complexType name="VideoSourceConfigurationOptionsExtension2">.*?)##targetNamespace',
                  r'\1##other', text, count=1, flags=re.S)
    open(onvif_xsd, 'w', encoding='utf-8').write(text)
    for ns, rel in WSDLS.items():
        path = os.path.join(tmp, rel)
        if not os.path.exists(path):
            continue
        wsdl = open(path, encoding='utf-8').read()
        root_tag = re.search(r'<wsdl:definitions[^>]*>', wsdl, re.S).group(0)
        decls = dict(re.findall(r'xmlns:(\w+)="([^"]*)"', root_tag))
        for i, m in enumerate(re.finditer(r'<xs:schema\b.*?</xs:schema>', wsdl, re.S)):
            schema = m.group(0)
            head = re.match(r'<xs:schema\b[^>]*>', schema, re.S).group(0)
            target = re.search(r'targetNamespace="([^"]*)"', head).group(1)
            extra = ''.join(' xmlns:%s="%s"' % (p, u) for p, u in decls.items() if 'xmlns:%s=' % p not in head)
            schema = head[:-1] + extra + '>' + schema[len(head):]
            out = path + '.%s.xsd' % hashlib.sha1(target.encode()).hexdigest()[:8]
            with open(out, 'w', encoding='utf-8') as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + schema)
    os.rename(tmp, dst) if not os.path.exists(dst) else shutil.rmtree(tmp)
    open(done, 'w').close()
    return dst


def schema_for(base, ns):
    if ns in PLAIN_XSD:
        return os.path.join(base, PLAIN_XSD[ns])
    rel = WSDLS.get(ns)
    if not rel:
        return None
    path = os.path.join(base, rel) + '.%s.xsd' % hashlib.sha1(ns.encode()).hexdigest()[:8]
    return path if os.path.exists(path) else None


def main():
    src = sys.argv[1]
    bodies = json.load(sys.stdin)
    base = prepare(src)
    env = dict(os.environ, XML_CATALOG_FILES=os.path.join(base, 'catalog.xml'))
    results = [None] * len(bodies)
    groups = {}   # schema -> {body element text: [indexes]}
    with tempfile.TemporaryDirectory() as work:
        for i, text in enumerate(bodies):
            try:
                root = ET.fromstring(text.encode('utf-8'))
            except ET.ParseError as e:
                results[i] = {'ok': False, 'element': '', 'error': 'not well formed: %s' % e}
                continue
            body = root.find('{http://www.w3.org/2003/05/soap-envelope}Body')
            if body is None or len(body) == 0:
                results[i] = {'ok': False, 'element': '', 'error': 'no SOAP 1.2 Body element'}
                continue
            el = body[0]
            ns = el.tag[1:].split('}')[0]
            xsd = schema_for(base, ns)
            if not xsd:
                results[i] = {'ok': False, 'element': el.tag, 'error': 'no schema for ' + ns}
                continue
            # Re-serialising keeps the namespaces in use, declared on the element;
            # prefixes that only appear in text (QName values such as
            # dn:NetworkVideoTransmitter) are declared again from the envelope.
            doc = ET.tostring(el, encoding='unicode')
            head_end = doc.index('>')
            if doc[head_end - 1] == '/':
                head_end -= 1
            extra = ''.join(' xmlns:%s="%s"' % (p, u) for p, u in re.findall(r'xmlns:([\w.-]+)="([^"]*)"', text)
                            if ('xmlns:%s=' % p) not in doc[:head_end])
            seen = set()
            extra = ''.join(d for d in re.findall(r' xmlns:[\w.-]+="[^"]*"', extra)
                            if not (d.split('=')[0] in seen or seen.add(d.split('=')[0])))
            doc = doc[:head_end] + extra + doc[head_end:]
            groups.setdefault(xsd, {}).setdefault(doc, []).append((i, el.tag))
        # One xmllint run per schema over the distinct bodies.
        n = 0
        for xsd, docs in groups.items():
            files = {}
            for doc, idx in docs.items():
                path = os.path.join(work, 'body%d.xml' % n)
                n += 1
                with open(path, 'w', encoding='utf-8') as f:
                    f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + doc)
                files[path] = idx
            p = subprocess.run(['xmllint', '--noout', '--nonet', '--schema', xsd] + list(files),
                               env=env, capture_output=True, text=True)
            for path, idx in files.items():
                lines = [l for l in p.stderr.splitlines() if l.startswith(path + ':') or l.startswith(path + ' ')]
                ok = (path + ' validates') in lines
                err = '' if ok else '\n'.join(lines)[-2000:] or p.stderr[-2000:]
                for i, tag in idx:
                    results[i] = {'ok': ok, 'element': tag, 'error': err}
    print(json.dumps(results))


if __name__ == '__main__':
    main()
