#include "facelisthooks.h"

FaceListHooks &FaceListHooks::get()
{
    static FaceListHooks hooks;
    return hooks;
}
