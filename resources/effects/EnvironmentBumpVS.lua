-- Vertex shader parts of the reflecting effects (vs_3_0). The scene is
-- Z-up and the cube maps Y-up, so every vector handed to the pixel shader
-- is already in cube axes: (x, y, z) of the world is (x, z, y) of the cube.

EnvironmentBumpVS = {}

-- The vector from the surface to the eye, in cube axes, into dst.xyz.
function EnvironmentBumpVS.ToEye(vs, dst, worldPosition)
    local toEye = vs:Temp()
    vs:Op("add " .. toEye .. ".xyz, " .. vs:Constant("EyePosition") .. ", -" .. worldPosition,
        "mov " .. dst .. ".xyz, " .. toEye .. ".xzy")
end

-- The reflected view vector of a smooth surface, in cube axes, into dst.xyz.
function EnvironmentBumpVS.Reflection(vs, dst, worldPosition, worldNormal)
    local toEye, scale = vs:Temp(), vs:Temp()
    vs:Op("add " .. toEye .. ".xyz, " .. vs:Constant("EyePosition") .. ", -" .. worldPosition,
        "nrm " .. toEye .. ".xyz, " .. toEye,
        "dp3 " .. scale .. ".x, " .. worldNormal .. ", " .. toEye,
        "add " .. scale .. ".x, " .. scale .. ".x, " .. scale .. ".x",
        "mad " .. toEye .. ".xyz, " .. worldNormal .. ", " .. scale .. ".x, -" .. toEye,
        "mov " .. dst .. ".xyz, " .. toEye .. ".xzy")
end

-- A world vector in cube axes into dst.xyz.
function EnvironmentBumpVS.CubeAxes(vs, dst, vector)
    vs:Op("mov " .. dst .. ".xyz, " .. vector .. ".xzy")
end
