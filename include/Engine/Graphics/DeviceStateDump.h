#pragma once
// A debugging dump of what the device holds at one moment of drawing: the
// render and texture-stage states, the transforms, the material and the
// bound shaders as text files, and the stages' textures as bitmaps, all in
// one folder. Nothing is reported to the caller: a file that cannot be
// written is skipped and the dump goes on.

#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <string>

// The name with separators, drive colons and ".." made "_", so that a file
// or folder of that name stays inside the current folder.
std::string MakeDumpFileName(const std::string& name);
// "<object>_MeshNN_PassNN" for the scene's per-pass dumps, the object name
// made safe as above.
std::string MakeDeviceStateDumpFolder(const std::string& objectName, unsigned nMesh, unsigned nPass);

// Creates the folder (an existing one is fine) and writes every file below
// into it, through the state cache's device and transforms.
void DumpDeviceState(const std::string& folder);

// The steps, each usable alone. States, material and shaders are read from
// the device, the matrices from the state cache.
void WriteRenderStatesFile(const std::string& path);
void WriteTextureStageStatesFile(const std::string& path);
void WriteMatricesFile(const std::string& path);
// Every level (and cube face) of the textures of stages 0 up to the first
// stage without one.
void SaveStageTextures(const std::string& folder);
void WriteMaterialFile(const std::string& path);
void WriteShadersFile(const std::string& path);

// Four lines of four "%f " values, row by row.
void WriteMatrix(FILE* pFile, const float* pMatrix);
void SaveSurfaceToBmp(IDirect3DSurface9* pSurface, const std::string& fileName);

// The dump's names and value texts; "Undefined: N" for a state it does not
// list, "" for a value missing from its state's table.
std::string GetRenderStateDumpName(DWORD nState);
std::string GetRenderStateValueText(DWORD nState, DWORD nValue);
std::string GetTextureStageStateDumpName(DWORD nType);
std::string GetTextureStageStateValueText(DWORD nType, DWORD nValue);
