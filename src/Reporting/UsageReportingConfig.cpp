#include "Engine/Reporting/UsageReportingConfig.h"

#include "UsageReportingBuild.h"

UsageReportingConfig BuiltInUsageReportingConfig()
{
    UsageReportingConfig config;
    config.host = ASHGROVE_ANALYTICS_HOST;
    config.port = ASHGROVE_ANALYTICS_PORT;
    config.secure = ASHGROVE_ANALYTICS_SECURE;
    config.measurementId = ASHGROVE_ANALYTICS_MEASUREMENT_ID;
    config.origin = ASHGROVE_ANALYTICS_ORIGIN;
    return config;
}
