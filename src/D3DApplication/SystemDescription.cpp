/*
 * Turns Windows version data and cpuid registers into readable log text. ReadWindowsVersion
 * gathers a record from the system, and GetWindowsVersionName picks a branch by major version,
 * looks the edition up in a product table, then adds service pack, build and bitness.
 * DescribeProcessor asks its query parameter for cpuid leaves and formats the answers; ReadCpuid
 * fits that parameter. Apart from the overload without arguments, the text builders work only on
 * what they are given, so a made-up record or query serves them as well as the real system.
 */
#include "D3DApplication/SystemDescription.h"

#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/TextConversion.h"

#include <cpuid.h>

#include <cstring>

namespace
{
struct ProductName
{
    DWORD dwType;
    const char* pszName;
};

// GetProductInfo types of Windows 10 and 11.
const ProductName kWindows10Products[] = {
    {4, "Enterprise"},
    {27, "Enterprise N"},
    {48, "Pro"},
    {49, "Pro N"},
    {70, "Enterprise E"},
    {72, "Enterprise Evaluation "},
    {84, "Enterprise N Evaluation "},
    {98, "Home N"},
    {99, "Home China"},
    {100, "Home Single Language"},
    {101, "Home"},
    {121, "Education"},
    {122, "Education N"},
    {123, "IoT Core"},
    {125, "Enterprise 2015 LTSB "},
    {126, "Enterprise 2015 LTSB N"},
    {129, "Enterprise 2015 LTSB Evaluation"},
    {130, "Enterprise 2015 LTSB N Evaluation"},
    {161, "Pro for Workstations"},
    {162, "Pro for Workstations N"},
};

// GetProductInfo types of Windows Vista to 8.1.
const ProductName kWindows6Products[] = {
    {1, "Ultimate Edition"},
    {2, "Home Basic Edition"},
    {3, "Home Premium Edition"},
    {4, "Enterprise Edition"},
    {6, "Business Edition"},
    {7, "Standard Edition"},
    {8, "Datacenter Edition"},
    {9, "Small Business Server"},
    {10, "Enterprise Edition"},
    {11, "Starter Edition"},
    {12, "Datacenter Edition (core installation)"},
    {13, "Standard Edition (core installation)"},
    {14, "Enterprise Edition (core installation)"},
    {15, "Enterprise Edition for Itanium-based Systems"},
    {17, "Web Server Edition"},
    {18, "Cluster Server Edition"},
    {25, "Small Business Server Premium Edition"},
    {48, "Professional"},
};

// Returns the first match, or an empty text for a type the table lacks, so that callers can append
// the result without a test. The names are literals and outlive the call.
template <size_t N>
const char* FindProductName(const ProductName (&table)[N], DWORD dwType)
{
    for (const ProductName& product : table)
    {
        if (product.dwType == dwType)
            return product.pszName;
    }
    return "";
}

// The names end in a space because the edition is appended right after them.
const char* Windows6Name(DWORD dwMinor, bool bWorkstation)
{
    switch (dwMinor)
    {
    case 0: return bWorkstation ? "Windows Vista " : "Windows Server 2008 ";
    case 1: return bWorkstation ? "Windows 7 " : "Windows Server 2008 R2 ";
    case 2: return bWorkstation ? "Windows 8 " : "Windows Server 2012 ";
    case 3: return bWorkstation ? "Windows 8.1 " : "Windows Server 2012 R2 ";
    default: return "";
    }
}

// The tests run from special to general and the first match wins: the R2 flag beats the suite
// bits, and those beat the workstation test.
std::string Windows2003Name(const WindowsVersionRecord& record, bool bWorkstation)
{
    const WORD wSuite = record.Version.wSuiteMask;
    const WORD wArch = record.wProcessorArchitecture;
    std::string name;
    if (record.bServerR2)
        name = "Windows Server 2003 R2, ";
    else if (wSuite & VER_SUITE_STORAGE_SERVER)
        name = "Windows Storage Server 2003";
    else if (wSuite & VER_SUITE_WH_SERVER)
        name = "Windows Home Server";
    else if (bWorkstation && wArch == PROCESSOR_ARCHITECTURE_AMD64)
        name = "Windows XP Professional x64 Edition";
    else
        name = "Windows Server 2003, ";

    // The editions below are server editions; XP x64 is complete as it stands.
    if (bWorkstation)
        return name;
    if (wArch == PROCESSOR_ARCHITECTURE_IA64)
    {
        if (wSuite & VER_SUITE_DATACENTER)
            name += "Datacenter Edition for Itanium-based Systems";
        else if (wSuite & VER_SUITE_ENTERPRISE)
            name += "Enterprise Edition for Itanium-based Systems";
    }
    else if (wArch == PROCESSOR_ARCHITECTURE_AMD64)
    {
        // Datacenter is tested before Enterprise, so a mask with both bits is named Datacenter.
        if (wSuite & VER_SUITE_DATACENTER)
            name += "Datacenter x64 Edition";
        else if (wSuite & VER_SUITE_ENTERPRISE)
            name += "Enterprise x64 Edition";
        else
            name += "Standard x64 Edition";
    }
    else if (wSuite & VER_SUITE_COMPUTE_SERVER)
        name += "Compute Cluster Edition";
    else if (wSuite & VER_SUITE_DATACENTER)
        name += "Datacenter Edition";
    else if (wSuite & VER_SUITE_ENTERPRISE)
        name += "Enterprise Edition";
    else if (wSuite & VER_SUITE_BLADE)
        name += "Web Edition";
    else
        name += "Standard Edition";
    return name;
}

std::string Windows2000Name(WORD wSuite, bool bWorkstation)
{
    std::string name = "Windows 2000 ";
    if (bWorkstation)
        name += "Professional";
    else if (wSuite & VER_SUITE_DATACENTER)
        name += "Datacenter Server";
    else if (wSuite & VER_SUITE_ENTERPRISE)
        name += "Advanced Server";
    else
        name += "Server";
    return name;
}

// Takes the register's bytes in memory order, low byte first on x86: 0x756E6547 gives "Genu". The
// explicit length keeps zero bytes in the text, so the result is always four characters long.
std::string RegisterText(uint32_t nValue)
{
    char text[4];
    std::memcpy(text, &nValue, sizeof(text));
    return std::string(text, sizeof(text));
}

// Each word brings its own trailing space, so the order of the calls is the order in the log and
// no separator logic is needed.
void AddFeature(std::string& words, bool bPresent, const char* pszWord)
{
    if (!bPresent)
        return;
    words += pszWord;
    words += ' ';
}

// nBit must be 0 to 31; a shift by the full width or more is undefined.
constexpr bool Bit(uint32_t nValue, unsigned nBit)
{
    return (nValue >> nBit) & 1u;
}
} // namespace

WindowsVersionRecord ReadWindowsVersion()
{
    WindowsVersionRecord record;
    record.bValid = GetWindowsVersion(record.Version);

    SYSTEM_INFO info = {};
    using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    // Under WOW64 GetSystemInfo describes the emulated 32-bit processor, the native function the
    // real one. The bitness in the text is therefore the system's, not this process's.
    const auto pfnNative =
        FindSystemFunction<GetNativeSystemInfoFn>(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo");
    if (pfnNative)
        pfnNative(&info);
    else
        GetSystemInfo(&info);
    record.wProcessorArchitecture = info.wProcessorArchitecture;

    // GetProductInfo came with version 6. For older systems the type stays 0, which neither
    // product table contains.
    if (record.bValid && record.Version.dwMajorVersion >= 6)
    {
        GetProductInfo(record.Version.dwMajorVersion, record.Version.dwMinorVersion, record.Version.wServicePackMajor,
                       record.Version.wServicePackMinor, &record.dwProductType);
    }
    record.bServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;
    return record;
}

// A 6.1 workstation of type 48 with a service pack, build 7601 on AMD64 gives "Microsoft " +
// "Windows 7 " + "Professional" + " Service Pack 1" + " (build 7601)" + ", 64-bit".
std::string GetWindowsVersionName(const WindowsVersionRecord& record)
{
    const OSVERSIONINFOEXA& version = record.Version;
    if (!record.bValid || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5)
        return "Unsupported Windows version";

    const bool bWorkstation = version.wProductType == VER_NT_WORKSTATION;
    std::string name = "Microsoft ";
    // Windows 11 still reports version 10.0, so only the build number tells the two apart: 19045
    // is Windows 10, 22000 and up Windows 11.
    if (version.dwMajorVersion == 10 && version.dwMinorVersion == 0)
    {
        if (!bWorkstation)
            name += "Windows Server 2016 ";
        else
            name += version.dwBuildNumber < 22000 ? "Windows 10 " : "Windows 11 ";
        name += FindProductName(kWindows10Products, record.dwProductType);
    }
    else if (version.dwMajorVersion == 6)
    {
        name += Windows6Name(version.dwMinorVersion, bWorkstation);
        name += FindProductName(kWindows6Products, record.dwProductType);
    }
    else if (version.dwMajorVersion == 5)
    {
        // 5.2 is shared by Server 2003 and XP x64, which is why that case needs the whole record
        // with its architecture and R2 flag.
        switch (version.dwMinorVersion)
        {
        case 2: name += Windows2003Name(record, bWorkstation); break;
        case 1:
            name += "Windows XP ";
            name += (version.wSuiteMask & VER_SUITE_PERSONAL) ? "Home Edition" : "Professional";
            break;
        case 0: name += Windows2000Name(version.wSuiteMask, bWorkstation); break;
        default: break;
        }
    }

    const std::string servicePack = BoundedText(version.szCSDVersion);
    if (!servicePack.empty())
        name += ' ' + servicePack;
    name += " (build " + std::to_string(version.dwBuildNumber) + ")";
    // The 5.x names carry their x64 or Itanium edition themselves. Architectures other than these
    // two get no suffix.
    if (version.dwMajorVersion > 5)
    {
        if (record.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
            name += ", 64-bit";
        else if (record.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL)
            name += ", 32-bit";
    }
    return name;
}

std::string GetWindowsVersionName()
{
    return GetWindowsVersionName(ReadWindowsVersion());
}

// No subleaf is passed, so this suits leaves whose answer does not depend on one, such as those
// DescribeProcessor asks for.
CpuidRegisters ReadCpuid(uint32_t nLeaf)
{
    CpuidRegisters registers = {};
    __cpuid(nLeaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}

// The query must hold a callable: an empty std::function throws std::bad_function_call on the
// first leaf.
std::string DescribeProcessor(const CpuidQuery& query)
{
    const CpuidRegisters leaf0 = query(0);
    // The vendor text lies in ebx, edx, ecx, in that order: "Genu", "ineI", "ntel".
    const std::string vendor = RegisterText(leaf0.ebx) + RegisterText(leaf0.edx) + RegisterText(leaf0.ecx);
    const bool bAmd = vendor == "AuthenticAMD";
    const bool bIntel = vendor == "GenuineIntel";

    // This leaf reports the highest extended leaf. The brand text takes 0x80000002 to 0x80000004,
    // so a lower maximum means there is none.
    const uint32_t nMaxExtendedLeaf = query(0x80000000u).eax;
    std::string lines;
    if (nMaxExtendedLeaf < 0x80000004u)
    {
        lines = "CPU: " + vendor + "\n";
    }
    else
    {
        char brand[48];
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Each leaf yields 16 characters in the order eax, ebx, ecx, edx, which is the field
            // order of CpuidRegisters; reordering that struct would scramble the text. The last
            // round fills bytes 32 to 47.
            const CpuidRegisters part = query(0x80000002u + i);
            std::memcpy(brand + i * 16, &part, sizeof(part));
        }
        std::string text = BoundedText(brand);
        // Cuts trailing blanks: for "Fast CPU  " the last other character is at 7, so the erase
        // starts at 8. For blanks alone the search gives npos, and npos + 1 wraps to 0, which
        // empties the text.
        text.erase(text.find_last_not_of(' ') + 1);
        lines = "CPU: " + text + " (" + vendor + ")\n";
    }

    std::string words;
    // eax of leaf 0 is the highest basic leaf, so leaf 1 is asked for only where it exists.
    if (leaf0.eax > 0)
    {
        const CpuidRegisters leaf1 = query(1);
        AddFeature(words, Bit(leaf1.edx, 0), "FPU");
        AddFeature(words, Bit(leaf1.edx, 23), "MMX");
        AddFeature(words, Bit(leaf1.edx, 25), "SSE");
        AddFeature(words, Bit(leaf1.edx, 26), "SSE2");
        AddFeature(words, Bit(leaf1.ecx, 0), "SSE3");
        // These two are looked at for Intel only; their absence from another vendor's line says
        // nothing about that processor.
        if (bIntel)
        {
            AddFeature(words, Bit(leaf1.ecx, 9), "SSSE3");
            AddFeature(words, Bit(leaf1.ecx, 7), "EST");
        }
        AddFeature(words, Bit(leaf1.edx, 28), "HTT");
        // The extended leaf has its own maximum, checked apart from the basic one.
        if (bAmd && nMaxExtendedLeaf >= 0x80000001u)
        {
            const CpuidRegisters extended = query(0x80000001u);
            AddFeature(words, Bit(extended.edx, 31), "3DNow!");
            AddFeature(words, Bit(extended.edx, 30), "Ex3DNow!");
            AddFeature(words, Bit(extended.edx, 22), "MmxExt");
        }
    }
    if (!words.empty())
        lines += " features: " + words + "\n";
    return lines;
}
