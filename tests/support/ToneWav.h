#pragma once

#include <string>

namespace lumora::testing {

// A 440 Hz tone of that many seconds as 16-bit mono PCM at 8 kHz in a WAV file.
std::string ToneWav(int seconds = 1);

}  // namespace lumora::testing
