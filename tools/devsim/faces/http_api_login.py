"""What a simulated device answers on the web API paths of a login from the
desktop program when it has no password yet or its password is to be
recovered: "/API/FirstLogin/Password/Set" (plain, or sealed with the
device's transfer key under "base_enc_password"), and
"/API/RecoverPassword/Authorization/Range", ".../Get" and ".../Set".

A new password must pass the device's account rules (min_length,
max_length, deny_password) or it is refused with a "reason". A recovery is
authorised by the answers or the super password of the face config key
"recover" ({"answers": [...], "super_pwd": "...", "questions": [1, 2]});
the answers come plain in "answers" or as salted proofs in "enc_answers"
({"seq": salt seq, "cipher": [PBKDF2 proof of each answer]}); the form of
the last one is kept in login_state["answers_form"] ("plain" or "salted");
the new password comes plain in "password" or sealed in
"base_enc_password". Changes are kept in face.password, and the last one in
face.login_state["password_sets"] for the test to read (command
{"cmd": "login_state"}).
"""

DEFAULT_RECOVER = {'answers': ['red', 'blue'], 'super_pwd': 'Super123', 'questions': [1, 2]}


def _new_password(face, data):
    """The new password of a request: plain, or opened with the device key;
    (password, error_reply)."""
    if isinstance(data.get('base_enc_password'), dict):
        if not face.password_enc:
            # Such a device knows only the plain form.
            return None, {'result': 'failed', 'error_code': 'The request data error'}
        value = data['base_enc_password']
        with face.lock:
            key = face.keys.get(value.get('seq'))
        if key is None or 'peer_key' not in value:
            return None, {'result': 'failed', 'error_code': 'unknown_seq'}
        try:
            from .http_api import decrypt_credential
            return decrypt_credential(key, value['peer_key'], value['cipher']).decode('utf-8'), None
        except Exception:
            return None, {'result': 'failed', 'error_code': 'decrypt_failed'}
    if 'password' in data:
        if 'confirm_password' in data and data['confirm_password'] != data['password']:
            return None, {'result': 'failed', 'reason': 'The passwords differ'}
        return data['password'], None
    return None, {'result': 'failed', 'error_code': 'The request data error'}


def _answers_match(face, data, expected):
    """The request's answers, plain or as salted proofs, are the stored ones."""
    env = data.get('enc_answers')
    if isinstance(env, dict):
        from .http_api import salted_proof
        with face.lock:
            salt = face.salts.get(env.get('seq'))
            face.__dict__.setdefault('login_state', {'password_sets': []})['answers_form'] = 'salted'
        if salt is None:
            return False
        return env.get('cipher') == [salted_proof(a, salt, face.iterations) for a in expected]
    if 'answers' in data:
        with face.lock:
            face.__dict__.setdefault('login_state', {'password_sets': []})['answers_form'] = 'plain'
    return data.get('answers') == expected


def _rule_error(face, password):
    rules = face.rules
    if len(password) < int(rules.get('min_length', 1)) or len(password) > int(rules.get('max_length', 64)):
        return 'The password length error'
    if password in rules.get('deny_password', []):
        return 'The password is not conform to rules'
    return None


def _set(face, path, password):
    with face.lock:
        face.password = password
        state = face.__dict__.setdefault('login_state', {'password_sets': []})
        state['password_sets'].append({'path': path, 'password': password})


def _note_activation(face, data):
    """Keeps what a first password brought besides the password itself: the
    activation password (opened when sealed) and the two switches."""
    extra = {k: data[k] for k in ('syn_activation_pwd', 'bUse_default_connect_pwd') if k in data}
    act = data.get('activation_pwd')
    if isinstance(act, dict):
        extra['activation_sealed'] = bool(act.get('peer_key'))
        try:
            if act.get('peer_key'):
                from .http_api import decrypt_credential
                with face.lock:
                    key = face.keys.get(act.get('seq'))
                extra['activation_pwd'] = decrypt_credential(key, act['peer_key'], act['cipher']).decode('utf-8')
            else:
                extra['activation_pwd'] = act.get('cipher')
        except Exception:
            extra['activation_pwd'] = None
    with face.lock:
        face.login_state['password_sets'][-1].update(extra)


def answer(face, path, req):
    """The reply for the paths of this module, None for any other path."""
    if not path.startswith('/API/FirstLogin/') and not path.startswith('/API/RecoverPassword/Authorization/'):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    recover = dict(DEFAULT_RECOVER)
    recover.update(face.config.get('recover', {}))
    if path == '/API/RecoverPassword/Authorization/Range':
        return {'result': 'success', 'data': {
            'mode': {'items': ['Answer', 'SuperPwd']},
            'answers': {'items': [{'min_len': 1, 'max_len': 32}]},
            'super_pwd': {'min_len': 6, 'max_len': 16}}}
    if path == '/API/RecoverPassword/Authorization/Get':
        return {'result': 'success', 'data': {'mode': 'Answer', 'questions': recover['questions'],
                                              'mac_address': '00:11:22:33:44:55',
                                              'system_time': '2026-12-17 00:00:00'}}
    if not isinstance(data, dict):
        return {'result': 'failed', 'error_code': 'The request data error'}
    if path == '/API/RecoverPassword/Authorization/Set':
        ok = _answers_match(face, data, recover['answers']) or \
            (data.get('super_pwd') is not None and data.get('super_pwd') == recover['super_pwd'])
        if not ok:
            return {'result': 'failed', 'error_code': 'Authentication failed'}
    password, error = _new_password(face, data)
    if error:
        return error
    if not password:
        return {'result': 'failed', 'error_code': 'The password is empty', 'reason': 'The password is empty'}
    broken = _rule_error(face, password)
    if broken:
        return {'result': 'failed', 'error_code': broken, 'reason': broken}
    _set(face, path, password)
    _note_activation(face, data)
    return {'result': 'success'}
