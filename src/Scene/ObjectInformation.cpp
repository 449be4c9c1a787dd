#include "Scene/ObjectInformation.h"

#include <algorithm>

CObjectInformation::CObjectInformation()
{
    CObjectInformationRegistry::GetInstance().Register(this);
}

CObjectInformation::CObjectInformation(const CObjectInformation& other)
    : m_bInformationEnabled(other.m_bInformationEnabled)
{
    CObjectInformationRegistry::GetInstance().Register(this);
}

CObjectInformation& CObjectInformation::operator=(const CObjectInformation& other)
{
    m_bInformationEnabled = other.m_bInformationEnabled;
    return *this;
}

CObjectInformation::~CObjectInformation()
{
    CObjectInformationRegistry::GetInstance().Unregister(this);
}

CObjectInformationRegistry& CObjectInformationRegistry::GetInstance()
{
    // Never destroyed: objects destroyed at exit still unregister.
    static CObjectInformationRegistry* s_pRegistry = new CObjectInformationRegistry;
    return *s_pRegistry;
}

void CObjectInformationRegistry::Unregister(CObjectInformation* pObject)
{
    const auto it = std::find(m_Objects.begin(), m_Objects.end(), pObject);
    if (it != m_Objects.end())
        m_Objects.erase(it);
}
