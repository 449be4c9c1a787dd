# Shared steps of the README commands: install what is missing, build the
# dependencies and the project. Sourced by tools/test.sh and tools/run.sh.

ASHGROVE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ASHGROVE_BUILD=$ASHGROVE_ROOT/build/windows-x64

. "$ASHGROVE_ROOT/tools/lib/ensure-packages.sh"

# Wine and the libraries it needs for windows, Direct3D over software
# OpenGL and TLS; a virtual display; a null sound sink; GStreamer for
# DirectShow playback; openssl for the HTTPS server of the usage report tests.
ASHGROVE_RUNTIME_PACKAGES=(wine wine64 libgl1 libgl1-mesa-dri libxrandr2 libxrender1 libxcursor1
    libxi6 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1 libgnutls30 libdbus-1-3
    xvfb pulseaudio pulseaudio-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    openssl)

# Native compiler and libraries of the content tools (tools/host), with
# GoogleTest for their own tests, and the
# TrueType font the bitmap fonts are rendered from; the synthesiser, General
# MIDI sound font, sound editor and Vorbis encoder the sounds are made with,
# and the Vorbis library of the test tones (found through pkg-config); Python for the source checks,
# with NumPy for the audio check; Lua 5.1 for the native run of the effects'
# Lua host under the sanitizers. The native protobuf must be the release of
# the cross-built one (checked).
ASHGROVE_HOST_TOOL_PACKAGES=(g++ libfreetype-dev libpng-dev libjpeg-dev libprotobuf-dev nlohmann-json3-dev liblua5.1-0-dev
    pkg-config libvorbis-dev libgtest-dev fonts-dejavu-core python3 fluidsynth fluid-soundfont-gm sox vorbis-tools python3-numpy)

ashgrove_build() {
    local prefix
    ensure_packages "${ASHGROVE_HOST_TOOL_PACKAGES[@]}"
    prefix=$("$ASHGROVE_ROOT/tools/build-deps.sh")
    cmake --preset windows-x64 -S "$ASHGROVE_ROOT" -DASHGROVE_DEPS_PREFIX="$prefix" >/dev/null
    cmake --build "$ASHGROVE_BUILD" -j "$(nproc)"
}
