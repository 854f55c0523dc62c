"""What a simulated device answers to the live page's device controls on its
web API (its lights are answered by http_api_chanset.py): the manual alarm
outputs ("/API/PreviewChannel/ManualAlarm/Get" and "/Set") and the
recording and network pages of the system information
("/API/SystemInfo/Record/Get", "/API/SystemInfo/Network/Get").

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  manual_alarm      {output name: bool}
  manual_alarm_sets every Set's "data"
  manual_alarm_refuse  true: Sets are refused and change nothing
  record_info, network_info   the "data" of the two system information pages
"""
import copy

DEFAULT_STATE = {
    'manual_alarm': {'Local->1': False, 'Local->2': True, 'CH1->1': False},
    'manual_alarm_sets': [],
    'manual_alarm_refuse': False,
    'record_info': {'channel_info': {
        'CH1': {'record_state': 'On', 'record_switch': 'Enable', 'stream_type': 'DualStream',
                'resolution': '1920x1080', 'fps': '25', 'bitrate': '4096'},
        'CH2': {'record_state': 'Off', 'record_switch': 'Disable', 'stream_type': 'Mainstream',
                'resolution': '1280x720', 'fps': '15', 'bitrate': '2048'}}},
    'network_info': {
        'lan': {'dhcp': 'Enable', 'ip_address': '192.168.1.64', 'subnet_mask': '255.255.255.0',
                'gateway': '192.168.1.1', 'mac_address': '00:11:22:33:44:55'},
        'dns1': '8.8.8.8',
        'port': {'web': '80/443/554', 'client': '9000'},
        'bandwidth': {'total_bandwidth': '2048Kbps', 'used_bandwidth': '1500Kbps'}},
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def ok(data=None):
    reply = {'result': 'success'}
    if data is not None:
        reply['data'] = data
    return reply


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    data = req.get('data') if isinstance(req, dict) else None
    if path == '/API/PreviewChannel/ManualAlarm/Get':
        return ok(state['manual_alarm'])
    if path == '/API/PreviewChannel/ManualAlarm/Set':
        if not isinstance(data, dict):
            return {'result': 'error', 'reason': 'data'}
        state['manual_alarm_sets'].append(data)
        if state['manual_alarm_refuse']:
            return {'result': 'error'}
        state['manual_alarm'].update(data)
        return ok()
    if path == '/API/SystemInfo/Record/Get':
        return ok(state['record_info'])
    if path == '/API/SystemInfo/Network/Get':
        return ok(state['network_info'])
    return None
