#pragma once

#include "NUVString.h"
#include "NUVUnicodeString.h"

// How an experience presents itself on the player bar. Icons are resource file names.
//
// A host's player shows what the component fills in; members it leaves are the host's.
struct NUVPlayExperience {
  NUVUnicodeString title;
  NUVUnicodeString tooltip;
  NUVUnicodeString icon;
  NUVUnicodeString description;  // longer help text, shown on demand
  NUVUnicodeString secondIcon;   // icon while the experience plays
  NUVUnicodeString thirdIcon;    // icon while the experience is unavailable
  NUVString iconFileName;        // `icon` as a narrow file name
};
