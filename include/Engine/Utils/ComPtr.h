#pragma once
// Owned COM pointers. `&p` releases what p holds: use GetAddressOf() on an
// empty holder and ReleaseAndGetAddressOf() to refill one.

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;
