// The korvane executable.
#include <string>
#include <vector>

#include "app/application.h"

int main(int argc, char** argv) {
    // Drops the program name: only the arguments reach the application.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvane::RunApplication(arguments);
}
