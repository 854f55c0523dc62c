/*
 * Gives each of the two tab delegates its own check role and stops the build if one drifts from
 * YdCheckRole.
 */
#include "ydfaceidmodeldelege.h"

#include "yditemdata.h"

static_assert(YdFaceIDModelDelege::kRole == YdCheckRole::FaceSearch, "face tab ticks");
static_assert(YdHVObjectModelDelege::kRole == YdCheckRole::ObjectSearch, "human-vehicle tab ticks");

YdFaceIDModelDelege::YdFaceIDModelDelege()
    : YdRoleCheckDelegate(kRole, true, nullptr)
{
}

YdHVObjectModelDelege::YdHVObjectModelDelege()
    : YdRoleCheckDelegate(kRole, true, nullptr)
{
}
