// stb_image's code for the texture reader: Debian's library is the host's, the header is all the
// page's build takes of it.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
