#pragma once

// Our build of tinygltf lives in a namespace of its own: Debian's libdraco exports its own build
// of the same classes (other options, another layout), and whichever the dynamic linker binds
// first would otherwise run, crashing on our objects. Headers that only name tinygltf's types
// include this one; those that use them, TinyGltf.h.
#define tinygltf nuv_tinygltf
