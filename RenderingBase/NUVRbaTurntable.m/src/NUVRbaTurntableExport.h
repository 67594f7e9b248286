#pragma once

// The module is built with hidden symbols; what the host may reach is marked with this.
#define ExportedByNUVRbaTurntable __attribute__((visibility("default")))
