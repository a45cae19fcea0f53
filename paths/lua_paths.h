#pragma once
// Script exposure of the fish paths:
//   PathMgr.Instance                      the registry: IsInit(), InitData(), InitByBytes(bytes),
//                                         GetPathData(id), AddPath(id, pathTime, waypoints,
//                                         events, animSpeeds, is3D), Clear(), m_pathDataDic
//   PathMgr.s_upSideDown, curveInterpolationMode, subdivisionsXSegment, screenRatio,
//   isStretchPath, faceCamera             shared settings, read and write
//   PathData                              id, pathTime, wayPoints, pathEvents, animSpeeds, is3D;
//                                         GetCurWayPoints(), GetFlipWayPoints(), Problem()
//   PathComp (component)                  InitPathData(id, mode), UpdateRunTime, Pause, Kill,
//                                         Play, SetTimeScale, GetTimeScale, SetDelay,
//                                         SetPathMode, SetLockRotationAxis, StartMoveOut; state
//                                         runTime, pointID, isPaused, delay, isMoveOut,
//                                         pathData, is2DPath; shared settings curveType,
//                                         s_RotSpeed, extraRot, s_DirUpZ, s_DirUpZOf2D
//   comp.onWaypointChange = fn(pointID, animSpeed, event, wayPoints)
//   comp.onFinished = fn(), comp.onInitDirection = fn(angle)
//                                         nil clears; the component holds the function until
//                                         it is replaced or the component is destroyed
//   PathTag (component)                   nodeParam (PathNodeParam: timeScale, eventTrigger),
//                                         is3D, remarks, pathName
//   PathMode, RotationLock, InterpolationMode, CurveType   tables of integers
#include "binding/lua_api.h"

namespace reef {

void BindPaths(lua_State* L);
// Adds BindPaths to lua::Bindings as "paths".
void RegisterPathsBindings();

}  // namespace reef
