// stb_vorbis (Debian's libstb-dev), compiled once here. It is third-party
// code: the build compiles this file without our warnings.
#include <stb/stb_vorbis.h>
