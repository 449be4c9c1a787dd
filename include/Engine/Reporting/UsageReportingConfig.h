#pragma once
// Where the usage reports go. A deployment's values, chosen when the
// programs are built; without a measurement identifier nothing is reported.

#include <string>

struct UsageReportingConfig
{
    std::string host;          // the collection host; empty means "localhost"
    unsigned short port = 0;   // 0: 443 when secure, else 80
    bool secure = true;        // HTTPS, with the server's certificate verified
    std::string measurementId; // "G-" and ten upper-case letters and digits
    std::string origin;        // the address sent in the "Origin" header

    bool IsEnabled() const { return !measurementId.empty(); }
};

// The values this build was configured with (CMake cache values, all empty
// unless a deployment sets them).
UsageReportingConfig BuiltInUsageReportingConfig();
