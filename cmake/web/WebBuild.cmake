# The web page's build (emcmake; scripts/web): HostPlatform's core as a static library, the module
# linked into the page's program, the model readers, the renderer on WebGL2 and the web host
# (web/). Nothing else of the tree: no importer, no child processes, no encoders, no window.

# Where the resources (style file, message catalogues, icon) are in the page's file system.
set(NUV_WEB_RESOURCE_DIR /resources)

# Debian's header-only libraries, seen by emcc through a folder of links to them alone: the
# host's /usr/include as a whole would bring the host's C library in.
set(NUV_WEB_INCLUDE ${CMAKE_BINARY_DIR}/debian-include)
file(MAKE_DIRECTORY ${NUV_WEB_INCLUDE})
foreach(header toml++ glm nlohmann tiny_gltf.h tiny_obj_loader.h stb/stb_image.h)
  get_filename_component(name ${header} NAME)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} not found: scripts/setup installs it "
                        "(libtomlplusplus-dev, libglm-dev, nlohmann-json3-dev, libtinygltf-dev, "
                        "libtinyobjloader-dev, libstb-dev)")
  endif()
  file(CREATE_LINK /usr/include/${header} ${NUV_WEB_INCLUDE}/${name} SYMBOLIC)
endforeach()
function(nuv_web_headers target)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${NUV_WEB_INCLUDE}
                                             INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
endfunction()
# toml++ as headers only here (Debian's shared library is the host's).
nuv_web_headers(PkgConfig::TOMLPLUSPLUS TOML_HEADER_ONLY=1)
nuv_web_headers(PkgConfig::NUV_GLM)
nuv_web_headers(PkgConfig::NUV_STB)
nuv_web_headers(PkgConfig::NUV_JSON)
set(NUV_TINYGLTF_INCLUDE ${NUV_WEB_INCLUDE})
set(NUV_TINYOBJ_INCLUDE ${NUV_WEB_INCLUDE})

# pugixml from Debian's source package (scripts/setup unpacks it): Debian builds it for the host
# only.
set(NUV_PUGIXML_SOURCE_DIR "" CACHE PATH "pugixml's unpacked source package (scripts/setup)")
if(NOT EXISTS ${NUV_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
  message(FATAL_ERROR "NUV_PUGIXML_SOURCE_DIR=${NUV_PUGIXML_SOURCE_DIR}: no src/pugixml.cpp "
                      "(scripts/setup --web unpacks pugixml's source package)")
endif()
add_library(nuv_pugixml STATIC ${NUV_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(nuv_pugixml SYSTEM PUBLIC ${NUV_PUGIXML_SOURCE_DIR}/src)
add_library(pugixml::pugixml ALIAS nuv_pugixml)

# Draco's and meshoptimizer's decoders, for glTF's compressed meshes, from Debian's source packages
# too (scripts/setup unpacks them): only their decoding parts, which the reader calls.
set(NUV_DRACO_SOURCE_DIR "" CACHE PATH "Draco's unpacked source package (scripts/setup)")
set(NUV_MESHOPT_SOURCE_DIR "" CACHE PATH "meshoptimizer's unpacked source package (scripts/setup)")
if(NOT EXISTS ${NUV_DRACO_SOURCE_DIR}/src/draco/compression/decode.cc)
  message(FATAL_ERROR "NUV_DRACO_SOURCE_DIR=${NUV_DRACO_SOURCE_DIR}: no src/draco/compression/"
                      "decode.cc (scripts/setup unpacks Draco's source package)")
endif()
if(NOT EXISTS ${NUV_MESHOPT_SOURCE_DIR}/src/vertexcodec.cpp)
  message(FATAL_ERROR "NUV_MESHOPT_SOURCE_DIR=${NUV_MESHOPT_SOURCE_DIR}: no src/vertexcodec.cpp "
                      "(scripts/setup unpacks meshoptimizer's source package)")
endif()
set(draco ${NUV_DRACO_SOURCE_DIR}/src/draco)
file(GLOB nuv_draco_sources
  ${draco}/attributes/*.cc
  ${draco}/compression/decode.cc
  ${draco}/compression/attributes/*decoder*.cc
  ${draco}/compression/bit_coders/*decoder*.cc
  ${draco}/compression/entropy/symbol_decoding.cc
  ${draco}/compression/mesh/*decoder*.cc
  ${draco}/compression/point_cloud/*decoder*.cc
  ${draco}/compression/point_cloud/algorithms/*decoder*.cc
  ${draco}/core/*.cc
  ${draco}/mesh/corner_table.cc
  ${draco}/mesh/mesh.cc
  ${draco}/mesh/mesh_attribute_corner_table.cc
  ${draco}/mesh/mesh_misc_functions.cc
  ${draco}/metadata/geometry_metadata.cc
  ${draco}/metadata/metadata.cc
  ${draco}/metadata/metadata_decoder.cc
  ${draco}/point_cloud/*.cc)
list(FILTER nuv_draco_sources EXCLUDE REGEX "_test(_utils)?\\.cc$")
# Debian's build's features but the transcoder (glTF writing, which brings its scene and material
# classes in): the decoder reads all that Debian's reads.
string(CONCAT nuv_draco_features
  "#ifndef DRACO_FEATURES_H_\n#define DRACO_FEATURES_H_\n"
  "#define DRACO_POINT_CLOUD_COMPRESSION_SUPPORTED\n#define DRACO_MESH_COMPRESSION_SUPPORTED\n"
  "#define DRACO_NORMAL_ENCODING_SUPPORTED\n#define DRACO_STANDARD_EDGEBREAKER_SUPPORTED\n"
  "#define DRACO_PREDICTIVE_EDGEBREAKER_SUPPORTED\n#define DRACO_BACKWARDS_COMPATIBILITY_SUPPORTED\n"
  "#define DRACO_ATTRIBUTE_INDICES_DEDUPLICATION_SUPPORTED\n"
  "#define DRACO_ATTRIBUTE_VALUES_DEDUPLICATION_SUPPORTED\n#endif\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/draco-include/draco/draco_features.h
     CONTENT "${nuv_draco_features}")
add_library(nuv_draco STATIC ${nuv_draco_sources})
target_include_directories(nuv_draco SYSTEM PUBLIC ${NUV_DRACO_SOURCE_DIR}/src
                                                   ${CMAKE_BINARY_DIR}/draco-include)
file(GLOB nuv_meshopt_sources ${NUV_MESHOPT_SOURCE_DIR}/src/*.cpp)
add_library(nuv_meshoptimizer STATIC ${nuv_meshopt_sources})
target_include_directories(nuv_meshoptimizer SYSTEM PUBLIC ${NUV_MESHOPT_SOURCE_DIR}/src)

# One thread: the page's code runs on the browser's main thread.
add_library(Threads::Threads INTERFACE IMPORTED)

# Exceptions are on, as the native build has them (emcc leaves them off by default).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_subdirectory(HostPlatform)
add_subdirectory(RenderingBase/NUVRbaTurntable.m)
foreach(folder model render core session player)
  add_subdirectory(apps/nuvhost/${folder} ${CMAKE_BINARY_DIR}/apps/nuvhost/${folder})
endforeach()
# The glTF reader's compressed meshes, as the desktop build has them (the model folder leaves the
# codecs to the build that has them).
target_link_libraries(nuvhost_model PRIVATE nuv_draco nuv_meshoptimizer)
target_compile_definitions(nuvhost_model PRIVATE NUV_HAVE_DRACO NUV_HAVE_MESHOPT)
add_subdirectory(web)

# The engine, settings and panel suites for node (tests/web registers them in the native build):
# GoogleTest from Debian's source in /usr/src/googletest and the suites' own CMake files. Each runs
# in a file system in memory of its own (nothing of the machine's is touched), the panel's with
# the resources packed in at their source path.
set(NUV_WEB_SUITE_DIRS)
if(NUV_BUILD_TESTS)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest not found: scripts/setup installs it (libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  add_library(nuv_test_support INTERFACE)
  target_include_directories(nuv_test_support INTERFACE ${CMAKE_SOURCE_DIR}/tests/support)
  function(nuv_discover_tests target)
  endfunction()
  add_link_options(-sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
  set(NUV_WEB_SUITE_DIRS tests/engine tests/host_settings tests/panel)
  foreach(dir IN LISTS NUV_WEB_SUITE_DIRS)
    add_subdirectory(${dir})
  endforeach()
  target_link_options(panel_tests PRIVATE --embed-file ${NUV_RESOURCE_DIR}@${NUV_RESOURCE_DIR})
endif()

# The project's warnings on each of its targets (not pugixml's or GoogleTest's).
foreach(dir HostPlatform RenderingBase/NUVRbaTurntable.m apps/nuvhost/model apps/nuvhost/render
            apps/nuvhost/core apps/nuvhost/session apps/nuvhost/player web ${NUV_WEB_SUITE_DIRS})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE nuv_warnings)
    endif()
  endforeach()
endforeach()
