// Writes the resource library file: plenwick-build <output path>
#include "plenwick/plenwick.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    vux::resource::Builder builder;
    std::string error;
    // The || stops at the first failure, so writeFile runs only on a completely filled builder;
    // either call leaves its reason in error for the message.
    if (!vux::plenwick::addContents(builder, error) || !builder.writeFile(argv[1], error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
