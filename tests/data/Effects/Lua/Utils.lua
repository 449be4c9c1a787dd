LoadCount = (LoadCount or 0) + 1
function Tag(name) return string.char(60) .. name .. string.char(62) end
