-- The layer blend modes of the colour mix (ps_3_0), by their numbers in
-- the materials' MatDiffMixType:
--   1 Multiply  base × blend
--   2 Overlay   base < 0.5: 2 base blend; else 1 − 2 (1 − base)(1 − blend)
--   3 Add       saturate(base + blend)
--   4 Color     the blend's hue and saturation with the base's luminosity
--               (luminosity 0.3 r + 0.59 g + 0.11 b, clipped into range)
--   5 Screen    1 − (1 − base)(1 − blend)
-- Any other number is Multiply.

PhotoshopMathFP = {}

PhotoshopMathFP.kModes = {"Multiply", "Overlay", "Add", "Color", "Screen"}

-- dst.rgb = mode(base, blend); base and blend hold colours in rgb, dst is
-- a register of its own (the modes work in it).
function PhotoshopMathFP.Blend(ps, mode, dst, base, blend)
    local name = PhotoshopMathFP.kModes[mode] or "Multiply"
    return PhotoshopMathFP[name](ps, dst, base, blend)
end

function PhotoshopMathFP.Multiply(ps, dst, base, blend)
    ps:Op("mul " .. dst .. ".xyz, " .. base .. ", " .. blend)
end

function PhotoshopMathFP.Overlay(ps, dst, base, blend)
    local k = ps:Def(0.5, 1, 2, -2)
    local low, high = ps:Temp(), ps:Temp()
    ps:Op("mul " .. low .. ".xyz, " .. base .. ", " .. blend,
        "add " .. low .. ".xyz, " .. low .. ", " .. low,
        "add " .. high .. ".xyz, " .. k .. ".y, -" .. base,
        "add " .. dst .. ".xyz, " .. k .. ".y, -" .. blend,
        "mul " .. high .. ".xyz, " .. high .. ", " .. dst,
        "mad " .. high .. ".xyz, " .. high .. ", " .. k .. ".w, " .. k .. ".y",
        "add " .. dst .. ".xyz, " .. base .. ", -" .. k .. ".x",
        "cmp " .. dst .. ".xyz, " .. dst .. ", " .. high .. ", " .. low)
end

function PhotoshopMathFP.Add(ps, dst, base, blend)
    ps:Op("add_sat " .. dst .. ".xyz, " .. base .. ", " .. blend)
end

function PhotoshopMathFP.Screen(ps, dst, base, blend)
    local one = ps:Def(1, 0, 0, 0)
    local t = ps:Temp()
    ps:Op("add " .. t .. ".xyz, " .. one .. ".x, -" .. base,
        "add " .. dst .. ".xyz, " .. one .. ".x, -" .. blend,
        "mul " .. t .. ".xyz, " .. t .. ", " .. dst,
        "add " .. dst .. ".xyz, " .. one .. ".x, -" .. t)
end

-- SetLum(blend, Lum(base)) followed by ClipColor.
function PhotoshopMathFP.Color(ps, dst, base, blend)
    local weights = ps:Def(0.3, 0.59, 0.11, 0)
    local k = ps:Def(0, 1, 0.00001, 0)
    local c, l, t = ps:Temp(), ps:Temp(), ps:Temp()
    ps:Op(-- c = blend + (Lum(base) − Lum(blend))
        "dp3 " .. l .. ".x, " .. base .. ", " .. weights,
        "dp3 " .. l .. ".y, " .. blend .. ", " .. weights,
        "add " .. l .. ".x, " .. l .. ".x, -" .. l .. ".y",
        "add " .. c .. ".xyz, " .. blend .. ", " .. l .. ".x",
        -- l = Lum(c), n = min, x = max of its channels
        "dp3 " .. l .. ".x, " .. c .. ", " .. weights,
        "min " .. l .. ".y, " .. c .. ".x, " .. c .. ".y",
        "min " .. l .. ".y, " .. l .. ".y, " .. c .. ".z",
        "max " .. l .. ".z, " .. c .. ".x, " .. c .. ".y",
        "max " .. l .. ".z, " .. l .. ".z, " .. c .. ".z",
        -- Below 0: l + (c − l) l / (l − n)
        "add " .. t .. ".xyz, " .. c .. ", -" .. l .. ".x",
        "add " .. l .. ".w, " .. l .. ".x, -" .. l .. ".y",
        "max " .. l .. ".w, " .. l .. ".w, " .. k .. ".z",
        "rcp " .. l .. ".w, " .. l .. ".w",
        "mul " .. l .. ".w, " .. l .. ".w, " .. l .. ".x",
        "mad " .. dst .. ".xyz, " .. t .. ", " .. l .. ".w, " .. l .. ".x",
        "cmp " .. c .. ".xyz, " .. l .. ".y, " .. c .. ", " .. dst,
        -- Above 1: l + (c − l)(1 − l) / (x − l)
        "add " .. t .. ".xyz, " .. c .. ", -" .. l .. ".x",
        "add " .. l .. ".w, " .. l .. ".z, -" .. l .. ".x",
        "max " .. l .. ".w, " .. l .. ".w, " .. k .. ".z",
        "rcp " .. l .. ".w, " .. l .. ".w",
        "add " .. l .. ".y, " .. k .. ".y, -" .. l .. ".x",
        "mul " .. l .. ".w, " .. l .. ".w, " .. l .. ".y",
        "mad " .. dst .. ".xyz, " .. t .. ", " .. l .. ".w, " .. l .. ".x",
        "add " .. l .. ".z, " .. k .. ".y, -" .. l .. ".z",
        "cmp " .. dst .. ".xyz, " .. l .. ".z, " .. c .. ", " .. dst)
end
