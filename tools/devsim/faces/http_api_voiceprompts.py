"""What a simulated recorder answers on its web API about the voice prompts
of its face and plate entries: the capabilities ("/API/AlarmConfig/
VoicePrompts/Range"), the prompt information ("/API/AlarmConfig/VoicePrompts/
Get") and the commands ("/API/AlarmConfig/VoicePrompts/Set" with "command"
"Upload", "Remove", "Transform" or "Exit"), and the prompt files themselves
(GET under PROMPT_PREFIX, the path the "url" of the Get reply names).

Every body is {"version": "1.0", "data": {...}}, and every "data" but that of
a text upload carries "download_mode" "mp3"; other bodies are refused.

An upload of a file comes in packets ("packet_index" from 0 to "file_count"
- 1, each with its slice of the Base64 text in both "data" and "file_data"
and its length in "package_size", at most the Range reply's "package_size"
"max", with the same "file_count" in every packet); the recorder joins the
slices and only when the last one arrived, and the joined text decodes, does
the period's prompt change. A refused packet drops the packets gathered so
far and leaves the old prompt in place; a packet 0 starts its file afresh.
A text upload ("LocalText", "NetworkText") stores the text as the prompt.

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  vp_range       the "data" of the Range reply
  vp_info        the "info" of the Get reply ("url", "language",
                 "ipc_channel_info"); "url" may carry the words IP and Port,
                 which the client replaces by the recorder's address
  vp_prompts     the stored prompts: {owner: {index: {"name", "kind",
                 "b64" or "text"}}}, owner "AiFace", "Normal" or
                 "AiPlate:<plate>"
  vp_sets        every Set request's "data" (file slices cut to their length)
  vp_refuse      {"packet": n, "error_code": text}: the packet with that
                 "packet_index" is refused (n -1: every Upload); {"command":
                 "Remove"} refuses that command
  vp_transformed the files the last Transform of each period made ready:
                 {"07.mp3": owner/index} served under PROMPT_PREFIX
  vp_fetches     the prompt file paths fetched with GET
"""
import base64
import binascii
import copy

from .http_api_preview import ok

PROMPT_PREFIX = '/voiceprompts/'
RANGE = '/API/AlarmConfig/VoicePrompts/Range'
GET = '/API/AlarmConfig/VoicePrompts/Get'
SET = '/API/AlarmConfig/VoicePrompts/Set'

DEFAULT_STATE = {
    'vp_range': {
        'language': {'items': ['English', 'Chinese', 'German'], 'hide_items': ['Chinese']},
        'convert_mode': {'items': ['File', 'LocalText', 'NetworkText']},
        'package_size': {'max': 4096},
    },
    'vp_info': {'url': 'http://IP:Port' + PROMPT_PREFIX + 'FileName', 'language': 'German',
                'ipc_channel_info': [0, 1, 2]},
    'vp_prompts': {},
    'vp_sets': [],
    'vp_refuse': {},
    'vp_transformed': {},
    'vp_fetches': [],
}

# Packets of an upload under way: (owner, index, file name) -> the upload's
# "file_count" and the slices so far.
_gathering = {}


def defaults():
    _gathering.clear()
    return copy.deepcopy(DEFAULT_STATE)


def _owner(data):
    kind = data.get('control_type')
    if kind == 'AiPlate':
        return 'AiPlate:' + str(data.get('license_plate', ''))
    return kind if kind in ('AiFace', 'Normal') else None


def _failed(code):
    return {'result': 'failed', 'error_code': code}


def _kept(data):
    """The request as recorded: file slices cut so the record stays small."""
    out = dict(data)
    for k in ('data', 'file_data'):
        if isinstance(out.get(k), str):
            out[k + '_len'] = len(out[k])
            out[k] = out[k][:64]
    return out


def _upload(s, owner, index, data):
    mode = data.get('convert_mode')
    prompts = s['vp_prompts'].setdefault(owner, {})
    key = str(index)
    if mode in ('LocalText', 'NetworkText'):
        text = data.get('text')
        if not isinstance(text, str) or not text:
            return _failed('empty_text')
        prompts[key] = {'kind': mode, 'text': text, 'language': data.get('language', '')}
        return ok()
    if mode != 'File':
        return _failed('bad_convert_mode')
    name = data.get('file_name')
    part = data.get('data')
    count = data.get('file_count')
    packet = data.get('packet_index')
    if not isinstance(name, str) or not isinstance(part, str) or not isinstance(count, int) \
            or not isinstance(packet, int):
        return _failed('bad_packet')
    slot = (owner, key, name)
    refuse = s.get('vp_refuse') or {}
    if 'packet' in refuse and refuse['packet'] in (-1, packet):
        _gathering.pop(slot, None)
        return _failed(refuse.get('error_code', 'upload_refused'))
    if data.get('file_data') != part or data.get('package_size') != len(part):
        _gathering.pop(slot, None)
        return _failed('bad_packet_size')
    limit = (s['vp_range'].get('package_size') or {}).get('max')
    if isinstance(limit, int) and limit >= 1 and len(part) > limit:
        _gathering.pop(slot, None)
        return _failed('packet_too_large')
    if packet == 0:
        # A first packet starts the file afresh, whatever an abandoned upload left.
        _gathering.pop(slot, None)
    got = _gathering.setdefault(slot, {'count': count, 'parts': []})
    if packet != len(got['parts']) or count != got['count']:
        _gathering.pop(slot, None)
        return _failed('packet_out_of_order')
    got['parts'].append(part)
    if packet + 1 < count:
        return ok()
    joined = ''.join(_gathering.pop(slot)['parts'])
    try:
        base64.b64decode(joined, validate=True)
    except (binascii.Error, ValueError):
        return _failed('bad_base64')
    prompts[key] = {'kind': 'File', 'name': name, 'b64': joined}
    return ok()


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    if path not in (RANGE, GET, SET):
        return None
    s = state
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict) or _owner(data) is None or req.get('version') != '1.0':
        return _failed('bad_request')
    text_upload = data.get('command') == 'Upload' and data.get('convert_mode') in ('LocalText', 'NetworkText')
    if not text_upload and data.get('download_mode') != 'mp3':
        return _failed('bad_download_mode')
    if path == RANGE:
        return ok(s['vp_range'])
    if path == GET:
        return ok({'info': s['vp_info']})
    s['vp_sets'].append(_kept(data))
    owner = _owner(data)
    command = data.get('command')
    if command == 'Exit':
        return ok()
    index = data.get('index')
    if not isinstance(index, int) or not 0 <= index <= 11:
        return _failed('bad_index')
    refuse = s.get('vp_refuse') or {}
    if refuse.get('command') == command:
        return _failed(refuse.get('error_code', 'refused'))
    prompts = s['vp_prompts'].setdefault(owner, {})
    if command == 'Upload':
        return _upload(s, owner, index, data)
    if command == 'Remove':
        prompts.pop(str(index), None)
        return ok()
    if command == 'Transform':
        if str(index) not in prompts:
            return _failed('no_prompt')
        s['vp_transformed']['%02d.mp3' % index] = owner + '/' + str(index)
        return ok()
    return _failed('bad_command')


def prompt_file(state, path):
    """The bytes of a prompt file that a Transform made ready, or None."""
    if not path.startswith(PROMPT_PREFIX):
        return None
    name = path[len(PROMPT_PREFIX):]
    state['vp_fetches'].append(name)
    where = state['vp_transformed'].get(name)
    if where is None:
        return None
    owner, index = where.rsplit('/', 1)
    prompt = state['vp_prompts'].get(owner, {}).get(index)
    if not prompt:
        return None
    if 'b64' in prompt:
        return base64.b64decode(prompt['b64'])
    return prompt.get('text', '').encode()
