#pragma once
// Objects that can describe themselves for the debug overlay register with
// one program-wide registry for their whole life.

#include <cstdint>
#include <string>
#include <vector>

#include <d3dx9math.h>

class GeomObject;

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
    // Made on first use and kept until the program ends.
    static CObjectInformationRegistry& GetInstance();

    void Register(CObjectInformation* pObject) { m_Objects.push_back(pObject); }
    // Removes the first occurrence; an unknown object changes nothing.
    void Unregister(CObjectInformation* pObject);
    const std::vector<CObjectInformation*>& GetObjects() const { return m_Objects; }

    // The selected object (not owned); null without one.
    GeomObject* GetSelected() const { return m_pSelected; }

private:
    CObjectInformationRegistry() = default;

    std::vector<CObjectInformation*> m_Objects;
    GeomObject* m_pSelected = nullptr;
};
