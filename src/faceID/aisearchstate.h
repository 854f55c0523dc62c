#pragma once
// The program-wide mode and engine of the AI face searches: the search
// pages set them before they send, and requests that follow a search carry
// the engine as "Engine".

extern int faceSearchMode;
extern int faceSearchEngine;
