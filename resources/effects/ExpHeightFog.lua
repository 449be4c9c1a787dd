-- The height fog of the scene (vs_3_0 and ps_3_0 parts): an exponential fog
-- along the view ray whose density is full below HeightMin, thins above it
-- by FogFalloff and ends at HeightMax. The fog map, scrolled by two waves,
-- can lift the fog's height and tint its colour.
--
-- Variables, as the scene application fills them:
--   FogParams2  (Opacity, Density, HeightMin, HeightMax); zero: no fog
--   FogParams3  (UseFogMapHeight, FogFalloff, UseFogMapColor, 0)
--   Wave1Params, Wave2Params  (Speed.x, Speed.y, Height, Scale)
--   SceneSizeFog  (Size.x, -Size.y, Displacement.x, Displacement.y)
--   FogMap, FogColor, EyePosition, Time
--
--   amount = Opacity × (1 − 2^(−log2(e) × Density × distance × h))
--   h = saturate((HeightMax − z) / (HeightMax − HeightMin)) × 2^(−FogFalloff × max(z − HeightMin, 0))
-- with z the surface's height, raised by the fog map's waves when asked.

ExpHeightFog = {}

-- In the vertex shader: the height, the distance to the eye and the first
-- wave's coordinates into one value, the second wave's into another.
-- Returns the pixel shader's two registers.
function ExpHeightFog.Vertex(vs, link, worldPosition)
    local outA, inA = link:Value()
    local outB, inB = link:Value(".xy")
    local eye = vs:Constant("EyePosition")
    local size = vs:Constant("SceneSizeFog")
    local time = vs:Constant("Time")
    local wave1 = vs:Constant("Wave1Params")
    local wave2 = vs:Constant("Wave2Params")
    local t, uv = vs:Temp(), vs:Temp()
    vs:Op("add " .. t .. ".xyz, " .. worldPosition .. ", -" .. eye,
        "dp3 " .. t .. ".w, " .. t .. ", " .. t,
        "rsq " .. t .. ".w, " .. t .. ".w",
        "rcp " .. outA .. ".y, " .. t .. ".w",
        "mov " .. outA .. ".x, " .. worldPosition .. ".z",
        -- The map covers the scene: (position + displacement) / size.
        "add " .. uv .. ".xy, " .. worldPosition .. ", " .. size .. ".zw",
        "rcp " .. t .. ".x, " .. size .. ".x",
        "rcp " .. t .. ".y, " .. size .. ".y",
        "mul " .. uv .. ".xy, " .. uv .. ", " .. t,
        "mul " .. t .. ".xy, " .. wave1 .. ", " .. time .. ".x",
        "mad " .. outA .. ".zw, " .. uv .. ".xyxy, " .. wave1 .. ".w, " .. t .. ".xyxy",
        "mul " .. t .. ".xy, " .. wave2 .. ", " .. time .. ".x",
        "mad " .. outB .. ".xy, " .. uv .. ", " .. wave2 .. ".w, " .. t)
    return inA, inB
end

-- Two registers: the fog amount (0 to 1) in the first's x, the fog colour
-- in the second's rgb.
local function Amount(ps, inA, inB)
    local map = ps:Sampler("2d", "FogMap", {"AddressU", "Wrap", "AddressV", "Wrap", "MinFilter", "Linear",
        "MagFilter", "Linear"})
    local params2 = ps:Constant("FogParams2")
    local params3 = ps:Constant("FogParams3")
    local wave1 = ps:Constant("Wave1Params")
    local wave2 = ps:Constant("Wave2Params")
    local k = ps:Def(0, 1, 1.442695, 0.0001)
    local first, second, f = ps:Temp(), ps:Temp(), ps:Temp()
    ps:Op("mov " .. first .. ".xy, " .. inA .. ".zw",
        "texld " .. first .. ", " .. first .. ", " .. map,
        "texld " .. second .. ", " .. inB .. ", " .. map,
        -- The height, raised by the waves when the map gives heights.
        "mul " .. f .. ".x, " .. first .. ".x, " .. wave1 .. ".z",
        "mad " .. f .. ".x, " .. second .. ".x, " .. wave2 .. ".z, " .. f .. ".x",
        "mad " .. f .. ".x, " .. f .. ".x, " .. params3 .. ".x, " .. inA .. ".x",
        -- Full below HeightMax's ramp, thinning above HeightMin.
        "add " .. f .. ".y, " .. params2 .. ".w, -" .. f .. ".x",
        "add " .. f .. ".z, " .. params2 .. ".w, -" .. params2 .. ".z",
        "max " .. f .. ".z, " .. f .. ".z, " .. k .. ".w",
        "rcp " .. f .. ".z, " .. f .. ".z",
        "mul_sat " .. f .. ".y, " .. f .. ".y, " .. f .. ".z",
        "add " .. f .. ".z, " .. f .. ".x, -" .. params2 .. ".z",
        "max " .. f .. ".z, " .. f .. ".z, " .. k .. ".x",
        "mul " .. f .. ".z, " .. f .. ".z, -" .. params3 .. ".y",
        "exp " .. f .. ".z, " .. f .. ".z",
        "mul " .. f .. ".y, " .. f .. ".y, " .. f .. ".z",
        -- Along the view ray.
        "mul " .. f .. ".w, " .. params2 .. ".y, " .. inA .. ".y",
        "mul " .. f .. ".w, " .. f .. ".w, " .. f .. ".y",
        "mul " .. f .. ".w, " .. f .. ".w, -" .. k .. ".z",
        "exp " .. f .. ".w, " .. f .. ".w",
        "add " .. f .. ".w, " .. k .. ".y, -" .. f .. ".w",
        "mul_sat " .. f .. ".x, " .. f .. ".w, " .. params2 .. ".x",
        -- The colour, tinted by the map when asked.
        "lrp " .. second .. ".xyz, " .. params3 .. ".z, " .. first .. ", " .. k .. ".y",
        "mul " .. second .. ".xyz, " .. second .. ", " .. ps:Constant("FogColor"))
    return f, second
end

-- colour.rgb drawn through the fog.
function ExpHeightFog.Blend(ps, colour, inA, inB)
    local amount, fogColour = Amount(ps, inA, inB)
    ps:Op("lrp " .. colour .. ".xyz, " .. amount .. ".x, " .. fogColour .. ", " .. colour)
end

-- colour.rgb of an added light pass, dimmed as the fog hides it.
function ExpHeightFog.Attenuate(ps, colour, inA, inB)
    local amount = Amount(ps, inA, inB)
    local one = ps:Def(1, 0, 0, 0)
    ps:Op("add " .. amount .. ".x, " .. one .. ".x, -" .. amount .. ".x",
        "mul " .. colour .. ".xyz, " .. colour .. ", " .. amount .. ".x")
end

-- The fog alone as a layer to blend over what is drawn: colour.rgb the fog
-- colour, colour.a its amount.
function ExpHeightFog.Layer(ps, colour, inA, inB)
    local amount, fogColour = Amount(ps, inA, inB)
    ps:Op("mov " .. colour .. ".xyz, " .. fogColour,
        "mov " .. colour .. ".w, " .. amount .. ".x")
end
