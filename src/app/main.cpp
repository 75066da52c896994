// Entry point of the Quorvel executable. The library, editor and their window are
// assembled here as they land; today the program only reports what it is.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quorvel %s\n", QUORVEL_VERSION);
            return 0;
        }
    }
    std::printf("Quorvel %s: the photo library core is built; there is no window yet.\n", QUORVEL_VERSION);
    return 0;
}
