-- Vertex shader parts of the lit and bump-lit effects (vs_3_0), built on a
-- Utils shader. Every function returns the registers it leaves its results
-- in; temporaries come from the shader and are never shared.
--
-- Lights follow the fixed-function point light: N·L times the material and
-- light diffuse colours, attenuated by 1 / (a0 + a1 d + a2 d²) and cut at
-- the light's range.

BumpVS = {}

-- oPos and the world position; returns the world position's register.
function BumpVS.Position(vs)
    local position = Utils.InputPosition(vs)
    local wvp = vs:Constant("WorldViewProjectionMatrix", "Matrix")
    local world = vs:Constant("WorldMatrix", "Matrix")
    local worldPosition = vs:Temp()
    vs:Op("m4x4 o0, " .. position .. ", " .. wvp, "m4x4 " .. worldPosition .. ", " .. position .. ", " .. world)
    return worldPosition
end

-- The world normal, normalised.
function BumpVS.Normal(vs)
    local normal = Utils.InputNormal(vs)
    local inverse = vs:Constant("InverseTransposeWorldMatrix", "Matrix")
    local worldNormal = vs:Temp()
    vs:Op("m3x3 " .. worldNormal .. ".xyz, " .. normal .. ", " .. inverse,
        "nrm " .. worldNormal .. ".xyz, " .. worldNormal)
    return worldNormal
end

-- Tangent and binormal in world space, not normalised.
function BumpVS.TangentFrame(vs)
    local tangent, binormal = Utils.InputTangentFrame(vs)
    local world = vs:Constant("WorldMatrix", "Matrix")
    local worldTangent, worldBinormal = vs:Temp(), vs:Temp()
    vs:Op("m3x3 " .. worldTangent .. ".xyz, " .. tangent .. ", " .. world,
        "m3x3 " .. worldBinormal .. ".xyz, " .. binormal .. ", " .. world)
    return worldTangent, worldBinormal
end

-- The attenuation of one light into dst.x: the light at lightPosition, its
-- factors (a0, a1, a2) in attenuation and its range in range.x. Leaves the
-- unit vector to the light in toLight.xyz. A light without a range (a
-- directional one, which has no factors either) is not attenuated.
local function Attenuation(vs, dst, toLight, worldPosition, lightPosition, attenuation, range)
    local distance = vs:Temp()
    local k = vs:Def(0, 0.000001, 0, 0)
    vs:Op("add " .. toLight .. ".xyz, " .. lightPosition .. ", -" .. worldPosition,
        "dp3 " .. distance .. ".x, " .. toLight .. ", " .. toLight,
        "rsq " .. distance .. ".y, " .. distance .. ".x",
        "mul " .. toLight .. ".xyz, " .. toLight .. ", " .. distance .. ".y",
        "rcp " .. distance .. ".z, " .. distance .. ".y",
        "mad " .. dst .. ".x, " .. attenuation .. ".y, " .. distance .. ".z, " .. attenuation .. ".x",
        "mad " .. dst .. ".x, " .. attenuation .. ".z, " .. distance .. ".x, " .. dst .. ".x",
        -- No factors would divide by zero.
        "max " .. dst .. ".x, " .. dst .. ".x, " .. k .. ".y",
        "rcp " .. dst .. ".x, " .. dst .. ".x",
        "slt " .. distance .. ".w, " .. distance .. ".z, " .. range .. ".x",
        "mul " .. dst .. ".x, " .. dst .. ".x, " .. distance .. ".w",
        "sge " .. distance .. ".w, " .. k .. ".x, " .. range .. ".x",
        "add " .. dst .. ".x, " .. dst .. ".x, " .. distance .. ".w")
end

-- The lit colour of the material under the ambient colour and the first
-- lightCount lights of the light list, saturated, its alpha the material's.
function BumpVS.Lighting(vs, worldPosition, worldNormal, lightCount)
    local lit = vs:Temp()
    local zero = vs:Def(0, 1, 0, 0)
    vs:Op("mov " .. lit .. ", " .. vs:Constant("LightMaterialAmbient"))
    local positions = vs:Constant("LightPosition", "Float4Array", lightCount)
    local diffuse = vs:Constant("LightMaterialDiffuse", "Float4Array", lightCount)
    local attenuations = vs:Constant("LightRangeValues", "Float4Array", lightCount)
    local ranges = vs:Constant("LightRange", "Float4Array", lightCount)
    local toLight, factor = vs:Temp(), vs:Temp()
    for i = 0, lightCount - 1 do
        Attenuation(vs, factor, toLight, worldPosition, Utils.Offset(positions, i), Utils.Offset(attenuations, i),
            Utils.Offset(ranges, i))
        vs:Op("dp3 " .. factor .. ".y, " .. worldNormal .. ", " .. toLight,
            "max " .. factor .. ".y, " .. factor .. ".y, " .. zero .. ".x",
            "mul " .. factor .. ".x, " .. factor .. ".x, " .. factor .. ".y",
            "mad " .. lit .. ".xyz, " .. Utils.Offset(diffuse, i) .. ", " .. factor .. ".x, " .. lit)
    end
    vs:Op("min " .. lit .. ".xyz, " .. lit .. ", " .. zero .. ".y",
        "mov " .. lit .. ".w, " .. vs:Constant("MaterialDiffuse") .. ".w")
    return lit
end

-- For one light pass: the vector to the pass's light in tangent space into
-- out.xyz and its attenuation into out.w.
function BumpVS.TangentLight(vs, out, worldPosition, worldNormal, worldTangent, worldBinormal)
    local toLight, factor = vs:Temp(), vs:Temp()
    Attenuation(vs, factor, toLight, worldPosition, vs:Constant("LightPosition"), vs:Constant("LightAttenuations"),
        vs:Constant("LightRange"))
    vs:Op("dp3 " .. out .. ".x, " .. toLight .. ", " .. worldTangent,
        "dp3 " .. out .. ".y, " .. toLight .. ", " .. worldBinormal,
        "dp3 " .. out .. ".z, " .. toLight .. ", " .. worldNormal,
        "mov " .. out .. ".w, " .. factor .. ".x")
end

-- A map's coordinates into the half "xy" or "zw" of an output: set n taken
-- through the map's texture transform, (u, v, 1) times the stored matrix as
-- the fixed-function stages do (the identity while the map does not
-- animate its coordinates).
function BumpVS.MapTexCoord(vs, out, half, role, set)
    local transform = vs:Constant(role .. "TransformMatrix", "Matrix")
    local input = Utils.InputTexCoord(vs, set)
    local uv = vs:Temp()
    vs:Op("mul " .. uv .. ".xy, " .. Utils.Offset(transform, 0) .. ", " .. input .. ".x",
        "mad " .. uv .. ".xy, " .. Utils.Offset(transform, 1) .. ", " .. input .. ".y, " .. uv,
        "add " .. uv .. ".xy, " .. uv .. ", " .. Utils.Offset(transform, 2),
        "mov " .. out .. "." .. half .. ", " .. uv .. ".xyxy")
end
