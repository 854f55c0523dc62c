#include "aisearchstate.h"

int faceSearchMode = 0;
int faceSearchEngine = 0;
int facePickFlag = 0;
int matchedFacesFlag = 0;
