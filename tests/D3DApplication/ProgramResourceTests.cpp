/*
 * Checks the resources linked into the running test program itself: the manifest must name a
 * supported system, and the version block the product and its major version. A null module handle
 * and the path of the current module both lead to that executable.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(ProgramResources, ManifestDeclaresWindows10)
{
    const HRSRC hManifest = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(hManifest, nullptr);
    const HGLOBAL hData = LoadResource(nullptr, hManifest);
    ASSERT_NE(hData, nullptr);
    // Resource data has no terminating zero, so the length must come from SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(hData)), SizeofResource(nullptr, hManifest));
    EXPECT_NE(text.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

TEST(ProgramResources, VersionNamesTheProduct)
{
    char szPath[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, szPath, MAX_PATH), 0u);
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSizeA(szPath, &dwHandle);
    ASSERT_GT(dwSize, 0u);
    std::vector<char> info(dwSize);
    ASSERT_TRUE(GetFileVersionInfoA(szPath, 0, dwSize, info.data()));

    // VerQueryValueA returns pointers into info, so the buffer must outlive them.
    char* pszProduct = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&pszProduct), &nLength));
    EXPECT_STREQ(pszProduct, "Ashgrove Hall 3D Screensaver");

    VS_FIXEDFILEINFO* pFixed = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&pFixed), &nLength));
    EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(pFixed->dwProductVersionMS), 1u);
}
} // namespace
