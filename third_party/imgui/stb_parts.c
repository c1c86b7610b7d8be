// The two parts of stb the toolkit's core calls (its rectangle packer and its TrueType
// rasteriser), compiled from Debian's headers into the program rather than taken from
// the shared libstb, which would be one more library to load at every start for
// thirteen functions.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
