#pragma once
// The front end's usage reports: started once per settings dialog, after
// its settings are loaded. The reporter lives in the process-wide slot
// (UsageReporter) until the front end releases it before it ends.

#include <d3d9.h>

#include "Engine/Reporting/SystemInfo.h"
#include "Engine/Reporting/UsageReportingConfig.h"

class CDisplayAdapters;
class Node;

namespace FrontendUsage
{
// The product's name as the reports give it, blanks replaced by "_".
constexpr const char* kAppName = "Ashgrove_Hall";
constexpr const char* kAppVersion = "1.0.1";
constexpr const char* kSettingsScreen = "Ashgrove_Hall/Settings";
} // namespace FrontendUsage

// Builds the adapter and monitor lists (whether reporting is on or off),
// then, unless the user opted out, the configuration names no measurement
// or the installation has no identifier, makes the reporter with this
// machine's properties and sends the settings screen view. False when no
// reporter was made.
bool StartUsageReporting(CDisplayAdapters& adapters, Node& settings, const UsageReportingConfig& config);
// The same over the given Direct3D object (null: none) and system queries.
bool StartUsageReporting(CDisplayAdapters& adapters, Node& settings, const UsageReportingConfig& config,
                         IDirect3D9* pD3D, SystemInfo::ISystemQueries& queries);
