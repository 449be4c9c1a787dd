#pragma once
// An IDirect3DDevice9 in front of a real device: every call goes on to it.
// While recording, the calls that set state or draw are kept in order with
// their arguments (RecordedCall) and, with copies of the data behind their
// pointers, as a replay that makes the same calls on a device; and every
// state call that sets what the device already holds (as far as the calls
// seen while recording tell) is counted by its method.
// Resources are the real device's own and are not wrapped: their calls
// (Lock, Unlock) are neither recorded nor replayed. The test owns the
// wrapper; Release never deletes it.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Support/RecordingDevice.h"

class ForwardingDevice : public IDirect3DDevice9
{
public:
    explicit ForwardingDevice(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) {}
    virtual ~ForwardingDevice() = default;
    ForwardingDevice(const ForwardingDevice&) = delete;
    ForwardingDevice& operator=(const ForwardingDevice&) = delete;

    IDirect3DDevice9* Real() const { return m_pDevice; }
    // Off (the default) the wrapper only forwards. Turning it on keeps what
    // the device is known to hold; Reset forgets it.
    void SetRecording(bool bRecording) { m_bRecording = bRecording; }
    const std::vector<RecordedCall>& Calls() const { return m_Calls; }
    // The state calls that changed nothing, by method.
    const std::map<std::string, size_t>& Redundant() const { return m_Redundant; }
    // Forgets the calls, the replay and the redundant counts, not the state.
    void ClearCalls();
    // The recorded calls once more, on that device.
    void Replay(IDirect3DDevice9* pDevice) const;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppObject) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++m_nRefs; }
    STDMETHOD_(ULONG, Release)() override { return --m_nRefs; }

    // IDirect3DDevice9
#include "Support/Direct3DDevice9Methods.inc"

private:
    void RecordCall(const char* pszMethod, std::initializer_list<uint64_t> args);
    // Counts the call when the slot already holds the value; keeps it.
    void NoteState(const char* pszMethod, uint64_t nSlot, const std::string& value);
    void NoteConstants(const char* pszMethod, UINT nFirst, const void* pData, UINT nCount, size_t nBytesEach);
    // Setting render target 0 resets the viewport and the scissor rectangle.
    void ForgetViewport();
    static size_t UpVertexBytes(D3DPRIMITIVETYPE type, UINT nPrimitives, UINT nStride);
    static size_t UpIndexCount(D3DPRIMITIVETYPE type, UINT nPrimitives);

    IDirect3DDevice9* m_pDevice; // the test's
    ULONG m_nRefs = 1;
    bool m_bRecording = false;
    std::vector<RecordedCall> m_Calls;
    std::vector<std::function<void(IDirect3DDevice9*)>> m_Replay;
    std::map<std::string, size_t> m_Redundant;
    // Method, then slot, to the bytes last set.
    std::unordered_map<std::string, std::unordered_map<uint64_t, std::string>> m_Known;
};
