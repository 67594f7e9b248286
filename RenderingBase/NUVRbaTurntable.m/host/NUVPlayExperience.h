#pragma once

#include "NUVString.h"
#include "NUVUnicodeString.h"

// How an experience presents itself on the player bar. Icons are resource file names.
struct NUVPlayExperience {
  NUVUnicodeString title;
  NUVUnicodeString tooltip;
  NUVUnicodeString icon;
  NUVUnicodeString description;  // longer help text, shown on demand
  NUVUnicodeString secondIcon;   // icon while the experience plays
  NUVUnicodeString thirdIcon;    // icon while the experience is unavailable
  NUVString iconFileName;        // `icon` as a narrow file name
};
