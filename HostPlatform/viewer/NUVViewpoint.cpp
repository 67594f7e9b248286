/*
 * Gives the viewpoint base class default construction, copying, assignment and destruction.
 */
#include "NUVViewpoint.h"

NUVViewpoint::NUVViewpoint() = default;

NUVViewpoint::NUVViewpoint(const NUVViewpoint& other) = default;

NUVViewpoint& NUVViewpoint::operator=(const NUVViewpoint& other) = default;

NUVViewpoint::~NUVViewpoint() = default;
