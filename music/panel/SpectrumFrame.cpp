#include "music/panel/SpectrumFrame.h"

// Everything is inherited; the class exists so the music panel can tell its frames apart.
