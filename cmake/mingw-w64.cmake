# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, so std::thread and std::mutex work). Programs are linked statically
# and run on a bare Windows; here they run under Wine, in a Wine prefix of
# their own inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Qt for Windows, as tools/build-qt-windows.sh installs it (TBL_QT_WINDOWS,
# its folder): its packages are found there, its build tools (moc, rcc, uic)
# are the host's of the same version.
if(TBL_QT_WINDOWS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TBL_QT_WINDOWS})
  list(PREPEND CMAKE_PREFIX_PATH ${TBL_QT_WINDOWS})
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# Header-only libraries (CLI11, nlohmann-json, toml++) come from the host's Debian
# packages: only their own folders go on the include path, never
# /usr/include itself.
set(_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_host_headers})
foreach(_dir CLI nlohmann toml++)
  if(EXISTS /usr/include/${_dir} AND NOT EXISTS ${_host_headers}/${_dir})
    file(CREATE_LINK /usr/include/${_dir} ${_host_headers}/${_dir} SYMBOLIC)
  endif()
endforeach()
# -Wno-restrict: GCC 12 warns falsely inside std::string at -O2 and above.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_host_headers} -Wno-restrict")
set(TOMLPLUSPLUS_INCLUDE_DIR ${_host_headers} CACHE PATH "" FORCE)
# Their own package files would put /usr/include on the path: stand-ins
# name the same targets over the folder above.
foreach(_name nlohmann_json CLI11)
  set(_target ${_name}::${_name})
  set(_version /usr/share/cmake/${_name}/${_name}ConfigVersion.cmake)
  if(EXISTS ${_version})
    file(MAKE_DIRECTORY ${_host_headers}/cmake/${_name})
    file(COPY ${_version} DESTINATION ${_host_headers}/cmake/${_name})
    file(WRITE ${_host_headers}/cmake/${_name}/${_name}Config.cmake
         "if(NOT TARGET ${_target})\n"
         "  add_library(${_target} INTERFACE IMPORTED)\n"
         "  set_target_properties(${_target} PROPERTIES\n"
         "    INTERFACE_INCLUDE_DIRECTORIES ${_host_headers})\n"
         "endif()\n")
    set(${_name}_DIR ${_host_headers}/cmake/${_name} CACHE PATH "" FORCE)
  endif()
endforeach()

# Without a display Wine must not try to open windows; the prefix is
# created on first use. mscoree/mshtml off: no Mono or Gecko installer.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= wine)
