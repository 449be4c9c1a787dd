#pragma once
// Objects that can describe themselves for the debug overlay register with
// one program-wide registry for their whole life. The registry picks them
// under the mouse, keeps the selection (shown with its axes, box, name and
// wireframe) and writes the selection's text into the overlay's console.

#include <cstdint>
#include <string>
#include <vector>

#include <d3dx9.h>

// The overlay's header brings its bitmap font and text batch.
#include "Engine/Graphics/DebugInfo.h"

class Camera;
class GeomObject;
class Mesh;

class CObjectInformation
{
public:
    // Registers the object; a copy registers as a new object.
    CObjectInformation();
    CObjectInformation(const CObjectInformation& other);
    CObjectInformation& operator=(const CObjectInformation& other);
    virtual ~CObjectInformation();

    // Same signatures as the scene node's, so one override serves both.
    virtual const std::string& GetName() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetFaceCount() const = 0;
    virtual D3DXVECTOR3 GetPosition() const = 0;
    // Whether the ray through the pixel (x, y) of the viewport meets the
    // object under the state cache's view and projection; the distance
    // from the eye, negative behind it.
    virtual bool HitTest(int x, int y, float* pDistance) = 0;
    virtual bool IsVisible() const = 0;

    // Only enabled objects can be picked.
    void SetInformationEnabled(bool bEnabled) { m_bInformationEnabled = bEnabled; }
    bool IsInformationEnabled() const { return m_bInformationEnabled; }

private:
    bool m_bInformationEnabled = true;
};

class CObjectInformationRegistry
{
public:
    enum : int
    {
        kPickAtPoint = 0,
        kToggleVisibility = 1,
    };

    // Made on first use and kept until the program ends.
    static CObjectInformationRegistry& GetInstance();

    void Register(CObjectInformation* pObject) { m_Objects.push_back(pObject); }
    // Removes the first occurrence; an unknown object changes nothing. The
    // selection goes with its object.
    void Unregister(CObjectInformation* pObject);
    const std::vector<CObjectInformation*>& GetObjects() const { return m_Objects; }

    // Loads "NewFont.fnt" from the current folder again; the first text
    // loads it when nothing did.
    bool LoadFont();
    // Keeps the camera (not owned) and copies its view and projection; null
    // is ignored.
    void SetCamera(Camera* pCamera);
    Camera* GetCamera() const { return m_pCamera; }
    // The camera is going: no distance is written from now on.
    void ForgetCamera(const Camera* pCamera);

    // The selected object (not owned); null without one.
    GeomObject* GetSelected() const { return m_pSelected; }
    // Moves the debug overlay (axes, box, name, wireframe) to the object.
    void SetSelected(GeomObject* pObject);
    // kPickAtPoint: repeated clicks at one point cycle through the enabled
    // objects under it from near to far, a click on the selection clearing
    // it; kToggleVisibility shows or hides the selection and its geometry
    // children; any other action does nothing.
    void Pick(int nAction, int x, int y);
    // The selection's text, one console line each, through the overlay.
    void WriteSelectedInfo();

private:
    CObjectInformationRegistry() = default;

    std::vector<CObjectInformation*> m_Objects;
    BitmapFont m_Font;
    bool m_bFontLoaded = false;
    CachedText m_FontText;
    Camera* m_pCamera = nullptr;
    int32_t m_nSelectedIndex = -1;
    D3DXMATRIX m_ViewMatrix;
    D3DXMATRIX m_ProjectionMatrix;
    int32_t m_nLastPickX = 0;
    int32_t m_nLastPickY = 0;
    GeomObject* m_pSelected = nullptr;
};

// "S: " and the position, normal, colour and texture-set words of the bits,
// then the tangent and the skinning streams when drawn with them.
std::string FormatVertexFormat(DWORD fvf, bool bTangents, bool bSkinned);
// The mesh's format; tangents when its material's technique asks for them,
// skinning when it has bones.
std::string FormatVertexFormat(const Mesh& mesh);
// "r g b a", two decimals each.
std::string FormatColor(const D3DCOLORVALUE& colour);
