"""What a simulated recorder answers to the face search tab's compare
pictures (the AI request envelope of ai_envelope.py; only requests whose
"MsgId" is the tab's own are answered here, every other one goes on to the
other modules):

  /API/AI/CompareFaces/Add     "FaceID_Add_ComparePic_ZEZ" and
                               "FaceID_Add_ManualComparePic_ZEZ": each
                               "FaceInfo" entry with a decodable "Image1"
                               becomes a compare face of this recorder with
                               an "Id" of its own; the reply lists the
                               recorder's records in request order ("Id",
                               "GrpId", "UIid" echoed, "Feature", "FtVersion",
                               "MD5", "Image1" when "WithImage" is 1); an
                               entry without picture answers "Result" 2.
                               Each request's "data" joins "ai_cmp_adds".
  /API/AI/SnapedFaces/Search   "FaceID_SnapedFacesCompare_ZEZ": the snapped
                               faces of http_api_aisnaps.py on the "Chn"
                               cameras between the times whose similarity
                               (face n: 50 + 7n mod 50) is at least
                               "Similarity", when one "FaceInfo" entry names
                               a compare face of this recorder by "Id"; none
                               otherwise. Each request's "data" joins
                               "ai_cmp_searches".
  /API/AI/SnapedFaces/GetByIndex  after such a search: its matches with
                               "Similarity" and "MatchedId"; faces whose
                               number is a multiple of "ai_cmp_match_every"
                               name the member "ai_cmp_matched" as
                               "MatchedFaceId" with a "MatchedMD5".
  /API/AI/AddedFaces/GetId     "FaceID_GetAddedFacesId_ZEZ": "FaceIds" of the
                               members of the "GrpId" groups; group g of
                               "ai_cmp_groups" {"g": n} has the members
                               g * 1000 + 1 ... g * 1000 + n
  /API/AI/AddedFaces/GetById   "FaceID_GetAddedFacesById_ZEZ" and
                               "FaceID_GeGrpFaceInfosById_ZEZ": "FaceInfo"
                               the known members of "FacesId" in that order
                               ("Id", "GrpId", "Name", "Image1" a JPEG of
                               its own); the ids asked join
                               "ai_cmp_member_asked"

A forced "ai_result" {path: number} answers these paths with that "Result";
late, dropped and doubled answers come from the face's "mode" command
(HTTP) or "ai_tunnel" (SDK link), as for every path.
"""
import base64
import binascii
import copy

from . import ai_envelope
from . import http_api_aisnaps

ADD = '/API/AI/CompareFaces/Add'
SEARCH = '/API/AI/SnapedFaces/Search'
GET = '/API/AI/SnapedFaces/GetByIndex'
MEMBER_IDS = '/API/AI/AddedFaces/GetId'
MEMBERS = '/API/AI/AddedFaces/GetById'

ADD_IDS = ('FaceID_Add_ComparePic_ZEZ', 'FaceID_Add_ManualComparePic_ZEZ')
COMPARE_ID = 'FaceID_SnapedFacesCompare_ZEZ'
INDEX_ID = 'FaceID_getSnapedFaces_ZEZ'
MEMBER_IDS_ID = 'FaceID_GetAddedFacesId_ZEZ'
MEMBERS_IDS = ('FaceID_GetAddedFacesById_ZEZ', 'FaceID_GeGrpFaceInfosById_ZEZ')
# Members' pictures are frames of their own, after the snapshots'.
PICTURE_BASE = 3000
ERR_PICTURE = 2
ERR_TIME = 4


def defaults():
    return {'ai_cmp_adds': [], 'ai_cmp_faces': [], 'ai_cmp_searches': [], 'ai_cmp_groups': {},
            'ai_cmp_member_asked': [], 'ai_cmp_match_every': 0, 'ai_cmp_matched': 0, 'ai_cmp_matches': []}


def _int(value, default=0):
    return value if isinstance(value, int) and not isinstance(value, bool) else default


def _image_ok(text):
    if not isinstance(text, str) or not text:
        return False
    try:
        return len(base64.b64decode(text, validate=True)) > 0
    except (binascii.Error, ValueError):
        return False


def similarity(n):
    return 50 + (7 * n) % 50


def _members(state):
    out = {}
    groups = state.get('ai_cmp_groups') or {}
    for key, count in groups.items():
        try:
            grp = int(key)
        except ValueError:
            continue
        for i in range(1, _int(count) + 1):
            out[grp * 1000 + i] = grp
    return out


def answer(state, path, req):
    """The reply for the tab's requests above, None for any other."""
    if path not in (ADD, SEARCH, GET, MEMBER_IDS, MEMBERS):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return None
    msg_id = data.get('MsgId', '')
    if path == GET and (msg_id != INDEX_ID or state.get('ai_last_search') != 'compare'):
        return None
    if path == SEARCH and msg_id != COMPARE_ID:
        # Another search: the index that follows is no longer the compare's.
        if state.get('ai_last_search') == 'compare':
            state['ai_last_search'] = 'other'
        return None
    if ((path == ADD and msg_id not in ADD_IDS) or (path == MEMBER_IDS and msg_id != MEMBER_IDS_ID)
            or (path == MEMBERS and msg_id not in MEMBERS_IDS)):
        return None
    forced = state.get('ai_result', {}).get(path)
    if path == ADD:
        state.setdefault('ai_cmp_adds', []).append(copy.deepcopy(data))
    if path == SEARCH:
        state.setdefault('ai_cmp_searches', []).append(copy.deepcopy(data))
    if forced:
        return ai_envelope.reply({}, msg_id, forced)
    if path == ADD:
        return _add(state, data, msg_id)
    if path == SEARCH:
        return _search(state, data, msg_id)
    if path == GET:
        first = max(0, _int(data.get('StartIndex'), 0))
        count = max(0, _int(data.get('Count'), 0))
        page = copy.deepcopy(state.get('ai_cmp_matches', [])[first:first + count])
        return ai_envelope.reply({'Count': len(page), 'SnapedFaceInfo': page}, msg_id)
    members = _members(state)
    if path == MEMBER_IDS:
        wanted = [g for g in data.get('GrpId', []) if isinstance(g, int)] if isinstance(data.get('GrpId'), list) else []
        ids = sorted(i for i, g in members.items() if g in wanted)
        return ai_envelope.reply({'FaceIds': ids}, msg_id)
    asked = [i for i in data.get('FacesId', []) if isinstance(i, int)] if isinstance(data.get('FacesId'), list) else []
    state.setdefault('ai_cmp_member_asked', []).append({'MsgId': msg_id, 'FacesId': asked})
    out = []
    for i in asked:
        if i not in members:
            continue
        out.append({'Id': i, 'GrpId': members[i], 'Name': 'Member %d' % i,
                    'Image1': http_api_aisnaps._b64(PICTURE_BASE + i % 1000 + 100 * (members[i] % 10))})
    return ai_envelope.reply({'FaceInfo': out}, msg_id)


def _add(state, data, msg_id):
    entries = data.get('FaceInfo')
    if not isinstance(entries, list) or not entries:
        return ai_envelope.reply({}, msg_id, 1)
    for entry in entries:
        if not isinstance(entry, dict) or not _image_ok(entry.get('Image1')):
            return ai_envelope.reply({}, msg_id, ERR_PICTURE)
    faces = state.setdefault('ai_cmp_faces', [])
    out = []
    for entry in entries:
        face_id = len(faces) + 1
        faces.append({'Id': face_id, 'UIid': entry.get('UIid')})
        item = {'Id': face_id, 'GrpId': _int(entry.get('GrpId'), 1),
                'Feature': base64.b64encode(('cmp-feature-%d' % face_id).encode()).decode('ascii'),
                'FtVersion': '1.0', 'MD5': 'md5-%d' % face_id}
        if 'UIid' in entry:
            item['UIid'] = entry['UIid']
        if data.get('WithImage') == 1:
            item['Image1'] = entry['Image1']
        out.append(item)
    return ai_envelope.reply({'Count': len(out), 'FaceInfo': out}, msg_id)


def _search(state, data, msg_id):
    begin = http_api_aisnaps._seconds(data.get('StartTime'))
    end = http_api_aisnaps._seconds(data.get('EndTime'))
    if begin is None or end is None:
        return ai_envelope.reply({}, msg_id, ERR_TIME)
    known = {f['Id'] for f in state.get('ai_cmp_faces', [])}
    faces = data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []
    named = [f.get('Id') for f in faces if isinstance(f, dict) and f.get('Id') in known]
    channels = [c for c in data.get('Chn', []) if isinstance(c, int)] if isinstance(data.get('Chn'), list) else []
    least = _int(data.get('Similarity'), 0)
    every = _int(state.get('ai_cmp_match_every'), 0)
    matches = []
    if named:
        for f in http_api_aisnaps.snapshots(state):
            n = f['_n']
            if f['Chn'] not in channels or not begin <= f['StartTime'] <= end or similarity(n) < least:
                continue
            m = {k: f[k] for k in ('UUId', 'SnapId', 'Chn', 'StartTime', 'EndTime')}
            m['Similarity'] = similarity(n)
            m['MatchedId'] = named[0]
            if every > 0 and n % every == 0:
                m['MatchedFaceId'] = _int(state.get('ai_cmp_matched'), 0)
                m['MatchedMD5'] = 'md5-member'
            matches.append(m)
    state['ai_cmp_matches'] = matches
    state['ai_last_search'] = 'compare'
    return ai_envelope.reply({'Count': len(matches)}, msg_id)
