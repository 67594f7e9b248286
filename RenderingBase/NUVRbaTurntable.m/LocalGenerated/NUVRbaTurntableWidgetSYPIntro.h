#pragma once

#include "NUVRbaTurntableExport.h"
#include "NUVSYPMetaClassBuilder.h"

// The introspection description of NUVRbaTurntableWidget: the properties, constants and events
// that its style file binds by name. The toolkit finds it in the dictionary under
// "NUVRbaTurntableWidgetSYPMetaClassBuilder".
class NUVRbaTurntableWidgetSYPMetaClassBuilder : public NUVSYPMetaClassBuilder {
 public:
  NUVRbaTurntableWidgetSYPMetaClassBuilder();
};

// A new builder, owned by the caller; null when no memory is left.
extern "C" ExportedByNUVRbaTurntable NUVSYPMetaClassBuilder*
fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder();
