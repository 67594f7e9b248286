# Turns shader files into string constants of one generated source pair, so that the program
# reads no file at run time. Run as a script:
#   cmake -DOUTPUT_DIR=dir "-DSHADERS=a.vert|b.frag" -P EmbedShaders.cmake
# writes dir/render/ShaderSources.h and dir/render/ShaderSources.cpp. The paths are separated by
# bars: a list's semicolons would split the argument on its way through the build tool.
cmake_minimum_required(VERSION 3.20)

set(header "${OUTPUT_DIR}/render/ShaderSources.h")
set(source "${OUTPUT_DIR}/render/ShaderSources.cpp")
set(delimiter "nuv_shader")

string(REPLACE "|" ";" paths "${SHADERS}")
set(entries "")
foreach(path IN LISTS paths)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path}: holds the raw string's end )${delimiter}\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()

file(WRITE "${header}" [=[
// Generated from the shader files by cmake/EmbedShaders.cmake: do not edit.
#pragma once

#include <span>
#include <string_view>

namespace nuvhost::render {

// The text of each shader file of render/shaders, by its file name.
class ShaderSources {
 public:
  struct File {
    std::string_view name;
    std::string_view text;
  };
  static std::span<const File> All();
  // Empty for a name no file has.
  static std::string_view Find(std::string_view name);
};

}  // namespace nuvhost::render
]=])
file(WRITE "${source}" "// Generated from the shader files by cmake/EmbedShaders.cmake: do not edit.
#include \"render/ShaderSources.h\"

namespace nuvhost::render {

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays): a generated table
const ShaderSources::File kFiles[] = {
${entries}};

}  // namespace

std::span<const ShaderSources::File> ShaderSources::All() {
  return kFiles;
}

std::string_view ShaderSources::Find(std::string_view name) {
  for (const File& file : kFiles) {
    if (file.name == name) return file.text;
  }
  return {};
}

}  // namespace nuvhost::render
")
