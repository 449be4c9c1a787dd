#pragma once
// Names of the render and texture-stage states the device state cache
// resets, and a check that drives the cache with random state changes and
// save scopes and compares every value with what the device reports.

#include <windows.h>

#include <string>

class CDeviceStateCache;

// The state's name; "" for a number without one.
std::string GetTextureStageStateName(int nType);
std::string GetRenderStateName(int nState);
// The value as a signed decimal.
std::string FormatStateValue(int nValue);
// Whether the render state is a plain TRUE/FALSE switch.
bool IsBooleanRenderState(int nState);
// Whether the render state holds the bits of a float.
bool IsFloatRenderState(int nState);

// The check's random choices, from rand().
int PickRandomTextureStageState();
DWORD MakeRandomTextureStageStateValue(int nType);
int PickRandomRenderState();
DWORD MakeRandomRenderStateValue(int nState);

// Runs the given number of passes of 5,000 random operations on the cache
// and its device, logging every value that the device reports differently.
// Scopes still open at the end stay open.
void CheckStateCache(CDeviceStateCache& cache, unsigned nPasses);
// The full check, 1,000 passes, on the program's cache.
void CheckStateCache();
