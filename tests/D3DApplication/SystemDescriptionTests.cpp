#include "D3DApplication/SystemDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
WindowsVersionRecord MakeVersion(DWORD dwMajor, DWORD dwMinor, DWORD dwBuild, BYTE nProductType, WORD wSuite,
                                 WORD wArch, DWORD dwEdition = 0, const char* pszServicePack = "")
{
    WindowsVersionRecord record;
    record.bValid = true;
    record.Version.dwOSVersionInfoSize = sizeof(record.Version);
    record.Version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    record.Version.dwMajorVersion = dwMajor;
    record.Version.dwMinorVersion = dwMinor;
    record.Version.dwBuildNumber = dwBuild;
    record.Version.wProductType = nProductType;
    record.Version.wSuiteMask = wSuite;
    std::strncpy(record.Version.szCSDVersion, pszServicePack, sizeof(record.Version.szCSDVersion) - 1);
    record.wProcessorArchitecture = wArch;
    record.dwProductType = dwEdition;
    return record;
}

constexpr BYTE kWorkstation = VER_NT_WORKSTATION;
constexpr BYTE kServer = VER_NT_SERVER;
constexpr WORD kX64 = PROCESSOR_ARCHITECTURE_AMD64;
constexpr WORD kX86 = PROCESSOR_ARCHITECTURE_INTEL;
constexpr WORD kItanium = PROCESSOR_ARCHITECTURE_IA64;

TEST(WindowsVersionName, FollowsTheVersionRecord)
{
    WindowsVersionRecord r2 = MakeVersion(5, 2, 3790, kServer, VER_SUITE_ENTERPRISE, kX86);
    r2.bServerR2 = true;
    WindowsVersionRecord invalid = MakeVersion(10, 0, 19045, kWorkstation, 0, kX64, 48);
    invalid.bValid = false;
    WindowsVersionRecord windows98 = MakeVersion(4, 10, 1998, kWorkstation, 0, kX86);
    windows98.Version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;

    const struct
    {
        const char* pszName;
        WindowsVersionRecord Record;
        const char* pszExpected;
    } rows[] = {
        {"Windows 11 Pro", MakeVersion(10, 0, 22621, kWorkstation, 0, kX64, 48),
         "Microsoft Windows 11 Pro (build 22621), 64-bit"},
        {"Windows 10 Pro", MakeVersion(10, 0, 19045, kWorkstation, 0, kX64, 48),
         "Microsoft Windows 10 Pro (build 19045), 64-bit"},
        {"edition 130 keeps its first letter", MakeVersion(10, 0, 10240, kWorkstation, 0, kX64, 130),
         "Microsoft Windows 10 Enterprise 2015 LTSB N Evaluation (build 10240), 64-bit"},
        {"unknown edition adds no word", MakeVersion(10, 0, 19045, kWorkstation, 0, kX86, 0x1234),
         "Microsoft Windows 10  (build 19045), 32-bit"},
        {"server 2016", MakeVersion(10, 0, 14393, kServer, 0, kX64, 7),
         "Microsoft Windows Server 2016  (build 14393), 64-bit"},
        {"Windows 7 with a service pack", MakeVersion(6, 1, 7601, kWorkstation, 0, kX86, 1, "Service Pack 1"),
         "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 32-bit"},
        {"Windows 8 on another processor", MakeVersion(6, 2, 9200, kWorkstation, 0, PROCESSOR_ARCHITECTURE_ARM, 48),
         "Microsoft Windows 8 Professional (build 9200)"},
        {"server 2008 R2", MakeVersion(6, 1, 7600, kServer, 0, kX64, 8),
         "Microsoft Windows Server 2008 R2 Datacenter Edition (build 7600), 64-bit"},
        {"2003 R2", r2, "Microsoft Windows Server 2003 R2, Enterprise Edition (build 3790)"},
        {"XP x64", MakeVersion(5, 2, 3790, kWorkstation, 0, kX64, 0, "Service Pack 2"),
         "Microsoft Windows XP Professional x64 Edition Service Pack 2 (build 3790)"},
        {"2003 Itanium datacenter", MakeVersion(5, 2, 3790, kServer, VER_SUITE_DATACENTER, kItanium),
         "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
        {"2003 x64 standard", MakeVersion(5, 2, 3790, kServer, 0, kX64),
         "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
        {"2003 compute cluster",
         MakeVersion(5, 2, 3790, kServer, VER_SUITE_COMPUTE_SERVER | VER_SUITE_ENTERPRISE, kX86),
         "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
        {"2003 web", MakeVersion(5, 2, 3790, kServer, VER_SUITE_BLADE, kX86),
         "Microsoft Windows Server 2003, Web Edition (build 3790)"},
        {"home server", MakeVersion(5, 2, 3790, kServer, VER_SUITE_WH_SERVER, kX86),
         "Microsoft Windows Home ServerStandard Edition (build 3790)"},
        {"XP home", MakeVersion(5, 1, 2600, kWorkstation, VER_SUITE_PERSONAL, kX86, 0, "Service Pack 3"),
         "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
        {"2000 advanced server", MakeVersion(5, 0, 2195, kServer, VER_SUITE_ENTERPRISE, kX86),
         "Microsoft Windows 2000 Advanced Server (build 2195)"},
        {"NT 4", MakeVersion(4, 0, 1381, kWorkstation, 0, kX86), "Unsupported Windows version"},
        {"Windows 98", windows98, "Unsupported Windows version"},
        {"version unreadable", invalid, "Unsupported Windows version"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_EQ(GetWindowsVersionName(row.Record), row.pszExpected);
    }
}

TEST(WindowsVersionName, ReadsThisSystem)
{
    const WindowsVersionRecord record = ReadWindowsVersion();
    ASSERT_TRUE(record.bValid);
    const std::string name = GetWindowsVersionName(record);
    EXPECT_EQ(name.rfind("Microsoft Windows ", 0), 0u) << name;
    EXPECT_NE(name.find(" (build " + std::to_string(record.Version.dwBuildNumber) + "), 64-bit"), std::string::npos)
        << name;
}

// cpuid answers from a table of leaves; unknown leaves read as zero.
class FakeCpu
{
public:
    FakeCpu(const char* pszVendor, uint32_t nMaxLeaf, uint32_t nMaxExtendedLeaf)
    {
        CpuidRegisters& leaf0 = m_Leaves[0];
        leaf0.eax = nMaxLeaf;
        std::memcpy(&leaf0.ebx, pszVendor, 4);
        std::memcpy(&leaf0.edx, pszVendor + 4, 4);
        std::memcpy(&leaf0.ecx, pszVendor + 8, 4);
        m_Leaves[0x80000000u].eax = nMaxExtendedLeaf;
    }

    FakeCpu& Brand(const char* pszBrand)
    {
        char text[48] = {};
        std::strncpy(text, pszBrand, sizeof(text));
        for (uint32_t i = 0; i < 3; ++i)
            std::memcpy(&m_Leaves[0x80000002u + i], text + 16 * i, 16);
        return *this;
    }
    FakeCpu& Features(uint32_t nEdx, uint32_t nEcx)
    {
        m_Leaves[1].edx = nEdx;
        m_Leaves[1].ecx = nEcx;
        return *this;
    }
    FakeCpu& ExtendedFeatures(uint32_t nEdx)
    {
        m_Leaves[0x80000001u].edx = nEdx;
        return *this;
    }

    CpuidQuery Query() const
    {
        return [this](uint32_t nLeaf)
        {
            const auto found = m_Leaves.find(nLeaf);
            return found == m_Leaves.end() ? CpuidRegisters{} : found->second;
        };
    }

private:
    std::map<uint32_t, CpuidRegisters> m_Leaves;
};

constexpr uint32_t Bits(std::initializer_list<unsigned> bits)
{
    uint32_t nValue = 0;
    for (const unsigned nBit : bits)
        nValue |= 1u << nBit;
    return nValue;
}

TEST(ProcessorDescription, NamesBrandVendorAndFeatures)
{
    const uint32_t nBaseEdx = Bits({0, 23, 25, 26, 28});
    const uint32_t nAllEcx = Bits({0, 7, 9});
    const FakeCpu intel = FakeCpu("GenuineIntel", 0x16, 0x80000008u)
                              .Brand("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz    ")
                              .Features(nBaseEdx, nAllEcx)
                              .ExtendedFeatures(Bits({22, 30, 31}));
    const FakeCpu amd = FakeCpu("AuthenticAMD", 0x0D, 0x8000001Fu)
                            .Brand("AMD Athlon(tm) 64 X2 Dual Core Processor 4800+")
                            .Features(nBaseEdx, nAllEcx)
                            .ExtendedFeatures(Bits({22, 30, 31}));
    const FakeCpu oldIntel = FakeCpu("GenuineIntel", 2, 0x80000000u).Features(Bits({0, 23}), 0);
    const FakeCpu noLeaves = FakeCpu("CyrixInstead", 0, 0);

    const struct
    {
        const char* pszName;
        const FakeCpu& Cpu;
        const char* pszExpected;
    } rows[] = {
        {"Intel", intel,
         "CPU: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz (GenuineIntel)\n"
         " features: FPU MMX SSE SSE2 SSE3 SSSE3 EST HTT \n"},
        {"AMD", amd,
         "CPU: AMD Athlon(tm) 64 X2 Dual Core Processor 4800+ (AuthenticAMD)\n"
         " features: FPU MMX SSE SSE2 SSE3 HTT 3DNow! Ex3DNow! MmxExt \n"},
        {"no brand leaves", oldIntel, "CPU: GenuineIntel\n features: FPU MMX \n"},
        {"no feature leaf", noLeaves, "CPU: CyrixInstead\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_EQ(DescribeProcessor(row.Cpu.Query()), row.pszExpected);
    }
}

TEST(ProcessorDescription, ReadsThisMachine)
{
    const std::string lines = DescribeProcessor(ReadCpuid);
    EXPECT_EQ(lines.rfind("CPU: ", 0), 0u) << lines;
    EXPECT_NE(lines.find(" features: FPU "), std::string::npos) << lines;
}
} // namespace
