// Stands in for a running player: appends its process id to the file LUMORA_FAKE_PLAYER_RECORD
// names, then waits for a signal.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

int main() {
    if (const char* record = std::getenv("LUMORA_FAKE_PLAYER_RECORD"); record != nullptr && *record != '\0')
        std::ofstream(record, std::ios::app) << ::getpid() << "\n";
    for (;;) ::pause();
}
