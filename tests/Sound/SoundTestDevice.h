#pragma once
// The sound executables' one DirectSound device, made on a hidden window
// before the first test and released after the last. When DirectSoundCreate8
// fails, the run fails before any test.

#include <string>

#include <gtest/gtest.h>

namespace SoundTestDevice
{
// What InitDirectSound logged, for the first test's message.
const std::string& StartLog();
} // namespace SoundTestDevice

// A test that plays: fails (never skips) without the device.
#define ASSERT_SOUND_DEVICE() ASSERT_NE(g_pDS, nullptr) << SoundTestDevice::StartLog()
