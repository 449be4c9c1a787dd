-- The multi-materials (vs_3_0 and ps_3_0): two diffuse textures blended by a
-- mask, lit per vertex by up to four lights and drawn through the height
-- fog. The mask picks Diffuse where it is 1 and Diffuse2 where it is 0; it
-- is stretched by ColorRamp (Min, Max, 1, 1): saturate((mask - Min) /
-- (Max - Min)).
--
-- kind "Alpha": the Alpha map's alpha; "VertexColor": the vertex colour's
-- alpha; "NormalZMask": the world normal's z (flat ground Diffuse, steep
-- slopes Diffuse2).

MultiMaterial = {}

function MultiMaterial.Effect(kind)
    local diffuseSet = Utils.CoordinateSet(Variable.DiffuseTexCoordIndex)
    local secondSet = Utils.CoordinateSet(Variable.Diffuse2TexCoordIndex)
    local maskSet = Utils.CoordinateSet(Variable.AlphaTexCoordIndex)
    local setCount = math.max(diffuseSet, secondSet) + 1
    local vs, ps = Utils.Shader("vs_3_0"), Utils.Shader("ps_3_0")
    local link = Utils.Link(vs, ps)

    local position = BumpVS.Position(vs)
    local normal = BumpVS.Normal(vs)
    local outLit, inLit = link:Value()
    local outUV, inUV = link:Value()
    local outMask, inMask = link:Value()
    vs:Op("mov " .. outLit .. ", " .. BumpVS.Lighting(vs, position, normal, 4))
    BumpVS.MapTexCoord(vs, outUV, "xy", "Diffuse", diffuseSet)
    BumpVS.MapTexCoord(vs, outUV, "zw", "Diffuse2", secondSet)
    if kind == "Alpha" then
        setCount = math.max(setCount, maskSet + 1)
        BumpVS.MapTexCoord(vs, outMask, "xy", "Alpha", maskSet)
    elseif kind == "VertexColor" then
        vs:Dcl("dcl_color v8")
        vs:Op("mov " .. outMask .. ", v8.wwww")
    else
        vs:Op("mov " .. outMask .. ", " .. normal .. ".zzzz")
    end
    local fogA, fogB = ExpHeightFog.Vertex(vs, link, position)

    local first, second, mask, uv = ps:Temp(), ps:Temp(), ps:Temp(), ps:Temp()
    local ramp = ps:Constant("ColorRamp")
    local k = ps:Def(0.0001, 0, 0, 0)
    ps:Op("texld " .. first .. ", " .. inUV .. ", " .. Utils.MapSampler(ps, "2d", "Diffuse"),
        "mov " .. uv .. ".xy, " .. inUV .. ".zw",
        "texld " .. second .. ", " .. uv .. ", " .. Utils.MapSampler(ps, "2d", "Diffuse2"))
    if kind == "Alpha" then
        ps:Op("texld " .. mask .. ", " .. inMask .. ", " .. Utils.MapSampler(ps, "2d", "Alpha"),
            "mov " .. mask .. ".x, " .. mask .. ".w")
    else
        ps:Op("mov " .. mask .. ".x, " .. inMask .. ".x")
    end
    ps:Op("add " .. mask .. ".y, " .. ramp .. ".y, -" .. ramp .. ".x",
        "max " .. mask .. ".y, " .. mask .. ".y, " .. k .. ".x",
        "rcp " .. mask .. ".y, " .. mask .. ".y",
        "add " .. mask .. ".x, " .. mask .. ".x, -" .. ramp .. ".x",
        "mul_sat " .. mask .. ".x, " .. mask .. ".x, " .. mask .. ".y",
        "lrp " .. first .. ", " .. mask .. ".x, " .. first .. ", " .. second,
        "mul " .. first .. ", " .. first .. ", " .. inLit)
    ExpHeightFog.Blend(ps, first, fogA, fogB)
    ps:Op("mov oC0, " .. first)

    local shaders = Utils.Shaders(vs, ps, setCount, false, kind == "VertexColor")
    return Utils.Technique("MultiMaterial", Utils.CommonStates() .. shaders)
end
