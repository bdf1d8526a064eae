# Outside libraries as targets of one set of names, so the rest of the build does not care
# whether they come from Debian's packages (native) or from the prefix scripts/web-deps builds
# for WebAssembly (CROWDFORGE_WEB_PREFIX).
#   cf_dep_json cf_dep_fmt cf_dep_glm cf_dep_cli11   header libraries, for everyone
#   cf_dep_bullet cf_dep_recast cf_dep_sdl2 cf_dep_gles cf_dep_stb cf_dep_imgui cf_dep_tinygltf
#                                                                                    platform only

if(EMSCRIPTEN)
  set(CROWDFORGE_WEB_PREFIX "" CACHE PATH "Prefix of the WebAssembly dependencies (scripts/web-deps)")
  if(NOT EXISTS "${CROWDFORGE_WEB_PREFIX}/VERSIONS")
    message(FATAL_ERROR "CROWDFORGE_WEB_PREFIX must name a prefix built by scripts/web-deps "
                        "(got '${CROWDFORGE_WEB_PREFIX}'); scripts/web does this for you")
  endif()
  set(_inc "${CROWDFORGE_WEB_PREFIX}/include")
  set(_lib "${CROWDFORGE_WEB_PREFIX}/lib")
  function(cf_web_dep name)
    cmake_parse_arguments(D "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${D_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${D_INCLUDES}")
    if(D_LIBS)
      list(TRANSFORM D_LIBS PREPEND "${_lib}/lib")
      list(TRANSFORM D_LIBS APPEND ".a")
      set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${D_LIBS}")
    endif()
    if(D_DEFINES)
      set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${D_DEFINES}")
    endif()
  endfunction()
  cf_web_dep(cf_dep_json INCLUDES ${_inc})
  # fmt's compiled part comes in with its headers: one library fewer to build.
  cf_web_dep(cf_dep_fmt INCLUDES ${_inc} DEFINES FMT_HEADER_ONLY)
  cf_web_dep(cf_dep_glm INCLUDES ${_inc})
  cf_web_dep(cf_dep_cli11 INCLUDES ${_inc})
  cf_web_dep(cf_dep_bullet INCLUDES ${_inc}/bullet LIBS BulletDynamics BulletCollision LinearMath)
  cf_web_dep(cf_dep_recast INCLUDES ${_inc}/recastnavigation
             LIBS DetourTileCache DetourCrowd Detour Recast)
  cf_web_dep(cf_dep_sdl2 INCLUDES ${_inc}/SDL2 LIBS SDL2)
  cf_web_dep(cf_dep_gles INCLUDES "")
  cf_web_dep(cf_dep_stb INCLUDES ${_inc}/stb)
  cf_web_dep(cf_dep_tinygltf INCLUDES ${_inc}/tinygltf)
  set(CROWDFORGE_IMGUI_BACKENDS "${CROWDFORGE_WEB_PREFIX}/share/imgui/backends")
  cf_web_dep(cf_dep_imgui INCLUDES ${_inc}/imgui ${CROWDFORGE_IMGUI_BACKENDS} LIBS imgui)
  return()
endif()

find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
function(cf_native_dep name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
cf_native_dep(cf_dep_json nlohmann_json::nlohmann_json)
cf_native_dep(cf_dep_fmt fmt::fmt)
cf_native_dep(cf_dep_glm glm::glm)
cf_native_dep(cf_dep_cli11 CLI11::CLI11)
# Bullet's headers come in as system headers (no warnings from them).
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
cf_native_dep(cf_dep_bullet PkgConfig::BULLET)
cf_native_dep(cf_dep_sdl2 PkgConfig::SDL2)
cf_native_dep(cf_dep_gles PkgConfig::GLESV2)
cf_native_dep(cf_dep_stb PkgConfig::STB)
cf_native_dep(cf_dep_imgui PkgConfig::IMGUI)
# tinygltf's header alone: the platform compiles its implementation (Debian's shared library is
# built with stb_image, which the models do not need, and the browser build has no such library).
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(cf_dep_tinygltf INTERFACE)
target_include_directories(cf_dep_tinygltf SYSTEM INTERFACE ${TINYGLTF_INCLUDE_DIR})
target_include_directories(cf_dep_imgui SYSTEM INTERFACE ${IMGUI_INCLUDEDIR}/backends)
# Debian ships ImGui's SDL and OpenGL backends only as example sources; the platform builds them.
find_path(CROWDFORGE_IMGUI_BACKENDS imgui_impl_sdl.cpp REQUIRED
  PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH)
# Recast/Detour ship no pkg-config file in Debian; their headers share one folder.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
find_library(DETOUR_TILECACHE_LIBRARY DetourTileCache REQUIRED)
cf_native_dep(cf_dep_recast
  ${DETOUR_TILECACHE_LIBRARY} ${DETOUR_CROWD_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
target_include_directories(cf_dep_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
