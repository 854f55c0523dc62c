"""What a simulated recorder answers on the web API paths of its security
and maintenance pages, as the device list of the desktop program uses them:

  /API/Login/Range                          recovery flags of the device
  /API/RecoverPassword/Set                  recovery ways (answers plain or
                                            sealed in "enc_answers")
  /API/RecoverPassword/Certificate/Export   the recovery certificate text
                                            ("certificate" of the state;
                                            counted in "certificate_exports")
  /API/Maintenance/ParamManagement/Get      the parameter backup, as
                                            "prefix,<base64>" in data.param
  /API/Maintenance/ParamManagement/Set      takes a backup back
  /API/SystemConfig/User/Get, .../Set       the device's user slots

The parameter and user requests must prove the device password: either
"base_secondary_authentication" {"seq", "cipher"} (the PBKDF2 proof under a
salt the device handed out) or, from older clients,
"secondary_authentication" (the password in clear; accepted, and counted in
"clear_passwords" so that tests can show a client never sends it).

State lives in face.security (see DEFAULT); the command
{"cmd": "security"} returns it (the backup as base64 in "param_b64"),
{"cmd": "security", "set": {...}} replaces keys of it. Recovery settings
that arrive replace the face's "recover" answers and questions, so that a
later recovery through /API/RecoverPassword/Authorization/Set needs them.
"""
import base64
import binascii
import copy

DEFAULT = {
    'login_range': {'support_recover_password': True, 'recover_password_need_authentication': False,
                    'set_recover_password_enable': True},
    'param': base64.b64encode(b'SIMCFG\x00\x01\x02\xff' + bytes(range(48))).decode(),
    'param_prefix': 'data:application/octet-stream;base64',
    'param_sets': [],
    'recover_settings': [],
    'certificate': 'ZEZSIM-RECOVERY-CERTIFICATE-0001',
    'certificate_exports': 0,
    'clear_passwords': 0,
    'user_slots': 30,
    'users': {'USER1': {'user_enable': True, 'username': 'admin', 'login_num': 3, 'password': 'Admin123!'}},
}

PATHS = ('/API/Login/Range', '/API/RecoverPassword/Set', '/API/RecoverPassword/Certificate/Export',
         '/API/Maintenance/ParamManagement/Get',
         '/API/Maintenance/ParamManagement/Set', '/API/SystemConfig/User/Get', '/API/SystemConfig/User/Set')


def _state(face):
    if not hasattr(face, 'security'):
        face.security = copy.deepcopy(DEFAULT)
        face.security.update(copy.deepcopy(face.config.get('security', {})))
    return face.security


def command(face, msg):
    with face.lock:
        state = _state(face)
        if isinstance(msg.get('set'), dict):
            state.update(copy.deepcopy(msg['set']))
        out = copy.deepcopy(state)
        out['param_b64'] = out.pop('param')
        return out


def _open(face, envelope_value, seq, peer_key):
    from .http_api import decrypt_credential
    with face.lock:
        key = face.keys.get(seq)
    if key is None:
        raise ValueError('unknown seq')
    return decrypt_credential(key, peer_key, envelope_value).decode('utf-8')


def _authenticated(face, data):
    """None when the request proves the device password, else the refusal."""
    from .http_api import salted_proof
    proof = data.get('base_secondary_authentication')
    if isinstance(proof, dict):
        with face.lock:
            salt = face.salts.get(proof.get('seq'))
            password = face.password
        if salt is None:
            return {'result': 'failed', 'error_code': 'unknown_seq'}
        if proof.get('cipher') != salted_proof(password, salt, face.iterations):
            return {'result': 'failed', 'error_code': 'Authentication failed'}
        return None
    if 'secondary_authentication' in data:
        with face.lock:
            _state(face)['clear_passwords'] += 1
            ok = data['secondary_authentication'] == face.password
        return None if ok else {'result': 'failed', 'error_code': 'Authentication failed'}
    return {'result': 'failed', 'error_code': 'The request data error'}


def _recover_set(face, data):
    flags = {k: bool(data.get(k)) for k in ('answer_flag', 'email_flag', 'certificate_flag', 'super_pwd_flag')}
    entry = dict(flags)
    if flags['answer_flag']:
        questions = data.get('questions')
        if not isinstance(questions, list) or len(questions) != 3:
            return {'result': 'failed', 'reason': 'Three questions are needed'}
        if isinstance(data.get('enc_answers'), dict):
            env = data['enc_answers']
            try:
                answers = [_open(face, c, env.get('seq'), env.get('peer_key')) for c in env.get('cipher', [])]
            except Exception:
                return {'result': 'failed', 'reason': 'The answers cannot be read'}
            entry['encrypted'] = True
        else:
            answers = data.get('answers')
            entry['encrypted'] = False
        if not isinstance(answers, list) or len(answers) != 3 or not all(answers):
            return {'result': 'failed', 'reason': 'Three answers are needed'}
        entry['questions'] = questions
        entry['answers'] = answers
    with face.lock:
        _state(face)['recover_settings'].append(entry)
        recover = face.config.setdefault('recover', {})
        if flags['answer_flag']:
            recover['answers'] = entry['answers']
            recover['questions'] = entry['questions']
    return {'result': 'success'}


def _param_get(face, data):
    refused = _authenticated(face, data)
    if refused:
        return refused
    with face.lock:
        state = _state(face)
        text = state['param'] if not state['param_prefix'] else state['param_prefix'] + ',' + state['param']
    return {'result': 'success', 'data': {'param': text}}


def _param_set(face, data):
    refused = _authenticated(face, data)
    if refused:
        return refused
    try:
        raw = base64.b64decode(data.get('param', ''), validate=True)
    except (binascii.Error, ValueError, TypeError):
        return {'result': 'success', 'data': {'state': 'Failed'}}
    if not raw:
        return {'result': 'success', 'data': {'state': 'Failed'}}
    with face.lock:
        state = _state(face)
        state['param'] = base64.b64encode(raw).decode()
        state['param_sets'].append(state['param'])
    return {'result': 'success', 'data': {'state': 'Success'}}


def _user_get(face):
    with face.lock:
        state = _state(face)
        # The account settings of the logged-in user (http_api_device.py)
        # come with the slots.
        info = copy.deepcopy(face.device.state.get('user_info', {}))
        for n in range(1, int(state['user_slots']) + 1):
            slot = state['users'].get('USER%d' % n, {})
            info['USER%d' % n] = {'user_enable': bool(slot.get('user_enable')), 'username': slot.get('username', ''),
                                  'login_num': int(slot.get('login_num', 0))}
    return {'result': 'success', 'data': {'user_info': info}}


def _user_set(face, data):
    kind = data.get('type')
    info = data.get('user_info')
    if not isinstance(info, dict) or len(info) != 1:
        return {'result': 'failed', 'error_code': 'The request data error'}
    (slot_key, user), = info.items()
    if not isinstance(user, dict):
        return {'result': 'failed', 'error_code': 'The request data error'}
    if kind == 'SavePermission':
        with face.lock:
            slot = _state(face)['users'].get(slot_key)
            if not slot or slot.get('username') != user.get('username'):
                return {'result': 'failed', 'error_code': 'No such user'}
            slot['permission'] = user.get('permission', {})
        return {'result': 'success'}
    if kind != 'SavePassword':
        return {'result': 'failed', 'error_code': 'The request data error'}
    refused = _authenticated(face, data)
    if refused:
        return refused
    if not user.get('user_enable'):
        with face.lock:
            _state(face)['users'].pop(slot_key, None)
        return {'result': 'success'}
    if 'password' in user or 'confirm_password' in user:
        with face.lock:
            _state(face)['clear_passwords'] += 1
    env = user.get('base_enc_password')
    if not isinstance(env, dict):
        return {'result': 'failed', 'error_code': 'The password is empty'}
    try:
        password = _open(face, env.get('cipher'), env.get('seq'), env.get('peer_key'))
    except Exception:
        return {'result': 'failed', 'error_code': 'decrypt_failed'}
    with face.lock:
        _state(face)['users'][slot_key] = {'user_enable': True, 'username': user.get('username', ''),
                                           'login_num': int(user.get('login_num', 0)), 'password': password}
    return {'result': 'success'}


def answer(face, path, req):
    """The reply for the paths of this module, None for any other path."""
    if path not in PATHS:
        return None
    if path == '/API/Login/Range':
        with face.lock:
            return {'result': 'success', 'data': dict(_state(face)['login_range'])}
    if path == '/API/SystemConfig/User/Get':
        return _user_get(face)
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'error_code': 'The request data error', 'reason': 'No data'}
    if path == '/API/RecoverPassword/Set':
        # Settings without the way flags are not recovery settings: the
        # generic credential check of http_api.py answers them.
        if 'answer_flag' not in data:
            return None
        return _recover_set(face, data)
    if path == '/API/RecoverPassword/Certificate/Export':
        with face.lock:
            state = _state(face)
            state['certificate_exports'] += 1
            return {'result': 'success', 'data': {'certificate': state['certificate']}}
    if path == '/API/Maintenance/ParamManagement/Get':
        return _param_get(face, data)
    if path == '/API/Maintenance/ParamManagement/Set':
        return _param_set(face, data)
    return _user_set(face, data)
