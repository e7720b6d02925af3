// Test helper: holds the catalogue use mark of a folder as a running catalogue
// program would, from another process (byte-range locks belong to their holder).
// Prints the slot it took, then holds the mark until its standard input ends.
#include "store/uselock.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    tekavo::CatalogueUseMark mark;
    if (!mark.take(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%d\n", mark.slot());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
