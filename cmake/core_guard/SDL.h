// Stands in for <SDL.h> on the core's include path, so that the core stays
// free of it: the core builds with no SDL and no libsndfile.
#error "the core includes <SDL.h>; it belongs in the SDL or libsndfile backend"
