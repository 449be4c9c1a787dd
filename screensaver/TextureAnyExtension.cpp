/*
 * Tries the three extensions in the order of the list and stops at the first that loads.
 */
#include "TextureAnyExtension.h"

#include "Engine/Graphics/DXUtil.h"

IDirect3DTexture9* LoadTextureAnyExtension(const std::string& baseName)
{
    for (const char* pszExtension : {".dds", ".tga", ".png"})
        if (IDirect3DTexture9* pTexture = DXUtil::LoadTextureFromStorage(baseName + pszExtension))
            return pTexture;
    return nullptr;
}
