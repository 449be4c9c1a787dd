# Imported targets for the third-party libraries that tools/build-deps.sh
# cross-builds into ASHGROVE_DEPS_PREFIX (static archives), plus the
# header-only Boost and nlohmann/json, and the host protoc.
include_guard(GLOBAL)

set(ASHGROVE_DEPS_PREFIX "" CACHE PATH
  "Dependency prefix printed by tools/build-deps.sh")
if(NOT ASHGROVE_DEPS_PREFIX)
  message(FATAL_ERROR
    "ASHGROVE_DEPS_PREFIX is not set. Build the dependencies with "
    "tools/build-deps.sh and configure with -DASHGROVE_DEPS_PREFIX=<the path it prints>.")
endif()
if(NOT EXISTS "${ASHGROVE_DEPS_PREFIX}/ashgrove-deps.stamp")
  message(FATAL_ERROR
    "ASHGROVE_DEPS_PREFIX=${ASHGROVE_DEPS_PREFIX} is not a complete dependency "
    "prefix (no ashgrove-deps.stamp). Run tools/build-deps.sh again and use the path it prints.")
endif()

set(_deps_lib "${ASHGROVE_DEPS_PREFIX}/lib")
set(_deps_inc "${ASHGROVE_DEPS_PREFIX}/include")
set(_deps_host_inc "${ASHGROVE_DEPS_PREFIX}/host-include")

# _deps_static(<target> <archive> <C|CXX> [INCLUDE dir...] [DEFINE def...] [LINK lib...])
function(_deps_static target archive lang)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "INCLUDE;DEFINE;LINK")
  set(path "${_deps_lib}/${archive}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${target}: ${path} is missing; rebuild the prefix with tools/build-deps.sh.")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${path}"
    IMPORTED_LINK_INTERFACE_LANGUAGES "${lang}"
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDE}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINE}"
    INTERFACE_LINK_LIBRARIES "${arg_LINK}")
endfunction()

# _deps_headers(<target> <header that must exist> [DEFINE def...])
function(_deps_headers target probe)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEFINE")
  if(NOT EXISTS "${_deps_host_inc}/${probe}")
    message(FATAL_ERROR "${target}: ${_deps_host_inc}/${probe} is missing; "
      "install the Debian -dev package (tools/build-deps.sh does it).")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_deps_host_inc}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINE}")
endfunction()

_deps_static(Deps::protobuf libprotobuf.a CXX INCLUDE "${_deps_inc}")
_deps_static(Deps::lua liblua5.1.a C INCLUDE "${_deps_inc}/lua5.1")
_deps_static(Deps::tinyxml libtinyxml.a CXX
  INCLUDE "${_deps_inc}/tinyxml"
  DEFINE TIXML_USE_STL)
_deps_static(Deps::pugixml libpugixml.a CXX INCLUDE "${_deps_inc}")
_deps_static(Deps::ogg libogg.a C INCLUDE "${_deps_inc}")
_deps_static(Deps::vorbis libvorbis.a C INCLUDE "${_deps_inc}" LINK Deps::ogg)
_deps_static(Deps::vorbisfile libvorbisfile.a C INCLUDE "${_deps_inc}" LINK Deps::vorbis)
# The encoder makes the tests' sounds.
_deps_static(Deps::vorbisenc libvorbisenc.a C INCLUDE "${_deps_inc}" LINK Deps::vorbis)
# Imports of the archive: Winsock, Schannel certificates (crypt32), CryptoAPI
# and BCryptGenRandom, Windows LDAP. SSPI (secur32) is loaded at run time.
_deps_static(Deps::curl libcurl.a C
  INCLUDE "${_deps_inc}"
  DEFINE CURL_STATICLIB
  LINK ws2_32 crypt32 advapi32 bcrypt wldap32)

_deps_headers(Deps::boost boost/version.hpp)
_deps_headers(Deps::json nlohmann/json.hpp)

# The library is built with gtest_disable_pthreads: it uses Win32 threading,
# which is also what the headers pick for MinGW; keep both sides explicit.
_deps_static(GTest::gtest libgtest.a CXX
  INCLUDE "${_deps_inc}"
  DEFINE GTEST_HAS_PTHREAD=0)
_deps_static(GTest::gtest_main libgtest_main.a CXX LINK GTest::gtest)
_deps_static(GTest::gmock libgmock.a CXX LINK GTest::gtest)
_deps_static(GTest::gmock_main libgmock_main.a CXX LINK GTest::gmock)

# Native protoc; its version must match the cross-built library.
find_program(ASHGROVE_PROTOC protoc NO_CMAKE_FIND_ROOT_PATH
  DOC "Host protoc used to generate the C++ sources")
if(NOT ASHGROVE_PROTOC)
  message(FATAL_ERROR "protoc not found on the build machine (Debian package protobuf-compiler).")
endif()
file(STRINGS "${_deps_inc}/google/protobuf/port_def.inc" _deps_pb_line
  REGEX "^#define PROTOBUF_VERSION [0-9]+$")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" _deps_pb_num "${_deps_pb_line}")
math(EXPR _deps_pb_major "${_deps_pb_num} / 1000000")
math(EXPR _deps_pb_minor "${_deps_pb_num} / 1000 % 1000")
math(EXPR _deps_pb_patch "${_deps_pb_num} % 1000")
set(ASHGROVE_PROTOBUF_VERSION "${_deps_pb_major}.${_deps_pb_minor}.${_deps_pb_patch}")
execute_process(COMMAND "${ASHGROVE_PROTOC}" --version
  OUTPUT_VARIABLE _deps_protoc_version
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _deps_protoc_rc)
if(NOT _deps_protoc_rc EQUAL 0
    OR NOT _deps_protoc_version STREQUAL "libprotoc ${ASHGROVE_PROTOBUF_VERSION}")
  message(FATAL_ERROR "${ASHGROVE_PROTOC} reports '${_deps_protoc_version}', "
    "the library is protobuf ${ASHGROVE_PROTOBUF_VERSION}.")
endif()

unset(_deps_lib)
unset(_deps_inc)
unset(_deps_host_inc)
