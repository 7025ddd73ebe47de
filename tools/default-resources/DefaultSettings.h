#pragma once
#include <vector>

// Bytes of the default settings file "Veldaris.ini".
std::vector<unsigned char> BuildDefaultSettingsFile();
