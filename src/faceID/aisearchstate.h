#pragma once
// The program-wide mode and engine of the AI face searches: the search
// pages set them before they send, and requests that follow a search carry
// the engine as "Engine".

extern int faceSearchMode;
extern int faceSearchEngine;

// 1 while a device face-picture picker is open, else 0: snapped-face
// requests send it as "Engine" and its negation as "WithBackgroud", and the
// picture grids draw their tiles without bottom buttons while it is 1. The
// face dialogs know it as selDevPicEngine.
extern int facePickFlag;
// 1 after a search by compare pictures, 0 after a plain snapped-face search;
// sent as "MatchedFaces" when a result index is fetched.
extern int matchedFacesFlag;
