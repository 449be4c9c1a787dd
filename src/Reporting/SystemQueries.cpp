// The system's own answers to SystemInfo::ISystemQueries: DirectDraw,
// EnumDisplayDevices, Direct3D 9 and WMI.

#include <windows.h>

#include <d3d9.h>
#include <ddraw.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <cstring>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Reporting/SystemInfo.h"
#include "Reporting/WmiValues.h"

namespace SystemInfo
{
namespace
{
constexpr size_t kMaxDriverName = 512;
constexpr ULONG kMaxVideoControllers = 10;
// WMI can stall for a long time; no query may hold the dialog up longer.
constexpr ULONGLONG kWmiWaitMs = 5000;

// A library of the system folder, never one that lies beside the program,
// freed again at the end of the scope.
class CSystemLibrary
{
public:
    explicit CSystemLibrary(const char* pszName)
    {
        char path[MAX_PATH] = {};
        const UINT nLength = GetSystemDirectoryA(path, MAX_PATH);
        if (nLength == 0 || nLength + 1 + std::strlen(pszName) >= MAX_PATH)
            return;
        std::strcat(path, "\\");
        std::strcat(path, pszName);
        m_hModule = LoadLibraryA(path);
    }
    ~CSystemLibrary()
    {
        if (m_hModule)
            FreeLibrary(m_hModule);
    }
    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    template <typename Function>
    Function Find(const char* pszName) const
    {
        return FindSystemFunction<Function>(m_hModule, pszName);
    }

private:
    HMODULE m_hModule = nullptr;
};

// COM for the calling thread, ended again only when this scope began it
// (S_OK or S_FALSE); a thread already in another apartment keeps it.
class CComScope
{
public:
    CComScope() : m_hResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~CComScope()
    {
        if (SUCCEEDED(m_hResult))
            CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT m_hResult;
};

class CBstr
{
public:
    explicit CBstr(const wchar_t* pszText) : m_Text(SysAllocString(pszText)) {}
    ~CBstr() { SysFreeString(m_Text); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;

    operator BSTR() const { return m_Text; }

private:
    BSTR m_Text;
};

class CVariant
{
public:
    CVariant() { VariantInit(&m_Value); }
    ~CVariant() { VariantClear(&m_Value); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;

    VARIANT* operator&() { return &m_Value; }
    const VARIANT& Get() const { return m_Value; }

private:
    VARIANT m_Value;
};

// The namespace with the caller's credentials; null when WMI is not there.
ComPtr<IWbemServices> ConnectWmi(const wchar_t* pszNamespace)
{
    ComPtr<IWbemLocator> pLocator;
    if (!HR_CHECK("ConnectWmi", CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                                 reinterpret_cast<void**>(pLocator.GetAddressOf()))))
        return nullptr;
    ComPtr<IWbemServices> pServices;
    const CBstr name(pszNamespace);
    if (!HR_CHECK("ConnectWmi", pLocator->ConnectServer(name, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                                        pServices.GetAddressOf())))
        return nullptr;
    // An in-process service has no proxy to secure; its failure is harmless.
    CoSetProxyBlanket(pServices.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    return pServices;
}

struct DriverSearch
{
    HMONITOR hMonitor;
    bool bFound;
    std::string driverName;
};

BOOL WINAPI OnDirectDrawDevice(GUID*, LPSTR, LPSTR pszDriverName, LPVOID pContext, HMONITOR hMonitor)
{
    auto* pSearch = static_cast<DriverSearch*>(pContext);
    if (hMonitor == pSearch->hMonitor)
    {
        pSearch->bFound = true;
        pSearch->driverName.assign(pszDriverName ? pszDriverName : "",
                                   pszDriverName ? strnlen(pszDriverName, kMaxDriverName) : 0);
    }
    return TRUE;
}

class CWindowsSystemQueries : public ISystemQueries
{
public:
    bool FindDirectDrawDriver(HMONITOR hMonitor, std::string& driverName) override
    {
        const CSystemLibrary ddraw("ddraw.dll");
        const auto pfnEnumerate = ddraw.Find<decltype(&DirectDrawEnumerateExA)>("DirectDrawEnumerateExA");
        if (!pfnEnumerate)
            return false;
        DriverSearch search = {hMonitor, false, std::string()};
        if (FAILED(pfnEnumerate(&OnDirectDrawDevice, &search, DDENUM_ATTACHEDSECONDARYDEVICES)) || !search.bFound)
            return false;
        driverName = search.driverName;
        return true;
    }

    bool GetDisplayDevice(DWORD nIndex, DISPLAY_DEVICEA& device) override
    {
        device.cb = sizeof(device);
        return EnumDisplayDevicesA(nullptr, nIndex, &device, 0) != FALSE;
    }
    bool GetMonitorInfo(HMONITOR hMonitor, MONITORINFOEXA& info) override
    {
        info.cbSize = sizeof(info);
        return ::GetMonitorInfoA(hMonitor, &info) != FALSE;
    }
    bool GetMonitorDevice(const char* pszAdapterName, DWORD nIndex, DISPLAY_DEVICEA& device) override
    {
        device.cb = sizeof(device);
        return EnumDisplayDevicesA(pszAdapterName, nIndex, &device, 0) != FALSE;
    }

    bool QueryVideoControllers(std::vector<VideoController>& controllers) override
    {
        const CComScope com;
        const ComPtr<IWbemServices> pServices = ConnectWmi(L"\\\\.\\root\\cimv2");
        ComPtr<IEnumWbemClassObject> pEnum;
        const CBstr className(L"Win32_VideoController");
        if (!pServices ||
            FAILED(pServices->CreateInstanceEnum(className, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                                 nullptr, pEnum.GetAddressOf())))
            return false;
        IWbemClassObject* objects[kMaxVideoControllers] = {};
        ULONG nReturned = 0;
        if (FAILED(pEnum->Next(static_cast<LONG>(kWmiWaitMs), kMaxVideoControllers, objects, &nReturned)))
            return false;
        for (ULONG i = 0; i < nReturned && i < kMaxVideoControllers; ++i)
        {
            CVariant pnpDeviceId;
            CVariant adapterRam;
            VideoController controller;
            if (SUCCEEDED(objects[i]->Get(L"PNPDeviceID", 0, &pnpDeviceId, nullptr, nullptr)))
                controller.pnpDeviceId = VariantToText(pnpDeviceId.Get());
            if (SUCCEEDED(objects[i]->Get(L"AdapterRAM", 0, &adapterRam, nullptr, nullptr)) &&
                !VariantToUInt32(adapterRam.Get(), controller.nAdapterRam))
                controller.nAdapterRam = 0;
            controllers.push_back(std::move(controller));
            objects[i]->Release();
        }
        return true;
    }

    bool QueryMonitorIds(std::vector<MonitorId>& monitors) override
    {
        const CComScope com;
        const ComPtr<IWbemServices> pServices = ConnectWmi(L"ROOT\\WMI");
        ComPtr<IEnumWbemClassObject> pEnum;
        const CBstr language(L"WQL");
        const CBstr query(L"SELECT * FROM WmiMonitorID");
        if (!pServices ||
            FAILED(pServices->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                        pEnum.GetAddressOf())))
            return false;
        const ULONGLONG nDeadline = GetTickCount64() + kWmiWaitMs;
        for (ULONGLONG nNow = GetTickCount64(); nNow < nDeadline; nNow = GetTickCount64())
        {
            ComPtr<IWbemClassObject> pObject;
            ULONG nReturned = 0;
            if (FAILED(pEnum->Next(static_cast<LONG>(nDeadline - nNow), 1, pObject.GetAddressOf(), &nReturned)) ||
                nReturned == 0)
                break;
            CVariant instanceName;
            CVariant nameLength;
            CVariant name;
            MonitorId monitor;
            if (SUCCEEDED(pObject->Get(L"InstanceName", 0, &instanceName, nullptr, nullptr)))
                monitor.instanceName = VariantToText(instanceName.Get());
            if (SUCCEEDED(pObject->Get(L"UserFriendlyNameLength", 0, &nameLength, nullptr, nullptr)) &&
                !VariantToUInt32(nameLength.Get(), monitor.nFriendlyNameLength))
                monitor.nFriendlyNameLength = 0;
            if (SUCCEEDED(pObject->Get(L"UserFriendlyName", 0, &name, nullptr, nullptr)))
                monitor.friendlyName = VariantToNumbers(name.Get());
            monitors.push_back(std::move(monitor));
        }
        return true;
    }

    bool GetAdapterMonitors(std::vector<HMONITOR>& monitors) override
    {
        ComPtr<IDirect3D9> pD3D;
        pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
        if (!pD3D)
            return false;
        const UINT nCount = pD3D->GetAdapterCount();
        for (UINT i = 0; i < nCount; ++i)
            monitors.push_back(pD3D->GetAdapterMonitor(i));
        return true;
    }

    uint32_t GetDirectDrawVideoMemory() override
    {
        const CSystemLibrary ddraw("ddraw.dll");
        const auto pfnCreate = ddraw.Find<decltype(&DirectDrawCreateEx)>("DirectDrawCreateEx");
        ComPtr<IDirectDraw7> pDirectDraw;
        if (!pfnCreate ||
            FAILED(pfnCreate(nullptr, reinterpret_cast<void**>(pDirectDraw.GetAddressOf()), IID_IDirectDraw7, nullptr)))
            return 0;
        DDSCAPS2 caps = {};
        caps.dwCaps = DDSCAPS_VIDEOMEMORY;
        DWORD nTotal = 0;
        DWORD nFree = 0;
        if (FAILED(pDirectDraw->GetAvailableVidMem(&caps, &nTotal, &nFree)))
            return 0;
        return nTotal;
    }
};
} // namespace

ISystemQueries& DefaultQueries()
{
    static CWindowsSystemQueries s_Queries;
    return s_Queries;
}
} // namespace SystemInfo
