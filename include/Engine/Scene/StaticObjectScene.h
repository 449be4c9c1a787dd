#pragma once
// What the static-object tree reads of its scene.

#include <string>
#include <vector>

class GeomObject;

class IStaticObjectScene
{
public:
    // The registered geometry objects, in name order.
    virtual std::vector<GeomObject*> GetGeomObjects() const = 0;
    virtual GeomObject* FindGeomObject(const std::string& name) const = 0;
    virtual GeomObject* GetRoot() const = 0;

protected:
    ~IStaticObjectScene() = default;
};
