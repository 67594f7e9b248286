#pragma once

#include <string>

#include "NUVHostExport.h"

// Where the platform's files are, found from where the platform library itself was loaded, so
// that an installed copy works wherever its prefix is and the build tree works as it is.
class NUV_HOST_API NUVPlatformFiles {
 public:
  // The folder holding the platform library; empty when the loader cannot tell.
  static std::string LibraryDirectory();

  // The folder of the resources (styles, message catalogues, icons): in an installed tree the
  // one installed beside the library's share/ folder, in the build tree the one the build
  // links there. When neither exists, the installed place, which then holds nothing.
  static std::string ResourceDirectory();

  // The folder of the loadable modules (libNUVRbaTurntable.so): in an installed tree the
  // product's modules folder under the library folder, in the build tree the library's own
  // folder. When neither holds the module, the installed place.
  static std::string ModuleDirectory();
};
