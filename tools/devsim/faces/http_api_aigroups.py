"""Face groups a client creates on a simulated recorder:

  /API/AI/FDGroup/Add   "Group" [{"Name", "DetectType", "Id": -1}]: each
                        named group gets the next free "Id" and joins the
                        groups the group query answers ("ai_face_groups");
                        "Result" one entry per group (0, or 3 for a group
                        without a name or one whose name is taken), and the
                        reply's "Group" lists the groups made, with their ids

State: "ai_face_groups" (http_api_ai.py); "ai_result" {path: number} forces
that "Result" for the whole request.
"""
import copy

from . import ai_envelope

GROUP_ADD = '/API/AI/FDGroup/Add'
ERR_GROUP = 3


def answer(state, path, req):
    """The reply for the path above, None for any other path."""
    if path != GROUP_ADD:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    if forced:
        return {'result': 'success', 'data': {'MsgId': msg_id, 'Result': [forced]}}
    groups = state.setdefault('ai_face_groups', [])
    results, made = [], []
    for g in data.get('Group') if isinstance(data.get('Group'), list) else []:
        name = g.get('Name') if isinstance(g, dict) else None
        if not isinstance(name, str) or not name or any(x.get('Name') == name for x in groups):
            results.append(ERR_GROUP)
            continue
        new = {'Id': max([x.get('Id', 0) for x in groups] + [0]) + 1, 'Name': name,
               'DetectType': g.get('DetectType', 0), 'Policy': 0}
        groups.append(new)
        made.append(copy.deepcopy(new))
        results.append(0)
    return {'result': 'success', 'data': {'MsgId': msg_id, 'Result': results, 'Group': made}}
