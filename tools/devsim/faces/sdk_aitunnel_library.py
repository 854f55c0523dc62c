"""The face and plate library requests that reach the SDK face's parameter
link (sdk_aitunnel.py): the client sends the web API's envelope with no path,
so the "msgType" (and, where one msgType serves two requests, the keys of
"data") names the web path whose answer of http_api_ai.py it gets. The tunnel
and the web API thus run the same handler on the same kind of state.

  AI_addFaces, AI_modifyFaces, AI_deleteFaces   /API/AI/Faces/Add, /Modify, /Remove
  AI_getExtraFaces, AI_addExtraFaces,
  AI_deleteExtraFaces                           /API/AI/ExtraFaces/Get, /Add, /Remove
  AI_searchAddedFaces, AI_getAddedFaces         /API/AI/AddedFaces/Search, /GetByIndex
  AI_addGroup                                   /API/AI/FDGroup/Add
  AI_maintainDB                                 /API/AI/MaintainDB/Config: "DetectType" 2
                                                the plate library file (with
                                                "ai_plate_db" set), else the face
                                                database (http_api_ailibrary.py,
                                                http_api_aifacedb.py)

The repeat-visitor chain's own msgTypes (http_api_repeat.py) are found by
that module's rule when none of the above and none of sdk_aitunnel.PATHS
names the request.
"""
from . import http_api_repeat

BY_MSG_TYPE = {
    'AI_addFaces': '/API/AI/Faces/Add',
    'AI_modifyFaces': '/API/AI/Faces/Modify',
    'AI_deleteFaces': '/API/AI/Faces/Remove',
    'AI_getExtraFaces': '/API/AI/ExtraFaces/Get',
    'AI_addExtraFaces': '/API/AI/ExtraFaces/Add',
    'AI_deleteExtraFaces': '/API/AI/ExtraFaces/Remove',
    'AI_searchAddedFaces': '/API/AI/AddedFaces/Search',
    'AI_getAddedFaces': '/API/AI/AddedFaces/GetByIndex',
    'AI_addGroup': '/API/AI/FDGroup/Add',
    'AI_maintainDB': '/API/AI/MaintainDB/Config',
}


def path_of(request):
    """The web path of a library request, None when it is none of them."""
    if not isinstance(request, dict):
        return None
    return BY_MSG_TYPE.get(request.get('msgType'))


def fallback_path(request):
    """The web path of an AI request no other table of the tunnel names."""
    return http_api_repeat.tunnel_path(request)
