#include "aisearchstate.h"

int faceSearchMode = 0;
int faceSearchEngine = 0;
