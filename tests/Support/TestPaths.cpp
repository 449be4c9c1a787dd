#include "Support/TestPaths.h"

#include <cstdlib>

namespace
{
std::string FromEnvironment(const char* pszVariable, const std::string& name)
{
    const char* pszRoot = std::getenv(pszVariable);
    const std::string root = pszRoot && *pszRoot ? pszRoot : ".";
    return root + "/" + name;
}
} // namespace

namespace TestPaths
{
std::string Output(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_OUTPUT", name);
}

std::string Data(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_DATA", name);
}

std::string Pack(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_PACKS", name);
}
} // namespace TestPaths
