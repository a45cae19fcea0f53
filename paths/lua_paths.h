#pragma once
// Script exposure of the fish paths:
//   PathMgr.Instance                      the registry: IsInit (read-only), InitData(),
//                                         InitByBytes(bytes), GetPathData(id), AddPath(id,
//                                         pathTime, waypoints, events, animSpeeds, is3D),
//                                         Clear(), m_pathDataDic
//   PathMgr.s_upSideDown, curveInterpolationMode, subdivisionsXSegment, screenRatio,
//   isStretchPath, faceCamera             shared settings, read and write
//   PathData                              id, pathTime, wayPoints, pathEvents, animSpeeds, is3D,
//                                         flipWayPoints, curve, flipCurve, catmullCurve,
//                                         flipCatMullCurve; GetCurWayPoints(),
//                                         GetFlipWayPoints(), GetCurve(), GetCatmullRomCurve(),
//                                         Problem()
//   Curve                                 New(accuracy), New(autoClose, mode, points, accuracy),
//                                         RecalcVectors(P0, P1, P2, P3) -> P2, P3;
//                                         m_controlNodesPosition, m_autoClose,
//                                         m_interpolationMode, interpolateAccracy, curveLength,
//                                         m_last_index, p0..p3, interpolationMode, autoClose,
//                                         controlNodeCount, segmentCount; SetPoints(points,
//                                         isClonePoints, cvlen), GetPositionOnCurve(param),
//                                         getSegmentLengthIn(i, begin, end, step)
//   CurveLength                           New(); subSegLength, subSegPos, nodePosInCurve,
//                                         lengthOfCurve; CalculateLength(curve)
//   CatmullRomCurve                       New(points, subdivisions); wps, controlPoints,
//                                         subdivisionsXSegment, timesTable, lengthsTable, length,
//                                         wpLengths; FinalizePath(closed), GetPoint(perc),
//                                         ConvertToConstantPathPerc(perc)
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
//
// The arrays of PathData and of the curves are shared arrays (binding/array_ref.h): a read
// gives the host's own array (the same object every time, writes kept; onWaypointChange gets
// the path's array itself); assigning a table or an array copies its elements in. A curve
// keeps its own copy of the points it was built from.
#include "lua/lua_api.h"

namespace reef {

void BindPaths(lua_State* L);
// Adds BindPaths to lua::Bindings as "paths".
void RegisterPathsBindings();

}  // namespace reef
