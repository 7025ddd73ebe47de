#pragma once
#include <vector>

// Bytes of the default scene state file "3dari.ini".
std::vector<unsigned char> BuildDefaultSceneStateFile();
